// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/launch/SingleInstance.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

class QWidget;
class TfrmMain;

// Carries out in the main window what a start of the program asked (its own, or a later
// one's handed over): the window comes forward and, with --selection, translates the
// selected text; with --history the History window opens in front of it and takes the
// activation; with --screen-area the user chooses an area of the screen to translate. A request that comes while a translation runs or a dialog is open waits
// until the window is free again; a selection waits (briefly) for the window to become
// active. A selection that the start read itself is translated whether the window has
// become active or not; a window the desktop kept behind asks for attention and says so.
class WindowRequests final : public QObject
{
    Q_OBJECT
public:
    explicit WindowRequests(TfrmMain &window);

    void handle(const Launch::WindowRequest &request);

    // The text of the primary selection; the clipboard where the system has no selection.
    static QString selectedText();
    // Whether only the window with the keyboard can read the selection.
    static bool selectionNeedsFocus();

signals:
    // A request looked again whether the window is free, and waits on.
    void stillWaiting();

private:
    bool windowBusy() const;
    void bringForward(const Launch::WindowRequest &request);
    static void offerActivationToken(const Launch::WindowRequest &request);
    static void activate(QWidget &window, const Launch::WindowRequest &request);
    void runPending();

    TfrmMain &m_window;
    QList<Launch::WindowRequest> m_pending;
    QTimer m_retry;
    QElapsedTimer m_since; // since the latest selection came
};
