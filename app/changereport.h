// What an import changed in the published list: the new import copy walked beside the list kept
// from the last import (app/comparedlist.h), both in award-number order. Texts are compared as the
// import's text file gives them back. The result names new, withdrawn and changed awards (with the
// fields that changed, the announcement text included) and own awards that hide a changed or new
// published award; the report of it is kept in a dated file and shown in the change report window
// (forms/changereportform.h).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "app/comparedlist.h"
#include "app/textlines.h"

// One field that differs: its label and both values (Windows-1252). The texts are only named.
struct FieldChange {
  std::string Label;
  std::string Old;
  std::string New;
  bool IsText = false;
};

struct AwardChange {
  enum Kind { kNew, kWithdrawn, kChanged };
  Kind Type = kNew;
  int32_t DipNr = 0;
  std::string Name;                 // of the new list; of the old one for a withdrawn award
  std::vector<FieldChange> Fields;  // kChanged only
  bool HiddenByOwn = false;  // an own award of this number is shown in place of the published one
};

struct ListChanges {
  // False when there was nothing to compare with (the first import) or the old list could not
  // be saved or read back; the import itself is not affected.
  bool Compared = false;
  // True when there was a list to compare with but the comparison failed (a work file that
  // cannot be written or read): the report is missing, not empty.
  bool Failed = false;
  std::vector<AwardChange> Awards;  // in award-number order
  // The import copy was written as the next published list (under its work name, see
  // KeepPublishedList).
  bool PublishedListWritten = false;
};

// What the user is told when the comparison failed.
std::string ListComparisonFailedText();

// Compares the open import copy with the list saved in `path`, then removes the file. The import
// copy's texts are `importTexts` (the lines just written to the import's text file, which need not
// be read back) or, without them, those of the file.
// Test seam: the import compares through CompareWithListBefore.
ListChanges CompareWithSavedList(const char* path, const TextLines* importTexts = nullptr);

// After the import: compares the new import copy (with `importTexts` as CompareWithSavedList takes
// them; `added`, where given, holds its awards) with the base, removes the work file and writes the
// import copy as the next published list under its work name.
ListChanges CompareWithListBefore(const ComparisonBase& base, const TextLines* importTexts,
                                  const AddedAwards* added = nullptr);

// Puts the next published list in place, once the import's report is kept; a published list that
// cannot be replaced is removed, so that no later import compares with an older list.
void KeepPublishedList(const ListChanges& changes);

// Marks the new and changed awards that an own award of the open award file hides. The award
// file's buffer is left as it was.
void MarkHiddenByOwn(ListChanges& changes);

// The time that heads a report: `local` as "dd.mm.yyyy hh:mm".
// Test seam: the program heads its reports through ReportTimeNow and KeepChangeReport.
std::string ReportTimeText(const std::tm& local);
// The same for the current local time.
std::string ReportTimeNow();

// The report's summary line (UTF-8): "neu: 29, zurückgezogen: 0, geändert: 0, davon mit eigenem
// Diplom gleicher Nummer: 0"; the report file and the dialog show the same line.
std::string ChangeSummaryText(const ListChanges& changes);

// The report as lines of UTF-8 text (empty when nothing changed); `when` heads it.
std::string ChangeReportText(const ListChanges& changes, const std::string& when);

// The dated report file of a day: Listenaenderungen-YYYY-MM-DD.txt (UTF-8).
std::string ChangeReportFileName(int year, int month, int day);

// Appends the report of an import to the day's report file in the program directory when
// something changed, and names the file in `fileName`. False when the file cannot be written.
bool KeepChangeReport(const ListChanges& changes, std::string* fileName);
