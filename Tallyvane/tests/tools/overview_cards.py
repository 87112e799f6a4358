#!/usr/bin/env python3
"""Finds the cards of the overview page in a screenshot of the main window and prints one line
"x y width height" a card, in reading order (top to bottom, then left to right). The page's
background is the colour of its margin left of the cards, a column of one colour; it fills the
gaps between the cards, so a row whose middle part is all background lies in a gap. Between gap
rows lie rows of cards, and in such a band the columns of background alone split it into cards. A
piece touching the window's left or right edge is the sidebar or the scroll bar; a piece mostly of
background colour is a line of text or a button (a card is filled).

With --control and a frame of the page in edit mode, it prints "x y", the centre of the last
control in the frame's band, its "Hide" (or "Show") button.

    overview_cards.py <screenshot.png> [--control "x y width height"]
"""
import subprocess
import sys

MIN_WIDTH, MIN_HEIGHT = 200, 24
NEAR = 2  # largest difference of a channel from the background still taken for it

raw = subprocess.run(["convert", sys.argv[1], "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
_, size, _, pixels = raw.split(b"\n", 3)
width, height = map(int, size.split())
stride = width * 3


def row(y, left=0, right=width):
    return pixels[y * stride + left * 3:y * stride + right * 3]


def near(colour, other):
    return all(abs(a - b) <= NEAR for a, b in zip(colour, other))


def column_colour(x, top):
    """The colour of the column from `top` down when it is one colour throughout, else None."""
    first = pixels[top * stride + x * 3:top * stride + x * 3 + 3]
    for y in range(top + 1, height):
        if pixels[y * stride + x * 3:y * stride + x * 3 + 3] != first:
            return None
    return first


# The background: the page's margin left of the cards, the last column of one colour before them
# (the cards start left of 30% of the width at every width the page is shown at).
background = None
for x in range(int(width * 0.3), 0, -1):
    background = column_colour(x, height // 4)
    if background:
        break
if not background:
    sys.exit("no column of background colour")

# The middle part of a row spans both columns of cards at every window width the page is shown at.
left, right = int(width * 0.3), width - 40
gaps = [row(y, left, right) == background * (right - left) for y in range(height)]


def runs(flags):
    """The [start, end) ranges where flags are true."""
    found, start = [], None
    for index, flag in enumerate(flags + [False]):
        if flag and start is None:
            start = index
        elif not flag and start is not None:
            found.append((start, index))
            start = None
    return found


def differs(x, y):
    pixel = pixels[y * stride + x * 3:y * stride + x * 3 + 3]
    return pixel != background and not near(pixel, background)


def cards():
    found = []
    for top, bottom in runs([not gap for gap in gaps]):
        if bottom - top < MIN_HEIGHT:
            continue
        # A column counts as card where any sampled row of the band differs from the background.
        sampled = range(top, bottom, 3)
        marks = [sum(differs(x, y) for y in sampled) for x in range(width)]
        for start, end in runs([mark > 0 for mark in marks]):
            filled = sum(marks[start:end]) / ((end - start) * len(sampled))
            if start > 0 and end < width and end - start >= MIN_WIDTH and filled > 0.5:
                found.append((start, top, end - start, bottom - top))
    return found


def last_control(x, y, w, h):
    """The centre of the rightmost control in the band at the top of an edit frame: the first rows
    below the outline with other colours than the background near the right end, and in them the
    rightmost run of such columns."""
    columns = range(x + w - 120, x + w - 8)
    lines = runs([any(differs(column, line) for column in columns) for line in range(y + 4, y + h)])
    if not lines:
        sys.exit("no controls in the frame")
    top, bottom = lines[0][0] + y + 4, lines[0][1] + y + 4
    pieces = runs([any(differs(column, line) for line in range(top, bottom)) for column in columns])
    start, end = pieces[-1]
    return columns[0] + (start + end) // 2, (top + bottom) // 2


if len(sys.argv) > 3 and sys.argv[2] == "--control":
    print(*last_control(*map(int, sys.argv[3].split())))
else:
    for card in cards():
        print(*card)
