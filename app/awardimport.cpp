#include "app/awardimport.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/awardfiles.h"
#include "app/changereport.h"
#include "app/comparedlist.h"
#include "app/dbaseimport.h"
#include "app/importswap.h"
#include "app/owndata.h"
#include "app/textfiles.h"
#include "base/textparse.h"
#include "base/userio.h"
#include "engine/dateconv.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"

namespace {

// A field of a table row: position after the deletion flag, and length.
struct TableField {
  int Pos;
  int Len;
};

struct TrimmedField {
  TableField From;
  StrField To;
};

constexpr TrimmedField kTrimmed[] = {
    {{0, 30}, diplom::DName},
    {{30, 10}, diplom::DAusgeber},
    {{40, 20}, diplom::DAusschreibung},
    {{84, 15}, diplom::MVorname},
    {{99, 20}, diplom::MNachname},
    {{119, 4}, diplom::MLandKZ},
    {{123, 8}, diplom::MPLZ},
    {{131, 30}, diplom::MOrt},
    {{161, 25}, diplom::MStrasse},
    {{186, 8}, diplom::MHausnr},
    {{194, 6}, diplom::MCall},
    {{200, 5}, diplom::MAnrede},
    {{205, 65}, diplom::Kurztext},
    {{270, 4}, diplom::DPrefix},
    {{308, 9}, diplom::QRT},
};
constexpr TrimmedField kUnchanged[] = {
    {{274, 10}, diplom::DText},
    {{290, 4}, diplom::Punkte},
    {{294, 4}, diplom::Punktziel},
    {{298, 10}, diplom::EText},
};
constexpr TableField kDipNr{284, 5};
constexpr TableField kWorked{289, 1};
constexpr TableField kDates[] = {{60, 8}, {68, 8}, {76, 8}};
constexpr int kDateFields[] = {diplom::Eindatum, diplom::Editdatum, diplom::AktDatum};

std::string_view FieldOf(const char* row, TableField f) {
  return {row + 1 + f.Pos, size_t(f.Len)};
}

// The table as far as it can be read: its header bytes and its rows.
struct Table {
  std::string Header;  // the first 802 bytes (fewer when the file is shorter)
  long RecordCount = 0;
  long HeaderLength = 0;
  std::vector<std::string> Rows;
  bool Cut = false;  // fewer rows than the header states
};

constexpr long kMinTableHeaderLen = 32;

bool ReadTable(FILE* f, Table& t) {
  char head[kTableHeaderCopyLen];
  const size_t got = std::fread(head, 1, sizeof head, f);
  if (got < 12) return false;  // not even the counts
  t.Header.assign(head, got);
  const auto* u = reinterpret_cast<const unsigned char*>(head);
  t.RecordCount = static_cast<long>(u[4] | (u[5] << 8) | (u[6] << 16) | (uint32_t(u[7]) << 24));
  t.HeaderLength = u[8] | (u[9] << 8);
  // A header shorter than the fixed part of any dBASE header, or one that ends beyond the file,
  // cannot belong to a readable table: its "rows" would be header bytes or nothing at all, and
  // the import would replace the import copy with them.
  if (t.HeaderLength < kMinTableHeaderLen || std::fseek(f, 0, SEEK_END) != 0) return false;
  const long size = std::ftell(f);
  if (size < t.HeaderLength || std::fseek(f, t.HeaderLength, SEEK_SET) != 0) return false;
  char row[kTableRecordLen];
  while (std::fread(row, 1, sizeof row, f) == sizeof row) t.Rows.emplace_back(row, sizeof row);
  if (std::ferror(f)) return false;
  // A table that holds fewer rows than its header states was cut short (a partial download):
  // importing it would replace the import copy and the texts with a part of the list.
  t.Cut = static_cast<long>(t.Rows.size()) < t.RecordCount;
  return !t.Cut;
}

bool WriteTableHeader(const std::string& header) {
  FILE* f = std::fopen(kTableHeaderFile, "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
  return std::fclose(f) == 0 && ok;
}

// The memo text of a reference field as an entry line of QXDIPT.DAT.
void ImportMemoText(MemoFile& memo, std::string_view reference, TextLines& texts) {
  // The reference is read as the text files read it, so that the text can be found again.
  const long block = TextNumber(reference);
  if (block == 0) return;
  std::string text;
  if (!memo.Read(block, text)) return;
  char number[16];
  std::snprintf(number, sizeof number, "%08ld", block);
  texts.push_back(number + text);
}

// Adds the live rows to the (empty) import copy, all together, gathered in `block` (which the
// comparison reads afterwards), and collects their memo texts; `refused` tells how many of the
// block the import copy refused. False when the import copy failed on the way.
bool AddRows(const Table& t, FILE* memoFile, bool listTextFile, ImportSummary& s, TextLines& texts,
             AwardBlock& block, int32_t& refused) {
  MemoFile memo(memoFile);
  User().ProgressShow("", 0, static_cast<int>(t.RecordCount));
  User().ProcessMessages();
  block.Reserve(static_cast<int32_t>(t.Rows.size()));
  for (const std::string& row : t.Rows) {
    if (row[0] == ' ') {
      AwardRecord award;
      if (AwardFromTableRow(row.data(), award)) {
        block.Append(award);
      } else {
        ++s.Refused;
      }
      if (memoFile != nullptr && !listTextFile) {
        ImportMemoText(memo, FieldOf(row.data(), {274, 10}), texts);
        ImportMemoText(memo, FieldOf(row.data(), {298, 10}), texts);
      }
    }
    User().ProgressPosition(++s.Rows);
  }
  refused = 0;  // award numbers the list has twice
  const bool added = Awards().AddAllImported(block, refused);
  s.Added += block.Count() - refused;
  s.Refused += refused;
  return added;
}

// Tells the user why an import left the list as it was (or left it for the next start).
void TellOutcome(const ImportSummary& s) {
  if (s.ListTextUnreadable) {
    User().ShowInfo("Die Datei " + std::string(kListTextFile) +
                    " kann nicht gelesen werden. Es wurde nichts ge\xE4ndert.");
  }
  if (s.TableCut) {
    User().ShowInfo("Die Datei " + std::string(kTableFile) +
                    " ist unvollst\xE4ndig: sie enth\xE4lt " + std::to_string(s.Rows) + " der " +
                    std::to_string(s.RowsInHeader) +
                    " Datens\xE4tze, die ihr Kopf angibt. Es wurde nichts ge\xE4ndert.");
  }
  // The list read could not be put in place: the user must know that the old one is shown.
  if (s.TextsUnsaved) {
    User().ShowInfo("Die eingelesene Liste konnte nicht gespeichert werden (" +
                    std::string(kImportFileName) + ", " + kImportTextFile + ")." +
                    (s.Swap == SwapState::kPending ? " Sie wird beim n\xE4"
                                                     "chsten Programmstart \xFC"
                                                     "bernommen."
                                                   : " Es wurde nichts ge\xE4ndert."));
  }
}

}  // namespace

bool AwardFromTableRow(const char* row, const WritableRec& rec) {
  for (const TrimmedField& t : kTrimmed) rec.Set(t.To, TrimBlanks(FieldOf(row, t.From)));
  for (const TrimmedField& t : kUnchanged) rec.Set(t.To, FieldOf(row, t.From));
  for (int i = 0; i < 3; ++i) {
    rec.SetInt(kDateFields[i], ParseDatePicture("YYYYMMDD", FieldOf(row, kDates[i])));
  }
  rec.SetChar(diplom::Worked, FieldOf(row, kWorked)[0]);
  long number = 0;
  const bool ok = ParseWholeNumber(FieldOf(row, kDipNr), number);
  rec.SetInt(diplom::DipNr, static_cast<int32_t>(number));
  return ok;
}

ImportSummary ReadAwardList() {
  ImportSummary s;
  FILE* table = std::fopen(kTableFile, "rb");
  if (table == nullptr) return s;
  Table t;
  const bool read = ReadTable(table, t);
  std::fclose(table);
  s.TableCut = t.Cut;
  s.RowsInHeader = t.RecordCount;
  s.Rows = static_cast<int>(t.Rows.size());
  if (!read) return s;
  // The list's text file replaces the memo texts: one that exists but cannot be read must not
  // leave the imported texts empty, so it is read before anything is changed.
  const bool listTextFile = access(kListTextFile, F_OK) == 0;
  TextLines listTexts;
  s.ListTextUnreadable = listTextFile && !LoadLines(kListTextFile, listTexts);
  if (s.ListTextUnreadable || !WriteTableHeader(t.Header)) return s;
  s.Rows = 0;
  s.TableRead = true;

  // The list published before is kept aside for the comparison; failing that only loses the
  // report. The import copy is still the old one: the new one is built under its work name.
  ComparisonBase base;
  if (Awards().OpenImportFile()) {
    base = KeepComparisonBase();
    Awards().CloseImportFile();
  }
  if (!Awards().OpenImportWorkFile()) {
    if (base.IsWorkFile()) std::remove(kListCompareFile);
    s.TextsUnsaved = true;
    return s;
  }
  Awards().ImportFile()->EraseFiles();
  FILE* memo = std::fopen(kMemoFile, "rb");
  TextLines texts;
  AwardBlock block;
  int32_t refused = 0;
  const bool added = AddRows(t, memo, listTextFile, s, texts, block, refused);
  if (memo != nullptr) std::fclose(memo);
  if (listTextFile) texts.swap(listTexts);
  // The comparison takes the awards from the block, not from the import copy read back.
  const AddedAwards addedAwards{block.Data(), block.Count(), refused};
  ListChanges changes = CompareWithListBefore(base, &texts, added ? &addedAwards : nullptr);
  block = AwardBlock();
  // The new copy and texts replace the old ones together, or not at all (app/importswap.h).
  const bool closed = Awards().CloseImportWorkFile();
  s.TextsUnsaved =
      !added || !closed || !SaveLines(kImportTextWorkFile, texts) || !CommitImportSwap(&s.Swap);
  if (!s.TextsUnsaved) {
    s.Texts = static_cast<int>(texts.size());
    s.Changes = std::move(changes);
  } else {
    // The list was not taken over: it is not the published list to compare with next time.
    std::remove(kPublishedListWorkFile);
    if (s.Swap != SwapState::kPending) {
      SettleImportSwap();  // the work files go: the old list stays as it was
      s.Added = s.Refused = 0;
    }
  }
  texts = TextLines();
  User().ProgressHide();
  return s;
}

bool ImportList(bool ask, ImportSummary* summary) {
  if (ask && !User().AskYesNo("Stellen Sie sicher, dass sich die aktuellen Dateien DIPLOME.DBF und "
                              "DIPLOME.DBT im aktuellen Programmverzeichnis befinden. Daten neu "
                              "einlesen?")) {
    return false;
  }
  ImportSummary s;
  if (Awards().DiplomFile() != nullptr && !Awards().ExportOwnData()) {
    User().ShowInfo(OwnDataNotSavedText() + " Die Datenbank wurde nicht eingelesen.");
    if (summary != nullptr) *summary = s;
    return true;
  }
  // What an import killed before left is settled first: its work files are this import's too.
  std::string told;
  if (SettleImportSwap(&told) == SwapState::kPending) {
    User().ShowInfo(told + " Die Datenbank wurde nicht eingelesen.");
    s.Swap = SwapState::kPending;
  } else {
    s = ReadAwardList();
  }
  s.OwnAwardsSaved = true;
  TellOutcome(s);
  // A swap left half done is finished at the next start; until then the award file stays as it is.
  if (!(s.Swap == SwapState::kPending && (s.TextsUnsaved || !s.TableRead))) {
    Awards().RebuildDiplomFile();
  }
  MarkHiddenByOwn(s.Changes);
  if (s.Changes.Failed) User().ShowInfo(ListComparisonFailedText());
  KeepChangeReport(s.Changes, &s.ChangeReportFile);
  KeepPublishedList(s.Changes);
  if (summary != nullptr) *summary = s;
  return true;
}
