// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/history/ShownText.h"

#include <array>
#include <utility>

namespace History {

QString shownText(const QString &result)
{
    // Built once, at the first call, and shared by every later call; each row pairs an escape as
    // it stands in the text with the character that replaces it.
    static const std::array<std::pair<QLatin1String, QLatin1String>, 6> escapes = {{
        {QLatin1String("\\u0026lt;"), QLatin1String("<")},
        {QLatin1String("\\u0026gt;"), QLatin1String(">")},
        {QLatin1String("\\u0026quot;"), QLatin1String("\"")},
        {QLatin1String("\\u0026amp;"), QLatin1String("&")},
        {QLatin1String("\\u003d"), QLatin1String("=")},
        {QLatin1String("\\u0026#39;"), QLatin1String("'")},
    }};
    // A copy, so the argument itself is left as it was; a text holding none of the escapes comes
    // back unchanged.
    QString text = result;
    // Each pass replaces every occurrence of one escape and works on what the earlier passes left.
    for (const auto &[escape, character] : escapes)
        text.replace(escape, character, Qt::CaseInsensitive);
    return text;
}

} // namespace History
