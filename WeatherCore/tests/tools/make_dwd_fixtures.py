#!/usr/bin/env python3
"""Writes the KMZ archives the DWD reader tests read: one small, valid MOSMIX_L file for station
10384 and the hostile variants of it, made with Python's zipfile and then edited byte by byte where
zipfile will not write the fault. Run: python3 WeatherCore/tests/tools/make_dwd_fixtures.py"""

import io
import pathlib
import struct
import zipfile
import zlib

OUT = pathlib.Path(__file__).resolve().parent.parent / "data" / "dwd"

KML = b"""<?xml version="1.0" encoding="ISO-8859-1" standalone="yes"?>
<kml:kml xmlns:dwd="https://opendata.dwd.de/weather/lib/pointforecast_dwd_extension_V1_0.xsd" xmlns:kml="http://www.opengis.net/kml/2.2">
    <kml:Document>
        <kml:ExtendedData>
            <dwd:ProductDefinition>
                <dwd:IssueTime>2024-05-01T03:00:00.000Z</dwd:IssueTime>
                <dwd:ForecastTimeSteps>
                    <dwd:TimeStep>2024-05-01T04:00:00.000Z</dwd:TimeStep>
                    <dwd:TimeStep>2024-05-01T05:00:00.000Z</dwd:TimeStep>
                    <dwd:TimeStep>2024-05-01T06:00:00.000Z</dwd:TimeStep>
                    <dwd:TimeStep>2024-05-01T07:00:00.000Z</dwd:TimeStep>
                </dwd:ForecastTimeSteps>
            </dwd:ProductDefinition>
        </kml:ExtendedData>
        <kml:Placemark>
            <kml:name>10384</kml:name>
            <kml:description>BERLIN-TEMPELHOF</kml:description>
            <kml:ExtendedData>
                <dwd:Forecast dwd:elementName="TTT">
                    <dwd:value>     280.15     281.15     282.15     283.15</dwd:value>
                </dwd:Forecast>
                <dwd:Forecast dwd:elementName="wwP">
                    <dwd:value>       35.00          -     101.00      12.00</dwd:value>
                </dwd:Forecast>
            </kml:ExtendedData>
        </kml:Placemark>
    </kml:Document>
</kml:kml>
"""


def utf16_entity_kml():
    text = KML.decode("ascii").replace('encoding="ISO-8859-1" standalone="yes"?>',
                                       'encoding="UTF-16"?>\n<!DOCTYPE kml:kml [<!ENTITY e "' + " " * 10_000 + '">]>')
    text = text.replace("<dwd:value>     280.15", "<dwd:value>" + "&e;" * 780 + "280.15")
    return b"\xff\xfe" + text.encode("utf-16-le")


def archive(entries, comment=b"", method=zipfile.ZIP_DEFLATED):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression=method) as zf:
        for name, data in entries:
            zf.writestr(name, data)
        zf.comment = comment
    return bytearray(buffer.getvalue())


def directory_offset(body):
    end = body.rfind(b"PK\x05\x06")
    return struct.unpack_from("<I", body, end + 16)[0]


def local_data_offset(body):
    name_length, extra_length = struct.unpack_from("<HH", body, 26)
    return 30 + name_length + extra_length


