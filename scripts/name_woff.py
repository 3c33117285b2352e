#!/usr/bin/env python3
"""Copies one WOFF font file, giving it its upstream family name where the
file names another.

Usage: name_woff.py SOURCE TARGET FAMILY WEIGHT

The static instances in the npm font packages are cut from variable fonts and
some keep the name of the variable font's default instance ("Bitter Thin",
"DM Sans 9pt") or a legacy per-weight family ("Poppins ExtraBold"), so a
program asking for "Bitter" would not find them. Only the naming table is
rewritten (family, style, full and PostScript names, typographic family and
style); every other table is copied as it is. A file already named FAMILY is
copied byte for byte.
"""
import struct
import sys
import zlib

STYLES = {400: "Regular", 600: "SemiBold", 700: "Bold", 800: "ExtraBold", 900: "Black"}
RIBBI = (400, 700)


def read_woff(data):
    (signature, flavor, _length, count, _reserved, _sfnt_size, major, minor, *_rest) = \
        struct.unpack(">4sIIHHIHHIIIII", data[:44])
    if signature != b"wOFF":
        raise SystemExit("not a WOFF file")
    tables = []
    for i in range(count):
        tag, offset, comp, orig, _sum = struct.unpack(">4sIIII", data[44 + 20 * i:64 + 20 * i])
        raw = data[offset:offset + comp]
        tables.append([tag, zlib.decompress(raw) if comp < orig else raw])
    return flavor, (major, minor), tables


def checksum(raw):
    raw = raw + b"\0" * (-len(raw) % 4)
    return sum(struct.unpack(">%dI" % (len(raw) // 4), raw)) & 0xFFFFFFFF


def names_of(raw):
    _fmt, count, storage = struct.unpack(">HHH", raw[:6])
    records = []
    for i in range(count):
        pid, eid, lid, nid, length, offset = struct.unpack(">6H", raw[6 + 12 * i:18 + 12 * i])
        records.append((pid, eid, lid, nid, raw[storage + offset:storage + offset + length]))
    return records


def decoded(pid, value):
    return value.decode("utf-16-be" if pid in (0, 3) else "latin-1")


def preferred_family(records):
    found = {}
    for pid, _eid, lid, nid, value in records:
        if pid == 3 and lid == 0x409 and nid in (1, 16):
            found[nid] = decoded(pid, value)
    return found.get(16, found.get(1))


def renamed(records, family, weight):
    style = STYLES[weight]
    wanted = {
        1: family if weight in RIBBI else f"{family} {style}",
        2: style if weight in RIBBI else "Regular",
        4: f"{family} {style}",
        6: f"{family.replace(' ', '')}-{style}",
        16: family,
        17: style,
    }
    kept = [r for r in records if r[3] not in wanted]
    for pid, eid, lid in sorted({(r[0], r[1], r[2]) for r in records if r[3] == 1}):
        encoding = "utf-16-be" if pid in (0, 3) else "latin-1"
        for nid, text in wanted.items():
            kept.append((pid, eid, lid, nid, text.encode(encoding)))
    kept.sort(key=lambda r: r[:4])
    storage = 6 + 12 * len(kept)
    head, strings = [struct.pack(">HHH", 0, len(kept), storage)], b""
    for pid, eid, lid, nid, value in kept:
        head.append(struct.pack(">6H", pid, eid, lid, nid, len(value), len(strings)))
        strings += value
    return b"".join(head) + strings


def write_woff(flavor, version, tables):
    tables.sort(key=lambda t: t[0])
    count = len(tables)
    # The whole font's checksum goes into head, as an sfnt of these tables.
    for t in tables:
        if t[0] == b"head":
            t[1] = t[1][:8] + b"\0\0\0\0" + t[1][12:]
    sfnt_size = 12 + 16 * count + sum(len(t[1]) + (-len(t[1]) % 4) for t in tables)
    search = 1 << (count.bit_length() - 1)
    sfnt_head = struct.pack(">IHHHH", flavor, count, search * 16, search.bit_length() - 1,
                            count * 16 - search * 16)
    offset, entries = 12 + 16 * count, b""
    for tag, raw in tables:
        entries += struct.pack(">4sIII", tag, checksum(raw), offset, len(raw))
        offset += len(raw) + (-len(raw) % 4)
    total = checksum(sfnt_head + entries) + sum(checksum(raw) for _tag, raw in tables)
    adjustment = (0xB1B0AFBA - total) & 0xFFFFFFFF
    for t in tables:
        if t[0] == b"head":
            t[1] = t[1][:8] + struct.pack(">I", adjustment) + t[1][12:]

    directory, body = [], b""
    data_start = 44 + 20 * count
    for tag, raw in tables:
        packed = zlib.compress(raw, 9)
        stored = packed if len(packed) < len(raw) else raw
        directory.append(struct.pack(">4sIIII", tag, data_start + len(body), len(stored),
                                     len(raw), checksum(raw)))
        body += stored + b"\0" * (-len(stored) % 4)
    length = data_start + len(body)
    header = struct.pack(">4sIIHHIHHIIIII", b"wOFF", flavor, length, count, 0, sfnt_size,
                         version[0], version[1], 0, 0, 0, 0, 0)
    return header + b"".join(directory) + body


def main():
    source, target, family, weight = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    data = open(source, "rb").read()
    flavor, version, tables = read_woff(data)
    name = next(t for t in tables if t[0] == b"name")
    records = names_of(name[1])
    if preferred_family(records) == family:
        open(target, "wb").write(data)
        return
    name[1] = renamed(records, family, weight)
    open(target, "wb").write(write_woff(flavor, version, tables))


if __name__ == "__main__":
    main()
