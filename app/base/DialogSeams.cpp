// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/DialogSeams.h"

#include "app/core/Error.h"
#include "app/settings/Settings.h"

#include <optional>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QRegularExpression>
#include <utility>

namespace {

std::optional<QString> &nextFileName()
{
    static std::optional<QString> name;
    return name;
}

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

QString &folderOfThisRun()
{
    static QString folder;
    return folder;
}

FileDialog::Request &lastAsked()
{
    static FileDialog::Request request;
    return request;
}

QString &settingsFile()
{
    static QString file;
    return file;
}

void rememberFolderOf(const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    folderOfThisRun() = QFileInfo(fileName).absolutePath();
    if (settingsFile().isEmpty())
        return;
    try {
        Settings::writeText(settingsFile(), Settings::Keys::LastFolder, folderOfThisRun());
    } catch (const TzError &) {
        // The folder is a convenience; the settings store reports its own failures elsewhere.
    }
}

// The suffix of a name filter's first pattern: "Text files (*.txt)" gives "txt".
QString suffixOf(const QString &nameFilter)
{
    static const QRegularExpression firstPattern(QStringLiteral("\\(\\s*\\*\\.([^\\s;)]+)"));
    return firstPattern.match(nameFilter).captured(1);
}

QString askFileName(QWidget *parent, const QString &caption, const QString &dir,
                    const QString &filter, const QString &defaultSuffix,
                    QFileDialog::AcceptMode mode)
{
    const QString start = dir.isEmpty() ? FileDialog::startFolder() : dir;
    lastAsked() = {start, filter, defaultSuffix};
    if (nextFileName()) {
        const QString answer = *std::exchange(nextFileName(), std::nullopt);
        rememberFolderOf(answer);
        return answer;
    }

    // Qt's own dialog is the one whose default suffix and options behave alike everywhere,
    // and whose texts the program's translations cover.
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setDefaultSuffix(defaultSuffix);
    if (mode == QFileDialog::AcceptOpen) {
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, defaultSuffix](const QString &chosen) {
                             const QString suffix = suffixOf(chosen);
                             dialog.setDefaultSuffix(suffix.isEmpty() ? defaultSuffix : suffix);
                         });
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QString chosen = dialog.selectedFiles().value(0);
    rememberFolderOf(chosen);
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

bool question(QWidget *parent, const QString &title, const QString &text)
{
    if (messageRecorder()) {
        messageRecorder()(title, text);
        return questionAnswer();
    }
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void setRecorder(std::function<void(const QString &title, const QString &text)> recorder)
{
    messageRecorder() = std::move(recorder);
    questionAnswer() = false;
}

void setQuestionAnswer(bool yes)
{
    questionAnswer() = yes;
}

} // namespace MessageBox

namespace DesktopServices {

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

bool show(QWidget *parent, const std::function<void(QPrinter *)> &paint)
{
    if (previewInterceptor())
        return previewInterceptor()(paint);
    QPrintPreviewDialog dialog(parent);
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
