// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowRequests.h"

#include "app/frm_Main.h"
#include "app/X11Activation.h"
#include "translation/HttpClient.h"
#include "translation/SourceLanguage.h"

#include <algorithm>
#include <optional>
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

// A Wayland window without the keyboard reads no selection, however much is selected: an
// empty one tells nothing there.
bool WindowRequests::selectionNeedsFocus()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool WindowRequests::windowBusy() const
{
    // A request arriving during a translation is read inside the translation's own wait;
    // a second one started there would run inside the first.
    return m_window.HTTP->isBusy() || m_window.isTranslating() ||
           QApplication::activeModalWidget() != nullptr;
}

// A Wayland compositor lets a window come forward only with the launcher's token; Qt takes
// it from the environment when the window asks.
void WindowRequests::offerActivationToken(const Launch::WindowRequest &request)
{
    if (!request.activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", request.activationToken.toUtf8());
}

void WindowRequests::activate(QWidget &window, const Launch::WindowRequest &request)
{
    if (!activateForStartup(window, request.startupId.toUtf8()))
        window.activateWindow();
}

void WindowRequests::bringForward(const Launch::WindowRequest &request)
{
    // The History window, when asked for, takes the activation once it is open.
    if (!request.history)
        offerActivationToken(request);
    m_window.setWindowState(m_window.windowState() & ~Qt::WindowMinimized);
    m_window.show();
    m_window.raise();
    if (!request.history)
        activate(m_window, request);
    // An open dialog stays in front of the window it belongs to.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

void WindowRequests::handle(const Launch::WindowRequest &request)
{
    bringForward(request);
    if (!request.selection && !request.history && !request.screenArea)
        return;
    m_pending.append(request);
    if (request.selection)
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
    const auto latest = [this](bool Launch::WindowRequest::*kind) {
        const auto found = std::find_if(m_pending.crbegin(), m_pending.crend(),
                                        [kind](const Launch::WindowRequest &r) { return r.*kind; });
        return found == m_pending.crend() ? std::optional<Launch::WindowRequest>() : *found;
    };
    // Only the latest selection counts: the ones before it were replaced by it.
    const std::optional<Launch::WindowRequest> selection =
        latest(&Launch::WindowRequest::selection);
    if (windowBusy() ||
        (selection && !m_window.isActiveWindow() && m_since.elapsed() < ActivationWaitMs)) {
        m_retry.start();
        emit stillWaiting();
        return;
    }
    const std::optional<Launch::WindowRequest> history = latest(&Launch::WindowRequest::history);
    const std::optional<Launch::WindowRequest> area = latest(&Launch::WindowRequest::screenArea);
    m_pending.clear();
    m_retry.stop();
    if (selection) {
        // --to, else the language the text is plainly in, else the direction the user chose;
        // for this text alone (TfrmMain::chooseDirection).
        // The text the launching process read itself, else what this window can read.
        const QString text =
            selection->selectedText ? *selection->selectedText : selectedText();
        if (!selection->to.isEmpty())
            m_window.chooseDirection(selection->to == QLatin1String("vi") ? 0 : 1);
        else
            m_window.chooseDirection(
                Translation::directionOf(text).value_or(m_window.savedDirection()));
        const bool active = m_window.isActiveWindow();
        // An empty read by a window without focus may only mean that the desktop gave it
        // none: then nothing is said.
        if (selection->selectedText || !text.isEmpty() || active || !selectionNeedsFocus())
            m_window.translateGivenText(text);
        // Brought forward by now where the desktop allows it: a window it keeps behind asks
        // for attention, and says why the user may not have seen it answer.
        if (!m_window.isActiveWindow()) {
            QApplication::alert(&m_window);
            m_window.showKeptBehind();
        }
    }
    if (history) {
        offerActivationToken(*history);
        activate(*m_window.showHistory(), *history);
    }
    if (area) {
        if (!area->to.isEmpty())
            m_window.chooseDirection(area->to == QLatin1String("vi") ? 0 : 1);
        m_window.translateScreenArea();
    }
}
