// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModalDialogs.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

// The dialog that whenModal is answering right now: the watchdog leaves it alone.
QPointer<QWidget> &beingAnswered()
{
    static QPointer<QWidget> window;
    return window;
}

QString describe(const QWidget *window)
{
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(window->metaObject()->className()), window->windowTitle());
}

QString seconds(std::chrono::milliseconds span)
{
    return QString::number(span.count() / 1000.0);
}

} // namespace

namespace ModalDialogs {

QString whenModal(const std::function<void()> &open, const std::function<void(QDialog *)> &answer,
                  std::chrono::milliseconds deadline)
{
    QString failure;
    bool answered = false;
    const QDeadlineTimer timeLeft(deadline);
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            poll.stop();
            const QPointer<QDialog> dialog = qobject_cast<QDialog *>(modal);
            if (!dialog) {
                failure = QStringLiteral("a modal window that is not a dialog showed: ") +
                          describe(modal);
                modal->hide();
                return;
            }
            answered = true;
            beingAnswered() = dialog.data();
            answer(dialog);
            beingAnswered() = nullptr;
            // Hiding ends the dialog's exec(), also when a check in answer failed early.
            if (dialog && dialog->isVisible())
                dialog->hide();
        } else if (timeLeft.hasExpired()) {
            poll.stop();
            failure = QStringLiteral("no modal dialog showed within %1 s").arg(seconds(deadline));
        }
    });
    poll.start();
    open();
    // open returned without a modal loop: the dialog may still come (or never).
    while (!answered && failure.isEmpty())
        QTest::qWait(5);
    return failure;
}

} // namespace ModalDialogs

ModalWatchdog::ModalWatchdog(std::chrono::milliseconds deadline, QObject *parent)
    : QObject(parent), m_deadline(deadline), m_timer(new QTimer(this))
{
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, &ModalWatchdog::poll);
    m_timer->start();
}

void ModalWatchdog::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal == beingAnswered()) {
        m_seen = nullptr;
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (modal != m_seen) {
        m_seen = modal;
        m_since = now;
        return;
    }
    if (now - m_since < m_deadline)
        return;
    m_unanswered << QStringLiteral("nothing answered the modal %1 within %2 s; it was closed")
                        .arg(describe(modal), seconds(m_deadline));
    m_seen = nullptr;
    // Hiding a dialog ends its exec(); a modal widget of another kind is closed the same way.
    modal->hide();
}
