// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/DialogSeams.h"

#include "app/core/Error.h"
#include "app/settings/Settings.h"

#include <optional>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QRegularExpression>
#include <utility>

namespace {

// Each seam keeps its state in a function-local static, created on first use and shared by every
// call; an engaged name here answers the next file dialog in place of showing it.
std::optional<QString> &nextFileName()
{
    static std::optional<QString> name;
    return name;
}

// An empty recorder means real message boxes are shown.
std::function<void(const QString &, const QString &)> &messageRecorder()
{
    static std::function<void(const QString &, const QString &)> recorder;
    return recorder;
}

bool &questionAnswer()
{
    static bool yes = false;
    return yes;
}

bool &checkBoxAnswer()
{
    static bool checked = false;
    return checked;
}

// While empty, PrintPreview::show opens a real preview dialog.
std::function<bool(const std::function<void(QPrinter *)> &)> &previewInterceptor()
{
    static std::function<bool(const std::function<void(QPrinter *)> &)> hook;
    return hook;
}

std::function<bool(const QUrl &)> &urlOpener()
{
    static std::function<bool(const QUrl &)> hook;
    return hook;
}

// Empty until a file is chosen in this run; startFolder prefers it to the folder kept in the
// settings file.
QString &folderOfThisRun()
{
    static QString folder;
    return folder;
}

// Overwritten by every askFileName call before it answers, so a test answer still records what
// would have been asked.
FileDialog::Request &lastAsked()
{
    static FileDialog::Request request;
    return request;
}

// Empty disables keeping both the folder and the save filter across runs.
QString &settingsFile()
{
    static QString file;
    return file;
}

// An empty name, as on cancel, leaves the folder as it was; "/home/u/doc.txt" makes the folder
// "/home/u".
void rememberFolderOf(const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    folderOfThisRun() = QFileInfo(fileName).absolutePath();
    if (settingsFile().isEmpty())
        return;
    // Only TzError is caught here; any other exception reaches the caller.
    try {
        Settings::writeText(settingsFile(), Settings::Keys::LastFolder, folderOfThisRun());
    } catch (const TzError &) {
        // The folder is a convenience; the settings store reports its own failures elsewhere.
    }
}

// The suffix of a name filter's first pattern: "Text files (*.txt)" gives "txt".
QString suffixOf(const QString &nameFilter)
{
    // Matches "(", optional blanks, "*." and then the suffix up to a blank, ';' or ')': "Text
    // files (*.txt *.text)" gives "txt", while "All files (*)" gives an empty string.
    static const QRegularExpression firstPattern(QStringLiteral("\\(\\s*\\*\\.([^\\s;)]+)"));
    return firstPattern.match(nameFilter).captured(1);
}

// A save dialog with a choice of filters starts with the one used last (kept by its suffix in
// the settings file), where it offers it.
QString filterUsedLast(const QStringList &filters)
{
    // With fewer than two filters there is nothing to choose between; open dialogs always pass an
    // empty list.
    if (filters.size() < 2 || settingsFile().isEmpty())
        return {};
    const QString suffix = Settings::readText(settingsFile(), Settings::Keys::SaveFilter);
    // The first filter whose suffix equals the stored one, ignoring case, wins.
    for (const QString &filter : filters)
        if (!suffix.isEmpty() && suffixOf(filter).compare(suffix, Qt::CaseInsensitive) == 0)
            return filter;
    return {};
}

void rememberFilter(const QStringList &filters, const QString &filter)
{
    // A filter not among those offered, such as the empty result when no filter matched a test's
    // answer, is not stored.
    if (filters.size() < 2 || settingsFile().isEmpty() || !filters.contains(filter))
        return;
    try {
        Settings::writeText(settingsFile(), Settings::Keys::SaveFilter, suffixOf(filter));
    } catch (const TzError &) {
        // A convenience, as the folder is.
    }
}

// The filter that has a pattern of the file name's suffix: "*.htm" of "HTML files (*.html
// *.htm)".
QString filterOfName(const QStringList &filters, const QString &fileName)
{
    // "report.HTML" gives the pattern "*.HTML", which matches "*.html" in "HTML files (*.html
    // *.htm)", taken from between the last '(' and the next ')'.
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.isEmpty())
        return {};
    const QString pattern = QStringLiteral("*.") + suffix;
    for (const QString &filter : filters) {
        const QString patterns = filter.section(u'(', -1).section(u')', 0, 0);
        for (const QString &one : patterns.split(u' ', Qt::SkipEmptyParts))
            if (one.compare(pattern, Qt::CaseInsensitive) == 0)
                return filter;
    }
    return {};
}

