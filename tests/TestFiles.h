// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <QByteArray>
#include <QString>
#include <QStringList>

// Small file helpers for tests that check what a save leaves on disk.

// Writes bytes to path, replacing what was there; false if any of it could not be written.
bool writeBytes(const QString &path, const QByteArray &bytes);

// The whole content of path, or an empty array when it cannot be read.
QByteArray fileBytes(const QString &path);

// Every entry of dir, hidden ones too: a save's leftovers must show up here.
QStringList entriesOf(const QString &dir);

// Runs write with the process's file size limit lowered to bytes, the way a full disk stops a
// write half-way: a write past the limit fails with EFBIG instead of the signal ending the
// test. The limit and the signal's handler are restored before this returns. False, without
// running write, when the limit cannot be set (or there is no such limit on this system).
bool underFileSizeLimit(qint64 bytes, const std::function<void()> &write);

// How many times each of paths is opened, by anyone, while body runs; empty when the system
// cannot tell (Linux inotify only).
QList<int> opensDuring(const QStringList &paths, const std::function<void()> &body);

// Waits until the last change of path lies more than age back, so that a copy of it read from
// now on counts as settled. False if the file is missing.
bool waitUntilOlderThan(const QString &path, std::chrono::milliseconds age);

// Sentences of unequal length, English and Vietnamese, with a paragraph break now and then,
// cut to length: a text long enough to go to the service in pieces.
QString longText(qsizetype length);

// The peak resident memory (VmHWM) in a /proc/<pid>/status file, in KiB; 0 when the file is
// gone or says nothing of it.
qint64 peakMemoryKiB(const QString &statusFile = QStringLiteral("/proc/self/status"));
