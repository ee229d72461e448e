// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <thread>

// The program's face for the application as a whole: Tahoma 9 pt, and where Tahoma is
// missing a face of close width with full Vietnamese coverage. The windows set the face
// themselves, but a caption given a font of its own in a form (the bold direction labels)
// and every popup take the family from the application. Call once, after the application
// object exists and before the first window.
void setUpProgramFont();

// Reads the system's font configuration (every configuration file and the font caches, about
// a quarter of the work before the main window shows) on a thread of its own, while the
// application object connects to the display; Qt then finds it loaded. Construct before the
// application object, and wait() before the first use of a font; destroying it waits too.
class FontConfigurationAhead final
{
public:
    FontConfigurationAhead();
    ~FontConfigurationAhead();
    FontConfigurationAhead(const FontConfigurationAhead &) = delete;
    FontConfigurationAhead &operator=(const FontConfigurationAhead &) = delete;

    void wait();

private:
    std::thread m_thread;
};
