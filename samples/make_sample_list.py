#!/usr/bin/env python3
"""Writes a sample published award list: DIPLOME.DBF (a dBASE III table of 318-byte rows) and
DIPLOME.DBT (its memo file of 512-byte blocks), with a few hundred fictional awards.

The awards, people and places are made up; the same seed always gives the same files.
Usage: make_sample_list.py [COUNT] [OUTPUT_DIR]
"""
import random
import struct
import sys
from pathlib import Path

TOWNS = ["Berlin", "Hamburg", "München", "Köln", "Frankfurt", "Stuttgart", "Düsseldorf",
         "Leipzig", "Dortmund", "Essen", "Bremen", "Dresden", "Hannover", "Nürnberg", "Kassel",
         "Würzburg", "Lübeck", "Görlitz", "Passau", "Rostock", "Wien", "Graz", "Zürich", "Bern"]
FIRST = ["Hans", "Peter", "Klaus", "Jürgen", "Uwe", "Günter", "Monika", "Sabine", "Ute",
         "Wolfgang", "Dieter", "Brigitte", "Jörg", "Heike", "Ralf", "Bärbel", "Horst"]
LAST = ["Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner", "Becker",
        "Schulz", "Hoffmann", "Schäfer", "Koch", "Bauer", "Richter", "Klein", "Wolf", "Schröder"]
STREETS = ["Hauptstraße", "Bahnhofstraße", "Gartenweg", "Schulstraße", "Lindenallee",
           "Am Markt", "Bergstraße", "Waldweg", "Kirchplatz", "Rosenstraße"]
THEMES = ["Burgen", "Leuchttürme", "Inseln", "Städte", "Flüsse", "Berge", "Bahnhöfe", "Kirchen",
          "Brücken", "Seen", "Mühlen", "Schlösser", "Landkreise", "Gipfel", "Sternwarten"]
KINDS = ["Diplom", "Award", "Trophy", "Zertifikat"]
CLUBS = ["DARC", "OEVSV", "USKA", "VFDB", "AGCW", "DIG", "RTA", "HSC"]
PREFIXES = ["DL", "DA", "DK", "DJ", "OE", "HB9", "PA", "ON", "F", "G", "I", "SP", "OK", "dl"]
SALUTATIONS = ["Herr", "Frau", "OM", "YL"]

OEM = {"ü": 0x81, "ä": 0x84, "Ä": 0x8E, "ö": 0x94, "Ö": 0x99, "Ü": 0x9A, "ß": 0xE1}


def cp1252(text, length, right=False):
    data = text.encode("cp1252")[:length]
    return data.rjust(length) if right else data.ljust(length)


def oem(text):
    return bytes(OEM.get(c, None) or ord(c.encode("cp1252")) for c in text)


def call_sign(rng):
    prefix = rng.choice(["DL", "DK", "DJ", "DF", "DO", "OE", "HB9"])
    return prefix + str(rng.randint(1, 9)) + "".join(rng.choice("ABCDEFGHKLMNPRSTUVWXYZ")
                                                      for _ in range(rng.randint(2, 3 if len(prefix) < 3 else 2)))


def date(rng, first_year, last_year):
    if rng.random() < 0.1:
        return " " * 8
    return "%04d%02d%02d" % (rng.randint(first_year, last_year), rng.randint(1, 12),
                             rng.randint(1, 28))


def announcement(rng, name, town, club):
    lines = [f"Ausschreibung zum {name}",
             f"Herausgeber: {club}, Diplommanager in {town}.",
             f"Es zählen Verbindungen ab {rng.randint(1970, 2015)} auf allen Bändern.",
             f"Benötigt werden {rng.choice([10, 25, 50, 100])} Punkte; jede Station zählt einmal.",
             "Anträge mit Logbuchauszug an den Diplommanager. Gebühr: "
             f"{rng.choice([5, 8, 10, 12])} Euro oder IRCs."]
    return "\r\n".join(lines[:rng.randint(2, 5)])


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 300
    out = Path(sys.argv[2]) if len(sys.argv) > 2 else Path(__file__).parent
    rng = random.Random(19980305)
    memo = bytearray(512)  # block 0 is the memo file's header
    memo[0:4] = struct.pack("<I", 1)
    rows = []
    used = set()
    for i in range(count):
        theme = rng.choice(THEMES)
        town = rng.choice(TOWNS)
        name = f"{theme}-{rng.choice(KINDS)} {town}"
        club = rng.choice(CLUBS)
        number = rng.randint(1, 99999)
        while number in used:
            number = rng.randint(1, 99999)
        used.add(number)
        dtext = ""
        if rng.random() < 0.8:
            block = len(memo) // 512
            text = oem(announcement(rng, name, town, club)) + b"\x1a\x1a"
            text += bytes(-len(text) % 512)
            memo += text
            memo[0:4] = struct.pack("<I", len(memo) // 512)
            dtext = str(block)
        deleted = rng.random() < 0.03
        row = b"*" if deleted else b" "
        row += cp1252(name, 30) + cp1252(club, 10) + cp1252(f"{theme} {rng.randint(1, 9)}", 20)
        row += date(rng, 1985, 2005).encode() + date(rng, 2006, 2024).encode()
        row += date(rng, 2010, 2024).encode()
        row += cp1252(rng.choice(FIRST), 15) + cp1252(rng.choice(LAST), 20)
        row += cp1252(rng.choice(["D", "A", "CH"]), 4) + cp1252(str(rng.randint(10000, 99999)), 8)
        row += cp1252(town, 30) + cp1252(rng.choice(STREETS), 25)
        row += cp1252(str(rng.randint(1, 120)), 8) + cp1252(call_sign(rng), 6)
        row += cp1252(rng.choice(SALUTATIONS), 5)
        row += cp1252(f"{theme} in und um {town}, {club}", 65)
        row += cp1252(rng.choice(PREFIXES), 4) + cp1252(dtext, 10, right=True)
        row += cp1252(str(number), 5, right=True) + rng.choice([b"J", b"N", b" "])
        row += cp1252(str(rng.randint(0, 99)), 4) + cp1252(str(rng.choice([25, 50, 100])), 4)
        row += cp1252("", 10) + cp1252("" if rng.random() < 0.9 else "QRT", 9)
        assert len(row) == 318, len(row)
        rows.append(row)
    header = bytearray(802)
    header[0] = 0x83
    header[1:4] = bytes([126, 3, 5])
    header[4:8] = struct.pack("<I", len(rows))
    header[8:10] = struct.pack("<H", 802)
    header[10:12] = struct.pack("<H", 318)
    (out / "DIPLOME.DBF").write_bytes(bytes(header) + b"".join(rows) + b"\x1a")
    (out / "DIPLOME.DBT").write_bytes(bytes(memo))


if __name__ == "__main__":
    main()
