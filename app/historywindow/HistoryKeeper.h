// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/history/HistoryStore.h"
#include "app/settings/HistoryOptions.h"

#include <functional>
#include <optional>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <utility>

class QWidget;
class TfrmHistory;

// The main window's side of the history: it keeps each translation, answers a repeated one,
// opens the History window and offers to clear the history when it is turned off.
//
// The database opens at its first use (a translation, the History window), not at start-up.
// What keeps the history from working (a damaged file moved aside, a file of a newer
// version, another program holding it, a failed write) is told once, in a message box shown
// after the command that found it; without a working store the program goes on with no
// history until it ends.
class HistoryKeeper final : public QObject
{
    Q_OBJECT
public:
    // Texts come from the window's messages, by the names of messages().
    using Messages = std::function<QString(const char *name)>;

    HistoryKeeper(QWidget *window, Messages messages);
    ~HistoryKeeper() override;

    // The window's messages for the history, "name=default" each.
    static QStringList messages();

    // Reads the history's settings; with every load of the settings.
    void loadOptions(const QString &settingsFile);
    const History::Options &options() const { return m_options; }

    // The translation of a source text in a direction, when the history may answer it:
    // nothing when answering is off, when the history holds no such text, or when the text
    // was answered from the history (or put back from it) just before, which is Translate
    // pressed again to ask the service. An answer counts as a use of the entry.
    std::optional<QString> answer(const QString &source, int direction);
    // Keeps a successful translation, its result as the pane shows it (the escapes fixed
    // up), and the engine that gave it (see History::WebEngine; none: the web service);
    // nothing while the history is off.
    void keep(const QString &source, const QString &shown, int direction,
              const QString &engine = {});
    // The text was put back into the panes: Translate on it asks the service.
    void restored(const QString &source, int direction);

    // Opens the History window, or brings it to the front; the History window.
    QWidget *showWindow();
    TfrmHistory *window() const;
    // After the history was turned off: asks whether to remove what it holds.
    void offerToClear();
    // The language of the History window, now and whenever it opens.
    void applyLanguageFile(const QString &languageFile);

    // The open store, opening it first; null when there is none. With create false, a
    // history that does not exist yet stays so.
    History::Store *store(bool create = true);

signals:
    void restoreRequested(const History::Entry &entry);

private:
    enum class Availability
    {
        Unopened,
        Open,
        Unavailable,
    };
    void giveUp(const QString &why);
    void lookAheadSoon(const QString &source, int direction);
    void tell(const QString &text);
    void tellWhenBack();

    QWidget *m_main;
    Messages m_msg;
    History::Store m_store;
    Availability m_availability = Availability::Unopened;
    QString m_settingsFile;
    QString m_languageFile;
    History::Options m_options;
    std::optional<std::pair<QString, int>> m_askServiceNext;
    QPointer<TfrmHistory> m_window;
    QTimer m_lookAheadTimer;
    QStringList m_untold;
    int m_tellAtLevel = 0; // the event loop level that tell() was called at
    QTimer m_tellTimer;
    std::pair<QString, int> m_lookAhead;
};
