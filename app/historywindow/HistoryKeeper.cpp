// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/historywindow/HistoryKeeper.h"

#include "app/base/DialogSeams.h"
#include "app/core/Error.h"
#include "app/history/HistoryFile.h"
#include "app/historywindow/frm_History.h"

#include <algorithm>
#include <chrono>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

using namespace std::chrono_literals;

namespace {

constexpr auto PollInterval = 50ms;

} // namespace

HistoryKeeper::HistoryKeeper(QWidget *window, Messages messages)
    : QObject(window), m_main(window), m_msg(std::move(messages))
{
    m_tellTimer.setSingleShot(true);
    connect(&m_tellTimer, &QTimer::timeout, this, &HistoryKeeper::tellWhenBack);
    m_lookAheadTimer.setSingleShot(true);
    m_lookAheadTimer.setInterval(0);
    connect(&m_lookAheadTimer, &QTimer::timeout, this, [this] {
        if (m_availability == Availability::Open && m_store.isOpen())
            m_store.expect(m_lookAhead.first, m_lookAhead.second);
    });
    connect(&m_store, &History::Store::movedAside, this, [this](const QString &broken) {
        tell(m_msg("strHistoryMovedAside").arg(QDir::toNativeSeparators(broken)));
    });
}

HistoryKeeper::~HistoryKeeper()
{
    delete m_window; // before the store it shows
}

QStringList HistoryKeeper::messages()
{
    return {
        QStringLiteral("strFromHistory=Shown from the history, without asking the service. "
                       "Press Translate again to ask the service."),
        QStringLiteral("strRestoredFromHistory=Put back from the history. Press Translate to "
                       "ask the service again."),
        QStringLiteral("strHistoryMovedAside=The history file was damaged. It was moved aside "
                       "as %1, and a new, empty history was started."),
        QStringLiteral("strHistoryNewer=The history file was written by a newer version of the "
                       "program. It is left as it is, and this version keeps no history."),
        QStringLiteral("strHistoryInUse=Another running copy of the program is using the "
                       "history. This one keeps no history until it is started again."),
        QStringLiteral("strHistoryFailed=The history could not be used (%1). No history is "
                       "kept until the program is started again."),
        QStringLiteral("strClearKeptHistory=The history is off now. Remove the translations it "
                       "holds (%1 in all)?"),
    };
}

void HistoryKeeper::loadOptions(const QString &settingsFile)
{
    m_settingsFile = settingsFile;
    m_options = History::loadOptions(settingsFile);
    if (m_window) {
        m_window->setKeeping(m_options.keep);
        // Turned on while the window shows no history: it shows the one now kept.
        if (m_options.keep && m_availability == Availability::Unopened)
            m_window->setStore(store());
    }
}

History::Store *HistoryKeeper::store(bool create)
{
    if (m_availability == Availability::Unopened && !m_settingsFile.isEmpty()) {
        const QString file = History::historyFile(m_settingsFile);
        if (!create && !QFileInfo::exists(file))
            return nullptr;
        const History::Store::Opening opening = m_store.open(file);
        switch (opening.state) {
        case History::Store::State::Open:
            m_availability = Availability::Open;
            if (!opening.movedAside.isEmpty())
                tell(m_msg("strHistoryMovedAside")
                         .arg(QDir::toNativeSeparators(opening.movedAside)));
            break;
        case History::Store::State::NewerSchema:
            m_availability = Availability::Unavailable;
            tell(m_msg("strHistoryNewer"));
            break;
        case History::Store::State::InUse:
            m_availability = Availability::Unavailable;
            tell(m_msg("strHistoryInUse"));
            break;
        case History::Store::State::Failed:
        case History::Store::State::Closed:
            giveUp(opening.error);
            break;
        }
    }
    return m_availability == Availability::Open && m_store.isOpen() ? &m_store : nullptr;
}

