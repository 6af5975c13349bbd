#!/usr/bin/env python3
"""How many table names a person can read on the first, fitted view of a database.

Opens DATABASE in the program under a virtual X server (Xvfb) in a window of 1280 x 800, takes a
screenshot of the screen once the window has settled, cuts out the canvas, turns it into black
text on white (a threshold on lightness) and hands it to tesseract. A table counts as
read when every word of its name (split at underscores and between a small and a capital letter)
is among the words tesseract reads. Prints each table found or missed and the share read; exits
with 1 when less than --minimum (default 0.8) is read.

    tools/legibility.py [--program build/ketterly] [--save shot.png] [--minimum 0.8] DATABASE

Needs xvfb-run, xwd (x11-apps) and tesseract (tesseract-ocr); scripts/deps.sh --legibility installs them.
"""

import argparse
import os
import re
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import zlib

WIDTH, HEIGHT = 1280, 800
# The canvas in a 1280 x 800 window: right of the sidebar, left of the detail pane, under the
# toolbar and above the status bar; the zoom controls in its corner are left out too.
CANVAS = (228, 66, 952, 690)


def read_xwd(data):
    """Pixels (rows of (r, g, b)) of a 24- or 32-bit TrueColor ZPixmap xwd dump."""
    header = struct.unpack(">25I", data[:100])
    header_size, width, height = header[0], header[4], header[5]
    bits_per_pixel, bytes_per_line, ncolors = header[11], header[12], header[19]
    byte_order = header[7]
    if bits_per_pixel != 32:
        raise SystemExit("legibility: expected a 32-bit screen, got %d bits" % bits_per_pixel)
    offset = header_size + ncolors * 12
    rows = []
    for y in range(height):
        line = data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * 4]
        row = []
        for x in range(width):
            b0, b1, b2, b3 = line[4 * x: 4 * x + 4]
            # LSBFirst: B, G, R, pad; MSBFirst: pad, R, G, B.
            row.append((b2, b1, b0) if byte_order == 0 else (b1, b2, b3))
        rows.append(row)
    return rows


def write_png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(v for pixel in row for v in pixel) for row in rows)

    def chunk(kind, payload):
        block = kind + payload
        return struct.pack(">I", len(payload)) + block + struct.pack(">I", zlib.crc32(block) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        out.write(chunk(b"IEND", b""))


def thresholded(rows, box, scale=1, limit=110):
    """The box as a PGM of black text on white, `scale` times larger."""
    left, top, right, bottom = box
    lines = []
    for y in range(top, bottom):
        line = bytearray()
        for x in range(left, right):
            r, g, b = rows[y][x]
            lightness = (max(r, g, b) + min(r, g, b)) // 2
            line += (b"\x00" if lightness < limit else b"\xff") * scale
        lines.extend([bytes(line)] * scale)
    return b"P5 %d %d 255\n" % ((right - left) * scale, (bottom - top) * scale) + b"".join(lines)


def words_of(name):
    parts = re.split(r"[_\s.-]+|(?<=[a-z])(?=[A-Z])", name)
    return [p.lower() for p in parts if p]


def table_names(path):
    with sqlite3.connect("file:%s?mode=ro" % path, uri=True) as db:
        return [row[0] for row in db.execute(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name")]


def screenshot(program, database, directory):
    """Runs the program under Xvfb and dumps the screen once two dumps a second apart agree."""
    script = os.path.join(directory, "shoot.sh")
    dump = os.path.join(directory, "screen.xwd")
    with open(script, "w") as out:
        out.write("""#!/bin/sh
"$1" "$2" &
app=$!
previous=""
for attempt in $(seq 1 40); do
    sleep 1
    xwd -root -silent > "$3.next"
    current=$(md5sum < "$3.next")
    if [ "$attempt" -gt 3 ] && [ "$current" = "$previous" ]; then break; fi
    previous=$current
done
mv "$3.next" "$3"
kill $app
""")
    subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 %dx%dx24" % (WIDTH, HEIGHT), "sh", script, program,
                    database, dump], check=True, env=dict(os.environ, QT_QPA_PLATFORM="xcb"))
    with open(dump, "rb") as data:
        return read_xwd(data.read())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("database")
    parser.add_argument("--program", default=os.path.join(os.path.dirname(__file__), "..", "build", "ketterly"))
    parser.add_argument("--save", help="also write the screenshot to this PNG file")
    parser.add_argument("--minimum", type=float, default=0.8)
    arguments = parser.parse_args()

    names = table_names(arguments.database)
    with tempfile.TemporaryDirectory() as directory:
        rows = screenshot(os.path.abspath(arguments.program), os.path.abspath(arguments.database), directory)
        if arguments.save:
            write_png(arguments.save, rows)
        image = os.path.join(directory, "canvas.pgm")
        with open(image, "wb") as out:
            out.write(thresholded(rows, CANVAS))
        text = subprocess.run(["tesseract", image, "-", "--psm", "11"], check=True, capture_output=True,
                              text=True).stdout
    read = {word for token in re.findall(r"[A-Za-z0-9_]+", text) for word in words_of(token)}
    found = [name for name in names if all(word in read for word in words_of(name))]
    for name in names:
        print(("read    " if name in found else "missed  ") + name)
    share = len(found) / len(names) if names else 1.0
    print("%d of %d table names read (%.0f %%)" % (len(found), len(names), 100 * share))
    return 0 if share >= arguments.minimum else 1


if __name__ == "__main__":
    sys.exit(main())
