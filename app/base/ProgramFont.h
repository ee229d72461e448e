// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's face for the application as a whole: Tahoma 9 pt, and where Tahoma is
// missing a face of close width with full Vietnamese coverage. The windows set the face
// themselves, but a caption given a font of its own in a form (the bold direction labels)
// and every popup take the family from the application. Call once, after the application
// object exists and before the first window.
void setUpProgramFont();