void HistoryKeeper::giveUp(const QString &why)
{
    m_store.close();
    m_availability = Availability::Unavailable;
    if (m_window)
        m_window->setStore(nullptr);
    tell(m_msg("strHistoryFailed").arg(why));
}

// After the command under way: a translation shows first, then what befell the history. The
// command may wait in an event loop of its own (a translation waits for its answer there), and
// timers fire in that loop too; the message waits until the loop that ran the command has the
// control back, looking again every PollInterval meanwhile.
void HistoryKeeper::tell(const QString &text)
{
    const int level = QThread::currentThread()->loopLevel();
    m_untold.append(text);
    m_tellAtLevel = m_untold.size() == 1 ? level : std::min(m_tellAtLevel, level);
    m_tellTimer.start(0);
}

void HistoryKeeper::tellWhenBack()
{
    if (QThread::currentThread()->loopLevel() > m_tellAtLevel) {
        m_tellTimer.start(PollInterval);
        return;
    }
    for (const QString &text : std::exchange(m_untold, {}))
        MessageBox::information(m_main, m_main->windowTitle(), text);
}

std::optional<QString> HistoryKeeper::answer(const QString &source, int direction)
{
    direction = direction == 0 ? 0 : 1;
    const bool again = m_askServiceNext == std::pair(source, direction);
    m_askServiceNext.reset();
    if (!m_options.keep)
        return std::nullopt;
    if (again || !m_options.answerFromHistory) {
        lookAheadSoon(source, direction);
        return std::nullopt;
    }
    History::Store *history = store();
    if (!history)
        return std::nullopt;
    try {
        const std::optional<History::Entry> entry = history->find(source, direction);
        if (!entry)
            return std::nullopt;
        history->touch(entry->id);
        m_askServiceNext = std::pair(source, direction);
        return entry->result;
    } catch (const TzError &error) {
        giveUp(error.message());
        return std::nullopt;
    }
}

// The translation goes to the service. While its answer is awaited, the store looks up what
// keeping it will need, so that the translation waits for less once it has come. Only in an
// open store: opening one may have something to tell, which waits for no translation.
void HistoryKeeper::lookAheadSoon(const QString &source, int direction)
{
    if (m_availability != Availability::Open)
        return;
    m_lookAhead = std::pair(source, direction);
    m_lookAheadTimer.start();
}

void HistoryKeeper::keep(const QString &source, const QString &shown, int direction,
                         const QString &engine)
{
    m_lookAheadTimer.stop(); // too late: record() looks up itself
    if (!m_options.keep)
        return;
    History::Store *history = store();
    if (!history)
        return;
    try {
        history->record(source, shown, direction, {}, engine);
    } catch (const TzError &error) {
        giveUp(error.message());
    }
}

void HistoryKeeper::restored(const QString &source, int direction)
{
    m_askServiceNext = std::pair(source, direction == 0 ? 0 : 1);
}

QWidget *HistoryKeeper::showWindow()
{
    if (!m_window) {
        m_window = new TfrmHistory(store(m_options.keep), m_languageFile, m_main);
        m_window->setKeeping(m_options.keep);
        connect(m_window, &TfrmHistory::restoreRequested, this, &HistoryKeeper::restoreRequested);
        // A window of its own, not one kept above the main window: the main window comes in
        // front of it with a translation put back.
        m_window->winId();
        if (QWindow *handle = m_window->windowHandle())
            handle->setTransientParent(nullptr);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    return m_window;
}

void HistoryKeeper::offerToClear()
{
    History::Store *history = store(false);
    if (!history)
        return;
    const qint64 count = history->count();
    if (count > 0 && MessageBox::question(m_main, m_main->windowTitle(),
                                          m_msg("strClearKeptHistory").arg(count)))
        history->clear();
}

void HistoryKeeper::applyLanguageFile(const QString &languageFile)
{
    m_languageFile = languageFile;
    if (m_window)
        m_window->ApplyLanguageFile(languageFile);
}

TfrmHistory *HistoryKeeper::window() const
{
    return m_window;
}
