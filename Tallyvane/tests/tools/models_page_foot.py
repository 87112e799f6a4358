#!/usr/bin/env python3
"""Finds the last line of the models page in a screenshot of the screen and prints "x y", the
screen point in the middle of that line (the reading-details toggle sits there, the page's foot).
Only the window's own rectangle is read. The page's background is the colour of its margin left of
the cards, a column of one colour; the last line is the lowest band of rows that holds other
colours between that margin and the window's right part (where a scroll bar may stand).

    models_page_foot.py <screenshot.png> "<window x> <window y> <width> <height>"
"""
import subprocess
import sys

NEAR = 2  # largest difference of a channel from the background still taken for it

left_edge, top_edge, width, height = map(int, sys.argv[2].split())
raw = subprocess.run(
    ["convert", sys.argv[1], "-crop", f"{width}x{height}+{left_edge}+{top_edge}", "+repage", "-depth", "8", "ppm:-"],
    check=True, capture_output=True).stdout
_, size, _, pixels = raw.split(b"\n", 3)
width, height = map(int, size.split())
stride = width * 3


def pixel(x, y):
    return pixels[y * stride + x * 3:y * stride + x * 3 + 3]


def differs(x, y, background):
    return any(abs(a - b) > NEAR for a, b in zip(pixel(x, y), background))


def uniform_column(x):
    """The colour of the column from a quarter of the height down when it is one colour, else None."""
    first = pixel(x, height // 4)
    return first if all(pixel(x, y) == first for y in range(height // 4, height)) else None


# The margin: the last column of one colour left of the cards (they start left of 30% of the width).
margin, background = None, None
for x in range(int(width * 0.3), 0, -1):
    background = uniform_column(x)
    if background:
        margin = x
        break
if margin is None:
    sys.exit("no column of background colour left of the page's cards")

columns = range(margin + 1, width - 40)
inked = [any(differs(x, y, background) for x in columns) for y in range(height)]
bottom = next((y + 1 for y in range(height - 1, height // 4, -1) if inked[y]), None)
if bottom is None:
    sys.exit("nothing drawn on the page")
top = bottom
while top > 0 and inked[top - 1]:
    top -= 1
used = [x for x in columns if any(differs(x, y, background) for y in range(top, bottom))]
print(left_edge + (used[0] + used[-1]) // 2, top_edge + (top + bottom) // 2)
