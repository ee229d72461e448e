#!/bin/sh
# SPDX-FileCopyrightText: 2026 Tranzora developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Renders the SVG sources in resources/icons to the PNGs that icons.qrc packs.
# Qt on the target has no SVG image plugin, so the program loads PNGs: name.png at
# its natural size (16 px, the combo box arrows 10 px) and name@2x.png at double
# size for HiDPI screens. The application icon has a separate 16 px drawing,
# because the full mark turns to mush at that size, and larger renditions for task
# bars and launchers.
# Needs rsvg-convert (Debian: librsvg2-bin) only to regenerate, not to build.
set -eu
cd "$(dirname "$0")/../icons"
for svg in *.svg; do
    name=${svg%.svg}
    case $name in
    tranzora_small) continue ;;
    combo-arrow*) size=10 ;;
    check-* | radio-*) size=13 ;;
    *) size=16 ;;
    esac
    rsvg-convert -w $size -h $size "$svg" -o "$name.png"
    rsvg-convert -w $((size * 2)) -h $((size * 2)) "$svg" -o "$name@2x.png"
done
rsvg-convert -w 16 -h 16 tranzora_small.svg -o tranzora.png
for size in 48 64 128 256; do
    rsvg-convert -w $size -h $size tranzora.svg -o "tranzora_$size.png"
done
