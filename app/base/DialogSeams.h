// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;
class QPrinter;
class QUrl;

// Modal dialogs go through these functions, so tests can answer them without a person:
// a test sets the next answer, and the next call returns it instead of showing a dialog.
namespace FileDialog {
// Takes only a file that exists: a typed name of a missing one gets the dialog's own message
// and the dialog stays open.
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter, const QString &defaultSuffix);
// Does not ask before overwriting an existing file. With several filters (";;" between
// them), the default suffix follows the filter the user picks: the first pattern's; the
// dialog starts with the filter used last (kept in the settings file as
// Settings::Keys::SaveFilter), and a name a test answers with counts as its suffix's filter.
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter, const QString &defaultSuffix);
// The next call answers with this name ("" means the user cancelled).
void setNextFileName(const QString &fileName);

// Where a dialog asked with an empty dir starts: the folder of the file chosen last, while
// it exists; before any choice, the one kept in the settings file (Settings::Keys::LastFolder),
// else the user's home folder. Each chosen file's folder becomes the new start, also when a
// test answered, and is kept in the settings file when one is set (a failed write is let go:
// the folder is only a convenience).
QString startFolder();
// The settings file that keeps the folder from one run to the next; empty for none, as before
// the first call.
void keepFolderIn(const QString &settingsFile);
// What the last call asked with (the folder after the rule above).
struct Request
{
    QString dir;
    QString filter;
    QString defaultSuffix;
    QString selectedFilter; // the filter a save dialog starts with; empty: the first
};
Request lastRequest();
// Forgets the folder of this run, as at the program's start.
void forgetFolderForTesting();
} // namespace FileDialog

namespace MessageBox {
void critical(QWidget *parent, const QString &title, const QString &text);
void warning(QWidget *parent, const QString &title, const QString &text);
void information(QWidget *parent, const QString &title, const QString &text);
// Yes or No, with No as the default button; true for Yes.
bool question(QWidget *parent, const QString &title, const QString &text);
// The same with a check box under the text, unticked at first; *checked says whether the
// user ticked it (also when the answer is No).
bool question(QWidget *parent, const QString &title, const QString &text,
              const QString &checkBoxText, bool *checked);
// While set, messages (questions too) are recorded here instead of shown.
void setRecorder(std::function<void(const QString &title, const QString &text)> recorder);
// The answer that questions get while a recorder is set; setting a recorder resets it to No.
void setQuestionAnswer(bool yes);
// Whether a question's check box is ticked while a recorder is set; a recorder resets it to
// unticked. The recorder gets the check box's text on a line of its own after the question.
void setCheckBoxAnswer(bool checked);
} // namespace MessageBox

namespace DesktopServices {
// Hands the address to the desktop's browser or mail program; false when none could start.
bool openUrl(const QUrl &url);
// While set, the hook answers in place of the desktop.
void setOpenerForTesting(std::function<bool(const QUrl &url)> hook);
} // namespace DesktopServices

namespace PrintPreview {
// Shows a print preview that paints with paint; returns false when none can be shown.
bool show(QWidget *parent, const std::function<void(QPrinter *)> &paint);
// While set, the preview is not shown; the hook receives the painter function instead.
void setInterceptor(std::function<bool(const std::function<void(QPrinter *)> &paint)> hook);
} // namespace PrintPreview