def write(name, body):
    (OUT / name).write_bytes(bytes(body))


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    valid = archive([("MOSMIX_L_2024050103_10384.kml", KML)])
    write("valid.kmz", valid)
    write("comment.kmz", archive([("MOSMIX_L_2024050103_10384.kml", KML)], comment=b"c" * 100))
    write("upper_case_name.kmz", archive([("DOC.KML", KML)]))
    write("second_entry.kmz", archive([("readme.txt", b"not the forecast"), ("doc.kml", KML)]))
    write("kml_txt_name.kmz", archive([("doc.kml.txt", KML)]))
    write("nine_entries.kmz", archive([(f"e{i}.kml", KML) for i in range(9)]))
    write("stored.kmz", archive([("doc.kml", KML)], method=zipfile.ZIP_STORED))
    write("bzip2.kmz", archive([("doc.kml", KML)], method=zipfile.ZIP_BZIP2))

    # A stored entry whose compressed size is one byte short of its size.
    body = archive([("doc.kml", KML)], method=zipfile.ZIP_STORED)
    cd = directory_offset(body)
    struct.pack_into("<I", body, cd + 20, len(KML) - 1)
    write("stored_size.kmz", body)

    # A flipped byte inside the deflated data.
    body = archive([("doc.kml", KML)])
    body[local_data_offset(body) + 40] ^= 0xFF
    write("flipped_byte.kmz", body)

    # The right data under a wrong CRC-32.
    body = archive([("doc.kml", KML)])
    cd = directory_offset(body)
    struct.pack_into("<I", body, cd + 16, zlib.crc32(KML) ^ 1)
    write("wrong_crc.kmz", body)

    # Lying sizes: the directory declares more bytes than the stream holds, or fewer (the cut
    # output then fails its checksum).
    for name, size in (("size_too_large.kmz", len(KML) + 1), ("size_too_small.kmz", 100)):
        body = archive([("doc.kml", KML)])
        struct.pack_into("<I", body, directory_offset(body) + 24, size)
        write(name, body)

    # A bomb: 20 MB of blanks deflate to about 20 KB, beyond the 8 MiB the reader inflates.
    write("bomb.kmz", archive([("doc.kml", KML + b" " * 20_000_000)]))
    # The same bomb declaring a small size: inflation stops at the declared size.
    body = archive([("doc.kml", KML + b" " * 20_000_000)])
    struct.pack_into("<I", body, directory_offset(body) + 24, len(KML))
    write("bomb_small_size.kmz", body)

    # The valid file in UTF-16 with an internal entity expanding to 7.8 MB of blanks inside the TTT
    # values, well-formed and otherwise valid: the reader refuses its document type declaration.
    write("utf16_entity.kmz", archive([("doc.kml", utf16_entity_kml())]))

    # Entry data reaching into the central directory.
    body = archive([("doc.kml", KML)])
    cd = directory_offset(body)
    compressed = struct.unpack_from("<I", body, cd + 20)[0]
    struct.pack_into("<I", body, cd + 20, compressed + 30)
    write("overlapping_directory.kmz", body)

    # Two directory entries over one local header, the second a KML pointing into the directory.
    body = archive([("a.txt", b"x"), ("doc.kml", KML)])
    cd = directory_offset(body)
    second = cd + 46 + struct.unpack_from("<H", body, cd + 28)[0]
    struct.pack_into("<I", body, second + 42, cd)
    write("local_header_in_directory.kmz", body)

    # Local header naming another method than the directory.
    body = archive([("doc.kml", KML)])
    struct.pack_into("<H", body, 8, 0)
    write("local_method.kmz", body)

    # Encrypted flag set in the directory.
    body = archive([("doc.kml", KML)])
    cd = directory_offset(body)
    struct.pack_into("<H", body, cd + 8, struct.unpack_from("<H", body, cd + 8)[0] | 1)
    write("encrypted.kmz", body)

    # A directory entry whose name runs past the body.
    body = archive([("doc.kml", KML)])
    struct.pack_into("<H", body, directory_offset(body) + 28, 60_000)
    write("name_past_end.kmz", body)

    # The directory on another disk.
    body = archive([("doc.kml", KML)])
    struct.pack_into("<H", body, body.rfind(b"PK\x05\x06") + 6, 1)
    write("other_disk.kmz", body)

    # Cut in the middle of the deflated stream (sizes patched to match the cut), and cut before
    # the end record.
    body = archive([("doc.kml", KML)])
    cd = directory_offset(body)
    start = local_data_offset(body)
    compressed = struct.unpack_from("<I", body, cd + 20)[0]
    cut = compressed // 2
    truncated = body[: start + cut] + body[cd:]
    new_cd = start + cut
    struct.pack_into("<I", truncated, new_cd + 20, cut)
    struct.pack_into("<I", truncated, truncated.rfind(b"PK\x05\x06") + 16, new_cd)
    write("truncated_stream.kmz", truncated)
    write("truncated_archive.kmz", valid[: len(valid) // 2])


if __name__ == "__main__":
    main()
