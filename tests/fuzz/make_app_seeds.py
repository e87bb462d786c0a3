#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets of the program's readers of outside files:
corpus-import/ (table, memo, list text file), corpus-texts/ (QXDIPT.DAT, QXDIPTE.DAT),
corpus-owndata/ (QXDIPEIG.DAT) and corpus-adif/ (the logger's files), from the sample list, the
log files of the tests and by hand-made damage.
Run from anywhere: python3 tests/fuzz/make_app_seeds.py"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = os.path.join(HERE, "..", "..", "samples")
BLOCK = 512


def joined(first, rest):
    return struct.pack("<I", len(first)) + first + rest


def import_seed(table, memo, list_text=b""):
    return joined(table, joined(memo, list_text))


def small_table(rows, count=None):
    dbf = open(os.path.join(SAMPLES, "DIPLOME.DBF"), "rb").read()
    header_len, row_len = struct.unpack("<HH", dbf[8:12])
    body = bytearray(dbf[header_len:header_len + rows * row_len])
    for r in range(rows):  # the memo references point into the small memo file below
        at = r * row_len
        body[at + 274:at + 284] = b"%10d" % (1 + 2 * r)
        body[at + 298:at + 308] = b"%10d" % (2 + 2 * r)
    header = bytearray(dbf[:header_len])
    header[4:8] = struct.pack("<I", rows if count is None else count)
    return bytes(header) + bytes(body) + b"\x1a"


def small_memo(rows):
    out = bytearray(BLOCK)
    out[0:4] = struct.pack("<I", 1 + 2 * rows)
    for n in range(1, 1 + 2 * rows):
        text = b"Ausschreibung %d\r\nzweite Zeile \xe4\xf6\xfc" % n + b"\x1a\x1a"
        out += text.ljust(BLOCK, b"\0")
    return bytes(out)


def write(folder, name, data):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    with open(os.path.join(HERE, folder, name), "wb") as f:
        f.write(data)


def main():
    table, memo = small_table(3), small_memo(3)
    write("corpus-import", "sample-3-rows", import_seed(table, memo))
    write("corpus-import", "list-text-file",
          import_seed(table, memo, b"00000001Aus der Liste\r\nLF only\n00000002zwei\r"))
    write("corpus-import", "count-lies", import_seed(small_table(3, 7), memo))
    write("corpus-import", "cut-row", import_seed(table[:-100], memo))
    write("corpus-import", "tiny-header-length",
          import_seed(table[:8] + b"\x10\x00" + table[10:], memo))
    write("corpus-import", "memo-unterminated",
          import_seed(table, memo[:BLOCK] + b"x" * (3 * BLOCK)))
    write("corpus-import", "memo-missing", import_seed(table, b""))
    deleted = bytearray(table)
    deleted[802] = ord("*")
    write("corpus-import", "deleted-row", import_seed(bytes(deleted), memo))

    write("corpus-texts", "both",
          joined(b"00000001Importiert\r\nzweite\r\n00000002kurz\r\n",
                 b"00200001Eigener Text\r\n00200002mehr\r\nnoch\r\n"))
    write("corpus-texts", "odd-lines",
          joined(b"0000001x\r\n00000003\r\r\n\n00000003twice\n",
                 b"99999999last\r00200001\x001\r\n1234567"))
    write("corpus-texts", "empty", joined(b"", b""))

    write("corpus-owndata", "two-awards",
          b"OWN ONE;DARC;Ausschreibung;01.02.2024;03.04.2024;          ;10000;E;Kurz\r\n"
          b"OWN TWO;;;;;;10001;E;\r\n")
    write("corpus-owndata", "damaged",
          b"no separators at all\r\n;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;\r\nA;B;31.02.2024;x;-5;E\n"
          + b"L" * 300 + b"\r\n;;;;;;99999999999;E\r\n")

    adif = os.path.join(HERE, "..", "app", "adif")
    for name in sorted(os.listdir(adif)):
        if name.endswith((".adi", ".adx")):
            write("corpus-adif", name, open(os.path.join(adif, name), "rb").read())
    write("corpus-adif", "cut.adi", b"<EOH>\n<CALL:2>AB <QSO_DATE:8>20240101 <EOR>\n<CALL:6>CD")
    write("corpus-adif", "no-header.adi",
          b"<call:5>k1abc<qso_date:8>20240101<time_on:4>1200<freq:6>14.074<eor>")
    write("corpus-adif", "char-lengths.adi",
          "<EOH><CALL:4>DL1A <NAME:5>Jürgen <EOR>".encode("utf-8"))
    write("corpus-adif", "app-userdef.adx",
          b'<?xml version="1.0"?><ADX><HEADER><USERDEF FIELDID="1" TYPE="S">X</USERDEF></HEADER>'
          b'<RECORDS><RECORD><CALL>K1ABC</CALL><QSO_DATE>20240101</QSO_DATE>'
          b'<APP PROGRAMID="LOG" FIELDNAME="X" TYPE="S">a&amp;b&#228;<![CDATA[<c>]]></APP>'
          b'<USERDEF FIELDNAME="Y">1</USERDEF><!-- c --></RECORD></RECORDS></ADX>')


if __name__ == "__main__":
    main()