QString askFileName(QWidget *parent, const QString &caption, const QString &dir,
                    const QString &filter, const QString &defaultSuffix,
                    QFileDialog::AcceptMode mode)
{
    const QString start = dir.isEmpty() ? FileDialog::startFolder() : dir;
    // Only save dialogs split the filters, so open dialogs never start on or remember a filter.
    const QStringList filters =
        mode == QFileDialog::AcceptSave ? filter.split(QStringLiteral(";;")) : QStringList();
    const QString lastFilter = filterUsedLast(filters);
    // The suffix of the filter used last replaces the caller's default suffix.
    const QString suffix = lastFilter.isEmpty() ? defaultSuffix : suffixOf(lastFilter);
    lastAsked() = {start, filter, suffix, lastFilter};
    // A test's answer is used once, then cleared; an empty answer counts as cancel and changes
    // neither the folder nor the filter.
    if (nextFileName()) {
        const QString answer = *std::exchange(nextFileName(), std::nullopt);
        rememberFolderOf(answer);
        rememberFilter(filters, filterOfName(filters, answer));
        return answer;
    }

    // Qt's own dialog is the one whose default suffix and options behave alike everywhere,
    // and whose texts the program's translations cover.
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    if (!lastFilter.isEmpty())
        dialog.selectNameFilter(lastFilter);
    dialog.setDefaultSuffix(suffix);
    if (mode == QFileDialog::AcceptOpen) {
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        // Picking another filter moves the default suffix to that filter's first pattern; a filter
        // without "*.x", such as "All files (*)", falls back to the caller's default. The
        // connection is tied to the dialog, so it ends along with it.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, defaultSuffix](const QString &chosen) {
                             const QString suffix = suffixOf(chosen);
                             dialog.setDefaultSuffix(suffix.isEmpty() ? defaultSuffix : suffix);
                         });
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // An accepted dialog with no selection yields an empty string rather than failing.
    const QString chosen = dialog.selectedFiles().value(0);
    rememberFolderOf(chosen);
    rememberFilter(filters, dialog.selectedNameFilter());
    return chosen;
}

} // namespace

namespace FileDialog {

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter, const QString &defaultSuffix)
{
    return askFileName(parent, caption, dir, filter, defaultSuffix, QFileDialog::AcceptOpen);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter, const QString &defaultSuffix)
{
    return askFileName(parent, caption, dir, filter, defaultSuffix, QFileDialog::AcceptSave);
}

void setNextFileName(const QString &fileName)
{
    nextFileName() = fileName;
}

void keepFolderIn(const QString &fileName)
{
    settingsFile() = fileName;
}

// The folder of this run comes first, then the kept one; each is used only while it is still an
// existing folder, and the settings file is read only when one is set.
QString startFolder()
{
    for (const QString &folder :
         {folderOfThisRun(),
          settingsFile().isEmpty()
              ? QString()
              : Settings::readText(settingsFile(), Settings::Keys::LastFolder)}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return QDir::homePath();
}

Request lastRequest()
{
    return lastAsked();
}

// Leaves the next test answer and the settings file as they are.
void forgetFolderForTesting()
{
    folderOfThisRun().clear();
    lastAsked() = {};
}

} // namespace FileDialog

namespace MessageBox {

void critical(QWidget *parent, const QString &title, const QString &text)
{
    if (messageRecorder())
        messageRecorder()(title, text);
    else
        QMessageBox::critical(parent, title, text);
}

void warning(QWidget *parent, const QString &title, const QString &text)
{
    if (messageRecorder())
        messageRecorder()(title, text);
    else
        QMessageBox::warning(parent, title, text);
}

void information(QWidget *parent, const QString &title, const QString &text)
{
    if (messageRecorder())
        messageRecorder()(title, text);
    else
        QMessageBox::information(parent, title, text);
}

// While a recorder is set, the question is recorded and answered with questionAnswer, which is No
// unless a test set it.
bool question(QWidget *parent, const QString &title, const QString &text)
{
    if (messageRecorder()) {
        messageRecorder()(title, text);
        return questionAnswer();
    }
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

bool question(QWidget *parent, const QString &title, const QString &text,
              const QString &checkBoxText, bool *checked)
{
    if (messageRecorder()) {
        messageRecorder()(title, text + u'\n' + checkBoxText);
        if (checked)
            *checked = checkBoxAnswer();
        return questionAnswer();
    }
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    // Owned by the box as its parent, so it is still alive when read after exec and is destroyed
    // with the box.
    auto *check = new QCheckBox(checkBoxText, &box);
    check->setObjectName(QStringLiteral("chkQuestion"));
    box.setCheckBox(check);
    const bool yes = box.exec() == QMessageBox::Yes;
    if (checked)
        *checked = check->isChecked();
    return yes;
}

// Resets both answers, so a test sets them after installing the recorder; passing an empty
// function brings back the real dialogs.
void setRecorder(std::function<void(const QString &title, const QString &text)> recorder)
{
    messageRecorder() = std::move(recorder);
    questionAnswer() = false;
    checkBoxAnswer() = false;
}

void setCheckBoxAnswer(bool checked)
{
    checkBoxAnswer() = checked;
}

void setQuestionAnswer(bool yes)
{
    questionAnswer() = yes;
}

} // namespace MessageBox

namespace DesktopServices {

// While a hook is set, its result replaces the desktop's answer.
bool openUrl(const QUrl &url)
{
    if (urlOpener())
        return urlOpener()(url);
    return QDesktopServices::openUrl(url);
}

void setOpenerForTesting(std::function<bool(const QUrl &url)> hook)
{
    urlOpener() = std::move(hook);
}

} // namespace DesktopServices

namespace PrintPreview {

// The real preview returns true once it closes, whether or not anything was printed.
bool show(QWidget *parent, const std::function<void(QPrinter *)> &paint)
{
    if (previewInterceptor())
        return previewInterceptor()(paint);
    QPrintPreviewDialog dialog(parent);
    // Capturing paint by reference holds because the dialog and its connection end before show
    // returns.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&paint](QPrinter *printer) { paint(printer); });
    dialog.exec();
    return true;
}

void setInterceptor(std::function<bool(const std::function<void(QPrinter *)> &paint)> hook)
{
    previewInterceptor() = std::move(hook);
}

} // namespace PrintPreview
