// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace History {

// The text that the result pane shows for a translation result: the escapes that the service
// leaves in its answer ("\u0026lt;" and five more, in any letter case) turned into their
// characters, one pass per escape in the pane's order, so "\u0026amp;lt;" ends as "&lt;".
// This is what the history keeps, before the pane shows it.
QString shownText(const QString &result);

} // namespace History
