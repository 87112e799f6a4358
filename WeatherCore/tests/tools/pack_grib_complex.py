#!/usr/bin/env python3
"""Repacks every message of a simple-packed GRIB2 file (data representation template 5.0) in
complex packing with spatial differencing (template 5.3), the packing NOAA writes GFS in.

ecCodes 2.28 cannot do this itself: its complex-packing writer always stores a differencing order
of 0 (a reserved value), whatever is asked. The integers are taken from the simple packing
unchanged, or re-quantised with the R, E and D of another message (to keep a NOAA field's own), then
differenced, split into groups of varying length and written with their tables as WMO lays them
out. ecCodes then reads the result back for the expected values, so it checks this writer too.
With --one-group the whole field is one group, as wgrib2 packs a small field: its reference is then
the overall minimum, so the group references take 0 bits while the values still vary.

    pack_grib_complex.py IN OUT --order 2 [--octets 2] [--scaling-of NOAA.grib2] [--one-group]
"""
import argparse
import math
import struct


def sign_magnitude(value, octets):
    magnitude = abs(value)
    if magnitude >= 1 << (octets * 8 - 1):
        raise ValueError("extra descriptor does not fit")
    return (magnitude | (1 << (octets * 8 - 1) if value < 0 else 0)).to_bytes(octets, "big")


def bits_for(value):
    return value.bit_length()


class BitWriter:
    def __init__(self):
        self.bits = []

    def put(self, value, width):
        for shift in range(width - 1, -1, -1):
            self.bits.append((value >> shift) & 1)

    def octets(self):
        padded = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(int("".join(map(str, padded[i:i + 8])), 2) for i in range(0, len(padded), 8))


def sections(message):
    """(number, bytes) of every section after the indicator, without the end section."""
    p, result = 16, []
    while p < len(message) - 4:
        length = int.from_bytes(message[p:p + 4], "big")
        result.append((message[p + 4], message[p:p + length]))
        p += length
    return result


def signed16(raw):
    return -(raw & 0x7FFF) if raw & 0x8000 else raw


def scaling_of(message):
    """R, E and D of the first message of a file."""
    s5 = next(s for n, s in sections(message) if n == 5)
    return (struct.unpack(">f", s5[11:15])[0], signed16(int.from_bytes(s5[15:17], "big")),
            signed16(int.from_bytes(s5[17:19], "big")))


def simple_integers(s5, s7, points):
    bits = s5[19]
    data = int.from_bytes(s7[5:], "big") if bits else 0
    total = (len(s7) - 5) * 8
    return [(data >> (total - (k + 1) * bits)) & ((1 << bits) - 1) if bits else 0 for k in range(points)]


def group_lengths(points):
    """Lengths cycling through 3, 5, 7, 5 (reference 3, increment 2); the last takes what is left."""
    lengths, pattern, n = [], [3, 5, 7, 5], 0
    while sum(lengths) + pattern[n % 4] < points:
        lengths.append(pattern[n % 4])
        n += 1
    lengths.append(points - sum(lengths))
    return lengths


def pack(x, order, octets, one_group):
    """Section 5 template octets 20-49 (from bits per value on) and section 7's data."""
    points = len(x)
    if order == 1:
        d = [0] + [x[i] - x[i - 1] for i in range(1, points)]
    else:
        d = [0, 0] + [x[i] - 2 * x[i - 1] + x[i - 2] for i in range(2, points)]
    order = min(order, points)
    minimum = min(d[order:], default=0)
    d = [0] * order + [v - minimum for v in d[order:]]
    lengths = [points] if one_group else group_lengths(points)
    groups, start = [], 0
    for length in lengths:
        part = d[start:start + length]
        groups.append((min(part), bits_for(max(part) - min(part)), part))
        start += length
    bits = bits_for(max(g[0] for g in groups))
    width_ref = min(g[1] for g in groups)
    width_bits = bits_for(max(g[1] - width_ref for g in groups))
    scaled = [(n - 3) // 2 for n in lengths[:-1]] + [0]
    length_bits = bits_for(max(scaled))
    while True:
        try:
            extras = b"".join(sign_magnitude(v, octets) for v in x[:order] + [minimum])
            break
        except ValueError:
            octets += 1
    data = bytearray(extras)
    for values, width in (([g[0] for g in groups], bits), ([g[1] - width_ref for g in groups], width_bits),
                          (scaled, length_bits)):
        writer = BitWriter()
        for v in values:
            writer.put(v, width)
        data += writer.octets()
    writer = BitWriter()
    for ref, width, part in groups:
        for v in part:
            writer.put(v - ref, width)
    data += writer.octets()
    template = struct.pack(">BBBB", bits, 0, 1, 0) + struct.pack(">II", 0, 0) + struct.pack(
        ">IBBIBIBBB", len(groups), width_ref, width_bits, 3, 2, lengths[-1], length_bits, order, octets)
    return template, bytes(data)


def repack(message, order, octets, scaling, one_group):
    parts = sections(message)
    s5 = next(s for n, s in parts if n == 5)
    s7 = next(s for n, s in parts if n == 7)
    points = int.from_bytes(s5[5:9], "big")
    reference, e, d = scaling_of(message)
    x = simple_integers(s5, s7, points)
    if scaling:
        values = [(v * 2.0**e + reference) * 10.0**-d for v in x]
        reference, e, d = scaling
        x = [round((v * 10.0**d - reference) / 2.0**e) for v in values]
        if min(x) < 0:
            raise SystemExit("a value lies below the reference value R")
    template, data = pack(x, order, octets, one_group)

    def signed(v):
        return (abs(v) | (0x8000 if v < 0 else 0)).to_bytes(2, "big")

    new5 = (struct.pack(">IB", 49, 5) + s5[5:9] + (3).to_bytes(2, "big") + struct.pack(">f", reference)
            + signed(e) + signed(d) + template)
    new7 = struct.pack(">IB", 5 + len(data), 7) + data
    body = b"".join(new5 if n == 5 else new7 if n == 7 else s for n, s in parts)
    total = 16 + len(body) + 4
    return message[:8] + total.to_bytes(8, "big") + body + b"7777"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("source")
    parser.add_argument("target")
    parser.add_argument("--order", type=int, choices=(1, 2), required=True)
    parser.add_argument("--octets", type=int, default=1)
    parser.add_argument("--scaling-of", metavar="GRIB2")
    parser.add_argument("--one-group", action="store_true")
    args = parser.parse_args()
    scaling = scaling_of(open(args.scaling_of, "rb").read()) if args.scaling_of else None
    source = open(args.source, "rb").read()
    out, h = bytearray(), 0
    while h < len(source):
        length = int.from_bytes(source[h + 8:h + 16], "big")
        out += repack(source[h:h + length], args.order, args.octets, scaling, args.one_group)
        h += length
    open(args.target, "wb").write(out)


if __name__ == "__main__":
    main()
