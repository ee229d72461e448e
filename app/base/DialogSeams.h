// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class QPrinter;

// Modal dialogs go through these functions, so tests can answer them without a person:
// a test sets the next answer, and the next call returns it instead of showing a dialog.
namespace FileDialog {
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter, const QString &defaultSuffix);
// Does not ask before overwriting an existing file.
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter, const QString &defaultSuffix);
// The next call answers with this name ("" means the user cancelled).
void setNextFileName(const QString &fileName);
} // namespace FileDialog

namespace MessageBox {
void critical(QWidget *parent, const QString &title, const QString &text);
void warning(QWidget *parent, const QString &title, const QString &text);
void information(QWidget *parent, const QString &title, const QString &text);
// Yes or No, with No as the default button; true for Yes.
bool question(QWidget *parent, const QString &title, const QString &text);
// While set, messages (questions too) are recorded here instead of shown.
void setRecorder(std::function<void(const QString &title, const QString &text)> recorder);
// The answer that questions get while a recorder is set; setting a recorder resets it to No.
void setQuestionAnswer(bool yes);
} // namespace MessageBox

namespace PrintPreview {
// Shows a print preview that paints with paint; returns false when none can be shown.
bool show(QWidget *parent, const std::function<void(QPrinter *)> &paint);
// While set, the preview is not shown; the hook receives the painter function instead.
void setInterceptor(std::function<bool(const std::function<void(QPrinter *)> &paint)> hook);
} // namespace PrintPreview
