// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <optional>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QLocalSocket;
class QSocketNotifier;

// One running program per settings file. The first start listens on a local socket in a
// folder of the user's alone; a later start with the same settings file hands its request to
// it and ends. Two copies with settings files of their own have sockets of their own. Users
// are kept apart three times over: by the folder, which no other user may enter, by the
// user id in the name, and by both ends of a connection, which talk only to a process of
// the same user.
//
// The request travels as one JSON line, {"show":true}, {"selection":true,"to":"vi"} (with
// "text":"..." when the start read the selection), {"history":true} or {"area":true}, and the
// running program answers "ok" once it has taken it.
namespace Launch {

// What a start asks of the running window: to come forward, with --selection to translate
// the selected text, into the language of "to" when it is given, and with --history to open
// the History window in front of it.
struct WindowRequest
{
    bool selection = false;
    QString to; // "en", "vi" or empty
    // The token a Wayland launcher gives the start (XDG_ACTIVATION_TOKEN): the running
    // window needs it to be allowed to come forward.
    QString activationToken;
    // The id an X11 launcher gives the start (DESKTOP_STARTUP_ID): the running program ends
    // that startup notification, and comes forward with the time the id carries.
    QString startupId;
    // --history: the History window opens in front of the window and takes the activation.
    bool history = false;
    // With --selection on a Wayland desktop, the selection as the start read it (empty when
    // nothing is selected): a window without the keyboard cannot read it itself. Nothing
    // when the start could not read it, and the window reads it.
    std::optional<QString> selectedText = std::nullopt;
    // --screen-area: the user drags an area over a still picture of the screen, whose text
    // is read and translated, into the language of "to" when it is given.
    bool screenArea = false;

    bool operator==(const WindowRequest &) const = default;
};

QByteArray encodeRequest(const WindowRequest &request);
// Nothing for a line that is not a request.
std::optional<WindowRequest> decodeRequest(const QByteArray &line);

// The socket's full path for the settings file: "tranzora-<uid>-<hash of the settings
// file's canonical path>" in a folder of the user's alone. That is the runtime folder
// ($XDG_RUNTIME_DIR) when it is a folder of the user's with mode 0700, else the program's
// own "tranzora-<uid>" in the temporary folder, made with that mode. Empty, and why in
// *whyNone, when neither is to be had: the program then runs without a socket.
QString serverPath(const QString &settingsFile, QString *whyNone = nullptr);

// Gives the request to the program listening at path. True once that program has taken it;
// a selection on a Wayland desktop goes with its text, read here (readWaylandSelection)
// once a program of this user listens, unless the request carries it already, or it would
// make the request longer than MaxRequestSize;
// false when none of this user listens there (or it did not answer within timeoutMs), and
// this start is to show a window of its own. A listener of another user is sent nothing.
// Blocking; needs no event loop.
bool handOver(const QString &path, const WindowRequest &request, int timeoutMs = 10000);

// The listening side, in the running program.
class InstanceServer final : public QObject
{
    Q_OBJECT
public:
    enum class Listen
    {
        Listening,    // this program is the one
        TakenByOther, // another program listens there
        Failed,       // the socket cannot be made: the program runs on without one
    };

    explicit InstanceServer(QObject *parent = nullptr);
    ~InstanceServer() override;

    // Listens at path. A socket that a program left behind when it crashed (no one
    // answers there) is removed and taken over. Once listening, it listens until it is
    // destroyed, whatever its connections do.
    Listen listen(const QString &path);
    QString errorString() const;

    // How long a connection may take to send its request line before it is dropped; a start
    // writes its request at once. Connections taken before a change keep the wait they had.
    void setRequestWait(std::chrono::milliseconds wait);

    // The longest request line taken; a longer one ends the connection. Room for a
    // selection well past the longest text translated at once (Translation::MaxSourceLength),
    // so that the window, not the hand-over, says that it is too long.
    static constexpr qsizetype MaxRequestSize = qsizetype(1) << 20;
    // The most connections kept waiting for their request line at once. One more drops the
    // one that has waited longest, so that idle connections cannot use up the program's
    // file descriptors.
    static constexpr int MaxWaitingConnections = 16;

signals:
    void requestReceived(const Launch::WindowRequest &request);

private:
    int bindAndListen(const QByteArray &name);
    void acceptConnections();
    void take(int descriptor);
    bool dropLongestWaiting();
    void drop(QLocalSocket *socket);
    void onReadyRead(QLocalSocket *socket);

    int m_listener = -1;
    QByteArray m_name;
    QSocketNotifier *m_notifier = nullptr;
    // Connections taken that have not sent their request yet, longest waiting first.
    QList<QPointer<QLocalSocket>> m_waiting;
    QString m_error;
    std::chrono::milliseconds m_requestWait{5000};
};

} // namespace Launch
