// Import of the published award list: the dBASE table DIPLOME.DBF with its memo file DIPLOME.DBT
// (or the text file DIPLOMETXT.DAT in place of the memo file) become the import copy QXDIPDT and
// the text file QXDIPT.DAT; the award file is then rebuilt with the user's own awards kept.
#pragma once

#include <string>

#include "app/changereport.h"
#include "app/diplomrec.h"
#include "app/importswap.h"

inline constexpr const char* kTableFile = "DIPLOME.DBF";
inline constexpr const char* kMemoFile = "DIPLOME.DBT";
inline constexpr const char* kTableHeaderFile = "DIPLOMHEADER.DAT";
inline constexpr const char* kListTextFile = "DIPLOMETXT.DAT";

// What an import did.
struct ImportSummary {
  bool OwnAwardsSaved = false;  // false: the own awards could not be written; nothing was changed
  bool TableRead = false;       // false: the table could not be read; nothing was changed
  bool TableCut = false;        // the table holds fewer rows than its header states (not read)
  long RowsInHeader = 0;        // the row count of the table's header
  bool ListTextUnreadable = false;  // DIPLOMETXT.DAT exists but cannot be read (nothing changed)
  int Rows = 0;     // rows read, deleted ones included (of a cut table: those it has)
  int Added = 0;    // awards added to the import copy
  int Refused = 0;  // live rows not added (award number twice, or not a number)
  int Texts = 0;    // text entries written to QXDIPT.DAT
  // The new import copy and QXDIPT.DAT could not be put in place: the old list and its texts
  // stay (Swap kPending: the next start puts the new ones in place).
  bool TextsUnsaved = false;
  SwapState Swap = SwapState::kNone;  // how the import's swap ended
  ListChanges Changes;                // what changed against the import copy that was replaced
  std::string ChangeReportFile;       // the report file the changes were added to (empty: none)
};

// Fills an award record from one 318-byte table row (its deletion flag first). False when the
// row's award number is not a whole number.
bool AwardFromTableRow(const char* row, const WritableRec& rec);

// Reads the table and memo file into a new import copy and QXDIPT.DAT, built under work names and
// put in place together (app/importswap.h); the import copy must be closed. The whole table is
// read first, so a table that cannot be read, or that holds fewer rows than its header states,
// changes nothing.
ImportSummary ReadAwardList();

// The import as the user starts it: with `ask` the user confirms first. Writes the own awards to
// QXDIPEIG.DAT (the rebuild reads them from there, and some may have been entered or changed since
// the start), settles what an interrupted import left, reads the list and rebuilds the award file.
// When the own awards cannot be written the user is told and nothing is changed. False when the
// user said no.
bool ImportList(bool ask, ImportSummary* summary = nullptr);
