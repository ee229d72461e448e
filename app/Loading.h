// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QLabel;

inline constexpr char ResourceLibraryName[] = "QuillorySys.DLL";

// Loads the GIF resource `name` (upper-cased) from the resource library beside the
// executable into the label and starts it. Throws TzError "Resource %s not found".
void ShowLoading(QLabel *image, const QString &name);
// Empties the label's picture, which stops the animation.
void HideLoading(QLabel *image);
// The name screen readers hear for the label while the animation runs; it has none while
// it stands still. Takes effect at once when the animation runs.
void setLoadingName(QLabel *image, const QString &name);
