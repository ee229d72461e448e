// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QDialog;
class QTimer;

// A modal dialog runs its own event loop: one that nobody answers holds the test inside exec()
// until CTest kills it, with no word of why. These helpers give every such wait a deadline,
// after which the test fails with a message that says what was waited for, and the dialog is
// closed so that the test can go on to its end.
namespace ModalDialogs {

// Generous on a loaded machine: a dialog shows within milliseconds.
inline constexpr std::chrono::milliseconds Deadline{10000};

// Runs open, which is to show a modal dialog (and usually waits in its exec()), and runs
// answer on that dialog once it is up. A dialog that answer leaves open is closed afterwards.
// Returns an empty string when answer ran, else what went wrong: no modal dialog within the
// deadline, or a modal window that is not a dialog.
[[nodiscard]] QString whenModal(const std::function<void()> &open,
                                const std::function<void(QDialog *)> &answer,
                                std::chrono::milliseconds deadline = Deadline);

} // namespace ModalDialogs

// For the life of a test function: a modal window that nobody answers within the deadline (a
// real file dialog where a test meant to answer through a seam, a message box where the
// recorder was not set) is noted and closed, so the test ends instead of hanging. Check
// unanswered() in cleanup().
class ModalWatchdog final : public QObject
{
    Q_OBJECT
public:
    explicit ModalWatchdog(std::chrono::milliseconds deadline = ModalDialogs::Deadline,
                           QObject *parent = nullptr);

    // One line per window closed for want of an answer.
    QStringList unanswered() const { return m_unanswered; }

private:
    void poll();

    std::chrono::milliseconds m_deadline;
    QTimer *m_timer;
    QPointer<QWidget> m_seen; // the modal window being timed
    std::chrono::steady_clock::time_point m_since;
    QStringList m_unanswered;
};
