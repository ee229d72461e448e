// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowRequests.h"

#include "app/frm_Main.h"
#include "app/X11Activation.h"
#include "translation/HttpClient.h"

#include <QApplication>
#include <QClipboard>

namespace {
// How often a waiting request looks whether the window is free.
constexpr int RetryMs = 25;
// How long a selection waits for the window to become active first. The activation runs
// the automatic paste, which must not replace the selection afterwards; and a Wayland
// compositor hands the selection only to the active window.
constexpr int ActivationWaitMs = 500;
} // namespace

WindowRequests::WindowRequests(TfrmMain &window) : QObject(&window), m_window(window)
{
    m_retry.setInterval(RetryMs);
    connect(&m_retry, &QTimer::timeout, this, &WindowRequests::runPending);
}

QString WindowRequests::selectedText()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard->text(clipboard->supportsSelection() ? QClipboard::Selection
                                                          : QClipboard::Clipboard);
}

bool WindowRequests::windowBusy() const
{
    // A request arriving during a translation is read inside the translation's own wait;
    // a second one started there would run inside the first.
    return m_window.HTTP->isBusy() || QApplication::activeModalWidget() != nullptr;
}

void WindowRequests::bringForward(const Launch::WindowRequest &request)
{
    // A Wayland compositor lets a window come forward only with the launcher's token; Qt
    // takes it from the environment when the window asks.
    if (!request.activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", request.activationToken.toUtf8());
    m_window.setWindowState(m_window.windowState() & ~Qt::WindowMinimized);
    m_window.show();
    m_window.raise();
    if (!activateForStartup(m_window, request.startupId.toUtf8()))
        m_window.activateWindow();
    // An open dialog stays in front of the window it belongs to.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

void WindowRequests::handle(const Launch::WindowRequest &request)
{
    bringForward(request);
    if (!request.selection)
        return;
    m_pending.append(request);
    m_since.start();
    // Never from inside the socket's signal: the translation runs an event loop of its own.
    QTimer::singleShot(0, this, &WindowRequests::runPending);
}

void WindowRequests::runPending()
{
    if (m_pending.isEmpty()) {
        m_retry.stop();
        return;
    }
    if (windowBusy() || (!m_window.isActiveWindow() && m_since.elapsed() < ActivationWaitMs)) {
        m_retry.start();
        return;
    }
    // Only the latest selection counts: the ones before it were replaced by it.
    const Launch::WindowRequest request = m_pending.takeLast();
    m_pending.clear();
    m_retry.stop();
    if (!request.to.isEmpty())
        m_window.ChooseDirection(request.to == QLatin1String("vi") ? 0 : 1);
    m_window.TranslateGivenText(selectedText());
}
