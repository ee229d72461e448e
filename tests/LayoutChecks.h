// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// What a user would see wrong in a window's layout, whatever the pixel numbers: checks that
// hold for any font and any wording, so that they need no update when a layout moves.
//
// The controls are the widgets a window names (its layout file's objectNames, not Qt's inner
// parts such as a combo box's list) and the panels of a status bar, as far as they are shown:
// a page of a tab widget that is not in front is left out, so check each page in turn.
namespace LayoutChecks {

// Every problem found, one line each naming the control(s):
// - a control that reaches outside its container: the window, the page it is on, or the
//   inside of its group box (below the title, within the frame);
// - two controls of the same container that overlap;
// - a caption that does not fit (see textProblem).
QStringList problems(const QWidget *window);

// Why the control's caption does not fit it, measured with the control's own font metrics
// and the style's room for text; an empty string when it fits or the control shows no
// caption. Labels, buttons, check boxes, radio buttons, group box titles, tab captions and
// the entries of a combo box.
QString textProblem(const QWidget *control);

} // namespace LayoutChecks
