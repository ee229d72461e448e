// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace Settings {

// One key of the settings file: its section, its name, and what it reads as when it is missing
// or empty, in the form the file stores ("1" or "0" for a switch, decimal for an integer).
struct Key
{
    constexpr Key(const char *sectionName, const char *keyName, const char *defaultValue)
        : section(sectionName), name(keyName), fallback(defaultValue)
    {}
    QLatin1String section;
    QLatin1String name;
    QLatin1String fallback;
};

// Every key of the settings file, the one place that spells them. Files written by every
// earlier version read the same only while spellings, sections and defaults stay as they are.
// A new setting is a new row, read and written through the functions of Settings.h.
namespace Keys {

// clang-format off
//                                     section       name                 default
inline constexpr Key Direction         {"General",    "Direction",         "0"};
inline constexpr Key AutoPaste         {"General",    "AutoPaste",         "0"};
inline constexpr Key AutoCopy          {"General",    "AutoCopy",          "0"};
inline constexpr Key DisplayLanguage   {"General",    "DisplayLanguage",   ""};
inline constexpr Key Translator        {"General",    "Translator",        "0"}; // written, never read
inline constexpr Key LastFolder        {"General",    "LastFolder",        ""};
inline constexpr Key SaveFilter        {"General",    "SaveFilter",        ""}; // its suffix: "txt"
inline constexpr Key NoProxy           {"Connection", "NoProxy",           "1"};
inline constexpr Key Address           {"Connection", "Address",           ""};
inline constexpr Key Port              {"Connection", "Port",              ""};
inline constexpr Key UserName          {"Connection", "UserName",          ""};
inline constexpr Key Password          {"Connection", "Password",          ""};
inline constexpr Key ServiceURL        {"Connection", "ServiceURL",        ""};
inline constexpr Key KeepHistory       {"History",    "Keep",              "1"};
inline constexpr Key AnswerFromHistory {"History",    "AnswerFromHistory", "1"};
inline constexpr Key WindowLeft        {"Window",     "Left",              ""};
inline constexpr Key WindowTop         {"Window",     "Top",               ""};
inline constexpr Key WindowWidth       {"Window",     "Width",             ""};
inline constexpr Key WindowHeight      {"Window",     "Height",            ""};
inline constexpr Key WindowMaximized   {"Window",     "Maximized",         "0"};
inline constexpr Key PaneZoom          {"Window",     "Zoom",              "100"}; // percent
inline constexpr Key EngineKind        {"Engine",     "Kind",              "web"};
inline constexpr Key EngineAddress     {"Engine",     "Address",           ""};
inline constexpr Key EngineModel       {"Engine",     "Model",             ""};
inline constexpr Key EngineWhenBlocked {"Engine",     "UseWhenBlocked",    "0"};
inline constexpr Key EngineDeadline    {"Engine",     "Deadline",          "0"}; // seconds; 0: the kind's
inline constexpr Key EngineApiKey      {"Engine",     "ApiKey",            ""};
inline constexpr Key SpeechRate        {"Speech",     "Rate",              "175"}; // words a minute
inline constexpr Key EnglishVoice      {"Speech",     "EnglishVoice",      ""};  // "": the usual one
inline constexpr Key VietnameseVoice   {"Speech",     "VietnameseVoice",   ""};
// clang-format on

} // namespace Keys

} // namespace Settings
