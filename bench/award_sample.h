// A published award list of any size for the application benchmark, written as the publisher
// ships it (DIPLOME.DBF, a dBASE III table of 318-byte rows, and DIPLOME.DBT, its memo file of
// 512-byte blocks), together with the user's side: the own-data file QXDIPEIG.DAT (about 2 % of
// the awards: half of them changed imported awards, half awards the list does not have) and the
// own notes of those awards in QXDIPTE.DAT.
//
// The records follow samples/make_sample_list.py: German names, towns, streets and call signs,
// announcement texts of a few hundred bytes with umlauts in the DOS code page. The same count
// always gives the same files.
#pragma once

#include <string>

// What the files hold, so the benchmark can check what the program made of them.
struct SampleCounts {
  int Rows = 0;        // table rows, deleted ones included
  int Live = 0;        // live rows, each with its own award number
  int MemoTexts = 0;   // announcement texts in the memo file
  int OwnChanged = 0;  // own awards that replace an imported award
  int OwnNew = 0;      // own awards with a number the list does not have
  int OwnNotes = 0;    // entries of QXDIPTE.DAT

  // Awards in the award file after a start-up.
  int Awards() const { return Live + OwnNew; }
};

// The table's award-number field has 5 digits, so a list holds at most this many awards.
constexpr int kMostListedAwards = 99999;

// Writes the four files into `dir` for an award file of `awards` awards. False (with a message in
// `error`) when the count cannot be made or a file cannot be written.
bool WriteSampleFiles(const std::string& dir, int awards, SampleCounts& counts, std::string& error);
