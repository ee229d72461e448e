// SPDX-FileCopyrightText: 2026 Tranzora developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <initializer_list>
#include <QIcon>

// The built-in icon ":/icons/<name>.png", with its double-resolution twin "<name>@2x.png"
// when a screen has a device pixel ratio above 1 (the rule QIcon(fileName) follows), and
// "<name>_<size>.png" for each of `largerSizes`. Missing or unreadable files are left out,
// so an unknown name gives a null icon.
//
// The files are read as PNG outright: QIcon(fileName) lets the image reader guess the
// format, and the guess asks every image-format plugin in turn, which loads them all, with
// libraries such as libtiff and libwebp, before the first window shows.
QIcon loadIcon(const char *name, std::initializer_list<int> largerSizes = {});
