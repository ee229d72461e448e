#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Tranzora developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draw the loading bar shown next to the result pane while a translation runs.

Writes resources/bar.gif: 16 x 13 pixels, a blue segment sweeping through a light
rounded track, looping forever. Standard library only, so the picture can be
regenerated on any machine: `python3 resources/tools/make_bar_gif.py`.
"""

import math
import pathlib
import struct

WIDTH, HEIGHT = 16, 13
FRAMES = 12
DELAY_CS = 8  # GIF delays are in hundredths of a second
SEGMENT = 6.0  # length of the moving segment in pixels

# The bar occupies rows 3..9 so that it sits on the text baseline of the label
# beside it; the rows above and below stay transparent.
TOP, BOTTOM = 3, 9
OUTLINE = (0x8E, 0x9B, 0xAD)
TRACK = (0xEE, 0xF2, 0xF7)
# One colour per inner row, lighter at the top for a slightly rounded look.
SEGMENT_ROWS = [
    (0x78, 0xA8, 0xDF),
    (0x4C, 0x88, 0xCC),
    (0x3A, 0x7B, 0xC2),
    (0x31, 0x70, 0xB8),
    (0x28, 0x60, 0xA0),
]
TRANSPARENT = None


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def draw_frame(index):
    """Returns rows of RGB tuples (or TRANSPARENT) for one frame."""
    inner_left, inner_right = 1, WIDTH - 2  # inclusive inner columns
    span = (inner_right - inner_left + 1) + SEGMENT
    start = inner_left - SEGMENT + span * index / FRAMES
    end = start + SEGMENT
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            if y < TOP or y > BOTTOM:
                row.append(TRANSPARENT)
            elif (x in (0, WIDTH - 1)) and (y in (TOP, BOTTOM)):
                row.append(TRANSPARENT)  # rounded corners
            elif x in (0, WIDTH - 1) or y in (TOP, BOTTOM):
                row.append(OUTLINE)
            else:
                # Coverage of this pixel by the segment, so the motion stays
                # smooth although it advances by fractions of a pixel.
                cover = max(0.0, min(x + 1, end) - max(x, start))
                row.append(mix(TRACK, SEGMENT_ROWS[y - TOP - 1], cover))
        rows.append(row)
    return rows


def lzw_encode(indices, min_code_size):
    clear = 1 << min_code_size
    stop = clear + 1
    out = bytearray()
    bit_buffer = 0
    bit_count = 0

    def emit(code, size):
        nonlocal bit_buffer, bit_count
        bit_buffer |= code << bit_count
        bit_count += size
        while bit_count >= 8:
            out.append(bit_buffer & 0xFF)
            bit_buffer >>= 8
            bit_count -= 8

    def reset():
        return {(i,): i for i in range(clear)}, stop + 1, min_code_size + 1

    table, next_code, code_size = reset()
    emit(clear, code_size)
    prefix = ()
    for value in indices:
        candidate = prefix + (value,)
        if candidate in table:
            prefix = candidate
            continue
        emit(table[prefix], code_size)
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << code_size) and code_size < 12:
                code_size += 1
        else:
            emit(clear, code_size)
            table, next_code, code_size = reset()
        prefix = (value,)
    if prefix:
        emit(table[prefix], code_size)
    emit(stop, code_size)
    if bit_count:
        out.append(bit_buffer & 0xFF)
    return bytes(out)


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i : i + 255]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    return bytes(out)


def write_gif(path, frames):
    palette = [(0xFF, 0xFF, 0xFF)]  # index 0 is the transparent colour
    lookup = {}
    indexed = []
    for frame in frames:
        pixels = []
        for row in frame:
            for colour in row:
                if colour is TRANSPARENT:
                    pixels.append(0)
                    continue
                if colour not in lookup:
                    lookup[colour] = len(palette)
                    palette.append(colour)
                pixels.append(lookup[colour])
        indexed.append(pixels)
    if len(palette) > 256:
        raise SystemExit(f"too many colours: {len(palette)}")
    depth = max(1, math.ceil(math.log2(len(palette))))
    palette += [(0, 0, 0)] * ((1 << depth) - len(palette))

    gif = bytearray(b"GIF89a")
    gif += struct.pack("<HHBBB", WIDTH, HEIGHT, 0x80 | 0x70 | (depth - 1), 0, 0)
    for colour in palette:
        gif += bytes(colour)
    # Loop forever (NETSCAPE2.0 application extension, count 0).
    gif += b"\x21\xff\x0bNETSCAPE2.0\x03\x01" + struct.pack("<H", 0) + b"\x00"
    min_code_size = max(2, depth)
    for pixels in indexed:
        # Disposal 2 clears each frame before the next, transparency index 0.
        gif += b"\x21\xf9\x04" + bytes([(2 << 2) | 1]) + struct.pack("<H", DELAY_CS)
        gif += b"\x00\x00"
        gif += b"\x2c" + struct.pack("<HHHHB", 0, 0, WIDTH, HEIGHT, 0)
        gif.append(min_code_size)
        gif += sub_blocks(lzw_encode(pixels, min_code_size))
    gif += b"\x3b"
    path.write_bytes(bytes(gif))


def main():
    target = pathlib.Path(__file__).resolve().parent.parent / "bar.gif"
    write_gif(target, [draw_frame(i) for i in range(FRAMES)])
    print(f"wrote {target}")


if __name__ == "__main__":
    main()
