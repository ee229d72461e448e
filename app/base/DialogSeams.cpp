// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/DialogSeams.h"

#include <optional>
#include <QFileDialog>
#include <QPrinter>
#include <QPrintPreviewDialog>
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

QString askFileName(QWidget *parent, const QString &caption, const QString &dir,
                    const QString &filter, const QString &defaultSuffix,
                    QFileDialog::AcceptMode mode)
{
    if (nextFileName())
        return *std::exchange(nextFileName(), std::nullopt);

    // Qt's own dialog is the one whose default suffix and options behave alike everywhere.
    // The default file mode (AnyFile) lets the open dialog accept a typed name of a file that
    // does not exist, as the open command expects.
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setDefaultSuffix(defaultSuffix);
    if (mode == QFileDialog::AcceptSave)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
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
