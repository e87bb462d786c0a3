/*
 * Finds what an import changed by walking the new import copy beside the earlier list in
 * award-number order, and turns the result into a report. CompareWithListBefore writes every award
 * of the import copy to the published list's work file during that walk. KeepPublishedList renames
 * the work file into place and is meant to run once the report is kept. MarkHiddenByOwn marks the
 * changes that an own award shadows. The report is put together from Windows-1252 pieces,
 * converted to UTF-8, and appended to a dated file.
 */
#include "app/changereport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "app/awardfiles.h"
#include "app/datetext.h"
#include "app/diplomrec.h"
#include "app/ownaward.h"
#include "base/cp1252.h"
#include "engine/dateconv.h"
#include "engine/opframe.h"

namespace {

// Dates are compared as the day text they show, so two raw values that show the same day are no
// change. The texts are only fingerprints, so a changed text is reported by its name alone.
std::vector<FieldChange> Differences(ListAward& old, ListAward& now) {
  std::vector<FieldChange> out;
  const DiplomRec a = old.Rec();
  const DiplomRec b = now.Rec();
  for (const StrCompared& c : kComparedStrings) {
    if (a.Get(c.Field) != b.Get(c.Field)) out.push_back({c.Label, a.Get(c.Field), b.Get(c.Field)});
  }
  for (const DateCompared& c : kComparedDates) {
    const std::string x = DayText(ShownDate(a.GetInt(c.Offset)));
    const std::string y = DayText(ShownDate(b.GetInt(c.Offset)));
    if (x != y) out.push_back({c.Label, x, y});
  }
  if (a.GetChar(diplom::Worked) != b.GetChar(diplom::Worked)) {
    out.push_back({"gearbeitet", std::string(1, a.GetChar(diplom::Worked)),
                   std::string(1, b.GetChar(diplom::Worked))});
  }
  if (old.Text != now.Text) out.push_back({"Ausschreibung", "", "", true});
  if (old.Note != now.Note) out.push_back({"eigene Notiz", "", "", true});
  return out;
}

AwardChange Change(AwardChange::Kind kind, ListAward& award) {
  AwardChange c;
  c.Type = kind;
  c.DipNr = award.Rec().GetInt(diplom::DipNr);
  c.Name = award.Rec().Get(diplom::DName);
  return c;
}

// The walk beside the saved list; every award of the import copy also goes to `next`.
void Merge(SavedList& old, const ImportedList& list, std::vector<AwardChange>& out,
           ListWriter& next) {
  constexpr size_t kAhead = 8;
  ListAward now;
  size_t i = 0;
  bool haveOld = old.Next();
  // A two-way merge by number: new 1, 3 against old 2, 3 gives new 1, then withdrawn 2, then 3 on
  // both sides, where the packed bytes decide. A side that has run out takes part only through its
  // have-flag, so its placeholder number 0 is never compared.
  while (i < list.Count() || haveOld) {
    const bool haveNew = i < list.Count();
    // The awards lie in slot order: those a few steps ahead are asked for now, so that their
    // cache misses overlap with this one's.
    if (i + kAhead < list.Count()) {
      const uint8_t* ahead = list.Packed(i + kAhead);
      for (size_t k = 0; k < list.Length(i + kAhead); k += 64) __builtin_prefetch(ahead + k);
    }
    const int32_t newNr = haveNew ? list.Number(i) : 0;
    const int32_t oldNr = haveOld ? old.Number() : 0;
    const bool takeNew = haveNew && (!haveOld || newNr <= oldNr);
    const bool takeOld = haveOld && (!haveNew || oldNr <= newNr);
    if (takeNew && !takeOld) {
      list.Get(i, now);
      out.push_back(Change(AwardChange::kNew, now));
    } else if (takeOld && !takeNew) {
      out.push_back(Change(AwardChange::kWithdrawn, old.Award()));
    } else if (!old.Same(list.Packed(i), list.Length(i))) {
      list.Get(i, now);
      std::vector<FieldChange> fields = Differences(old.Award(), now);
      if (!fields.empty()) {
        out.push_back(Change(AwardChange::kChanged, now));
        out.back().Fields = std::move(fields);
      }
    }
    // Every new award is handed on whether or not it changed, so `next` receives the whole import
    // copy in number order.
    if (takeNew) {
      next.Put(list.Packed(i), list.Length(i));
      ++i;
    }
    if (takeOld) haveOld = old.Next();
  }
}

// Compares the open import copy with the list saved in `path` (nullptr: none, the first import),
// handing every award of the import copy to `next`; `walked` tells that it was walked to its end.
ListChanges CompareWith(const char* path, const TextLines* importTexts, const AddedAwards* added,
                        ListWriter& next, bool& walked) {
  ListChanges changes;
  walked = false;
  if (Awards().ImportFile() != nullptr) {
    ImportedList list;
    walked = ReadImportedList(importTexts, added, list);
    SavedList old(path);
    if (walked) Merge(old, list, changes.Awards, next);
    // A base counts as compared only when the import copy was walked to its end and the old list
    // was read without failure. A partial list of changes is then cleared, so the caller never
    // gets half a report.
    changes.Compared = path != nullptr && walked && !old.Failed();
  }
  changes.Failed = path != nullptr && !changes.Compared;
  if (!changes.Compared) changes.Awards.clear();
  return changes;
}

// Syncs the program folder's entries (a file system that cannot sync a folder offers nothing more).
void SyncProgramFolder() {
  // The directory itself is synced so that a rename made in it is kept. A failing open or sync is
  // ignored.
  const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

const char* KindText(AwardChange::Kind kind) {
  switch (kind) {
    case AwardChange::kNew:
      return "neu";
    case AwardChange::kWithdrawn:
      // The literal is split because a hex escape would otherwise swallow the following "c" as one
      // more hex digit.
      return "zur\xFC"
             "ckgezogen";
    case AwardChange::kChanged:
      break;
  }
  return "ge\xE4ndert";
}

}  // namespace

ListChanges CompareWithSavedList(const char* path, const TextLines* importTexts) {
  ListWriter nowhere(nullptr);
  bool walked = false;
  ListChanges changes = CompareWith(path, importTexts, nullptr, nowhere, walked);
  std::remove(path);
  return changes;
}

ListChanges CompareWithListBefore(const ComparisonBase& base, const TextLines* importTexts,
                                  const AddedAwards* added) {
  // The walk writes the next list under its work name. Close keeps it only when the walk reached
  // the end, and syncs it so that it is on disk before KeepPublishedList renames it.
  ListWriter next(kPublishedListWorkFile);
  bool walked = false;
  ListChanges changes = CompareWith(base.Path, importTexts, added, next, walked);
  // A base that could not be saved also counts as a failed comparison.
  changes.Failed = changes.Failed || base.Failed;
  changes.PublishedListWritten = next.Close(walked, true);
  // The published list no longer tells what the import copy came from: without a new one the next
  // import compares with the import copy.
  if (!changes.PublishedListWritten) unlink(kPublishedListFile);
  // Only the comparison work file is removed here; a base that is the published list itself stays.
  if (base.IsWorkFile()) unlink(kListCompareFile);
  return changes;
}

void KeepPublishedList(const ListChanges& changes) {
  if (!changes.PublishedListWritten) return;
  if (std::rename(kPublishedListWorkFile, kPublishedListFile) != 0) {
    unlink(kPublishedListFile);
    unlink(kPublishedListWorkFile);
    return;
  }
  SyncProgramFolder();
}

void MarkHiddenByOwn(ListChanges& changes) {
  if (Awards().DiplomFile() == nullptr) return;
  // IFDResult is restored after the look-ups, so the caller sees the value it had before.
  const auto result = IFDResult;
  for (AwardChange& c : changes.Awards) {
    if (c.Type == AwardChange::kWithdrawn) continue;  // no published award left to hide
    AwardRecord award;
    c.HiddenByOwn = Awards().FindAward(c.DipNr, award) && IsOwnAward(award);
  }
  IFDResult = result;
}

std::string ChangeSummaryText(const ListChanges& changes) {
  // The counts are indexed by Kind, whose three values are 0 to 2.
  int counts[3] = {};
  int hidden = 0;
  for (const AwardChange& c : changes.Awards) {
    ++counts[c.Type];
    hidden += c.HiddenByOwn ? 1 : 0;
  }
  return AnsiToUtf8("neu: " + std::to_string(counts[AwardChange::kNew]) + ", zur\xFC" +
                    "ckgezogen: " + std::to_string(counts[AwardChange::kWithdrawn]) +
                    ", ge\xE4ndert: " + std::to_string(counts[AwardChange::kChanged]) +
                    ", davon mit eigenem Diplom gleicher Nummer: " + std::to_string(hidden));
}

std::string ChangeReportText(const ListChanges& changes, const std::string& when) {
  if (changes.Awards.empty()) return "";
  // The heading text is converted from Windows-1252. `when` and the summary are already UTF-8 and
  // are appended unconverted, so they are not converted twice.
  std::string r = AnsiToUtf8("\xC4nderungen der Diplomliste beim Einlesen am ") + when + "\n";
  r += ChangeSummaryText(changes) + "\n";
  for (const AwardChange& c : changes.Awards) {
    std::string line =
        std::string(KindText(c.Type)) + " " + std::to_string(c.DipNr) + ": " + c.Name;
    if (c.HiddenByOwn) line += "  [eigenes Diplom gleicher Nummer wird angezeigt]";
    r += AnsiToUtf8(line) + "\n";
    for (const FieldChange& f : c.Fields) {
      const std::string detail =
          f.IsText ? " (Text ge\xE4ndert)" : ": \"" + f.Old + "\" -> \"" + f.New + "\"";
      r += AnsiToUtf8("    " + f.Label + detail) + "\n";
    }
  }
  return r;
}

std::string ListComparisonFailedText() {
  return "Die Liste konnte nicht mit der zuvor eingelesenen verglichen werden; ihre \xC4nderungen "
         "werden diesmal nicht gemeldet.";
}

std::string ReportTimeText(const std::tm& local) {
  // tm_mon counts from 0 and tm_year from 1900. A local time of 14:05 gives 14·3600 + 5·60 = 50700
  // seconds; the seconds of the clock are dropped.
  const int32_t day = DayNumberOf(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
  const int32_t seconds = local.tm_hour * 3600 + local.tm_min * 60;
  return DayText(day) + " " + std::string(FormatTimePicture("hh:mm", seconds).View());
}

std::string ReportTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return ReportTimeText(local);
}

std::string ChangeReportFileName(int year, int month, int day) {
  char name[64];
  std::snprintf(name, sizeof name, "Listenaenderungen-%04d-%02d-%02d.txt", year, month, day);
  return name;
}

bool KeepChangeReport(const ListChanges& changes, std::string* fileName) {
  // When nothing changed the call succeeds and no file is made.
  if (changes.Awards.empty()) return true;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The file name and the report's heading come from the same local time, so a report always lands
  // in the file of the day it names.
  const std::string name =
      ChangeReportFileName(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  const std::string text = ChangeReportText(changes, ReportTimeText(local)) + "\n";
  // The file is appended to, so every import of one day goes into one file; each report ends with
  // an empty line.
  FILE* f = std::fopen(name.c_str(), "ab");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose is checked as well, because buffered data can fail to be written only when the file is
  // closed. `fileName` is set only on success.
  if (std::fclose(f) != 0 || !ok) return false;
  if (fileName != nullptr) *fileName = name;
  return true;
}
