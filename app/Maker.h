// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Everything the program says about its maker, in one place.
namespace Maker {
inline constexpr char HomePage[] = "https://tranzora.org/";
inline constexpr char SupportMail[] = "support@tranzora.org";
inline constexpr char ContactSubject[] = "?subject=Question for Tranzora Translator";
inline constexpr char CopyrightNotice[] = "Copyright \u00a9 2026 The Tranzora developers. All rights reserved.";
inline constexpr char CopyrightLine[] = "Copyright \u00a9 2026 The Tranzora developers";
inline constexpr char ProductLabel[] = "FREE Tranzora Translator";
inline constexpr char VersionLabel[] = "Ver 2.0.0";
} // namespace Maker
