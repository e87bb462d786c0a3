#!/usr/bin/env python3
"""Writes the log files the reader's tests read back, and what each must read as.

Every form a logger writes: the tag form in UTF-8 with lengths in bytes, in UTF-8 with lengths in
characters, in Latin-1; the XML form in UTF-8 and in ISO-8859-1. Each holds the same QSOs with
every field the program uses, umlauts, further fields (kept aside) and characters that the XML
form escapes. expected.txt: one block per QSO, "NAME<TAB>VALUE" lines (UTF-8), a blank line after
each. Run from this folder; the output is fixed (no randomness).
"""
from xml.sax.saxutils import escape

QSOS = [
    [("CALL", "DL1ABC"), ("QSO_DATE", "20240315"), ("TIME_ON", "1304"), ("BAND", "20m"),
     ("MODE", "SSB"), ("SUBMODE", "USB"), ("FREQ", "14.195"), ("RST_SENT", "59"),
     ("RST_RCVD", "57"), ("DXCC", "230"), ("COUNTRY", "Fed. Rep. of Germany"),
     ("NAME", "Jürgen Müller"), ("QTH", "Köln-Süd")],
    [("CALL", "OE3XYZ"), ("QSO_DATE", "20231231"), ("TIME_ON", "235959"), ("BAND", "40M"),
     ("MODE", "CW"), ("FREQ", "7.012"), ("RST_SENT", "599"), ("RST_RCVD", "579"),
     ("DXCC", "206"), ("COUNTRY", "Austria"), ("COMMENT", "a <b> & \"c\" 'd'")],
    [("CALL", "ea8/dl2xx/p"), ("QSO_DATE", "20220101"), ("TIME_ON", "0000"), ("BAND", "10m"),
     ("MODE", "FT8"), ("FREQ", "28.074"), ("RST_SENT", "-10"), ("RST_RCVD", "+03"),
     ("DXCC", "29"), ("COUNTRY", "Canary Islands"), ("NOTES", "Grüße aus Gran Canaria")],
    [("CALL", "F5ÄÖÜ"), ("QSO_DATE", "20200229"), ("TIME_ON", "1200"), ("BAND", "80m"),
     ("MODE", "MFSK"), ("SUBMODE", "FT4"), ("FREQ", "3.575"), ("RST_SENT", "+00"),
     ("RST_RCVD", "-05"), ("DXCC", "227"), ("COUNTRY", "France ßäöüÄÖÜ"),
     ("MY_GRIDSQUARE", "JO30")],
]


def adi(qsos, encoding, count):
    out = ["Log written by the test generator\r\n", "<ADIF_VER:5>3.1.4\r\n",
           "<PROGRAMID:7>testgen\r\n<EOH>\r\n"]
    for q in qsos:
        for name, value in q:
            out.append("<%s:%d>%s " % (name, count(value), value))
        out.append("<EOR>\r\n")
    return "".join(out).encode(encoding)


def adx(qsos, encoding):
    out = ['<?xml version="1.0" encoding="%s"?>\n' % encoding,
           "<ADX>\n  <HEADER>\n    <ADIF_VER>3.1.4</ADIF_VER>\n",
           "    <!-- written by the test generator -->\n  </HEADER>\n  <RECORDS>\n"]
    for q in qsos:
        out.append("    <RECORD>\n")
        for name, value in q:
            out.append("      <%s>%s</%s>\n" % (name, escape(value, {'"': "&quot;"}), name))
        out.append("    </RECORD>\n")
    out.append("  </RECORDS>\n</ADX>\n")
    return "".join(out).encode(encoding)


def main():
    files = {
        "utf8_bytes.adi": adi(QSOS, "utf-8", lambda v: len(v.encode("utf-8"))),
        "utf8_chars.adi": adi(QSOS, "utf-8", len),
        "latin1.adi": adi(QSOS, "latin-1", len),
        "utf8.adx": adx(QSOS, "UTF-8"),
        "latin1.adx": adx(QSOS, "ISO-8859-1"),
    }
    for name, data in files.items():
        with open(name, "wb") as f:
            f.write(data)
    with open("expected.txt", "w", encoding="utf-8", newline="\n") as f:
        for q in QSOS:
            for name, value in q:
                f.write("%s\t%s\n" % (name, value))
            f.write("\n")


if __name__ == "__main__":
    main()
