// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "translation/Decode.h"

#include <QStringList>

// What the result pane says about a translation that did not come: the fixed error text
// on its first line and, on a line of its own, what happened and what the user can do, in
// the display language. A cancelled translation only says so.
namespace FailureMessages {

// The main window's message list entries ("name=wording") of the explanations, with their
// English wording.
QStringList defaults();

// The message that explains the failure; empty for Failure::None.
QString nameOf(Translation::Failure failure);

// The wording of nameOf(failure) with what it names filled in: the proxy ("host:port") that
// could not be reached.
QString explanation(Translation::Failure failure, const QString &wording, const QString &proxy);

// The text for the result pane; explanation is the wording of nameOf(outcome.failure) in
// the display language.
QString paneText(const TranslationOutcome &outcome, const QString &explanation);

} // namespace FailureMessages
