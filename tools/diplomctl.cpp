// diplomctl: the award database from the command line. Every run starts up and shuts down exactly
// as the windowed program does, in the program directory (the current one, or --dir DIR).
//
//   diplomctl [--dir DIR] import                  import DIPLOME.DBF / DIPLOME.DBT; prints what
//                                                 changed against the list imported before
//   diplomctl [--dir DIR] list [ORDER]            the list's rows in an order (default Name)
//   diplomctl [--dir DIR] search [--fields] [--text] [--note] [--similar] TERM
//   diplomctl [--dir DIR] show NR                 one award with its texts
//   diplomctl [--dir DIR] sheet NR [--pdf FILE]   the award's application sheet, HTML on stdout
//                                                 or a PDF file
//   diplomctl [--dir DIR] export [--format csv|json] [ORDER]
//                                                 every award with its texts, CSV or JSON
//   diplomctl [--dir DIR] log import FILE         adds the QSOs of a log file (.adi, .adx) and
//                                                 merges those in the log already
//   diplomctl [--dir DIR] log export FILE         the whole log as a log file (.adx: XML)
//   diplomctl [--dir DIR] log list [--json]       every QSO of the log with its confirmations
//   diplomctl [--dir DIR] log count               the number of QSOs in the log
//   diplomctl [--dir DIR] rule NR [--prefix P] [--band B] [--mode M] [--from DATE] [--to DATE]
//             [--once] [--count UNIT] [--per-band] [--per-mode] [--dxcc N,..] [--confirmed Q]
//                                                 sets (or shows) an award's counting rule
//   diplomctl [--dir DIR] rule --export FILE [NR..] | --import FILE
//                                                 exchanges counting rules with other users
//   diplomctl [--dir DIR] progress NR [--json|--explain] | --all [--json|--csv]
//                                                 what counts toward an award (and why), or
//                                                 every award sorted by how close it is
//   diplomctl [--dir DIR] useful CALL [--band B] [--mode M]
//                                                 every award a contact with the station would
//                                                 count for, and whether it gives a new unit
//   diplomctl [--dir DIR] station [--call C] [--name N] [--address A] [--dok D] [--locator L]
//                                                 sets (or shows) the user's station data, the
//                                                 applicant of every sheet
//
// Command-line text and output are UTF-8; the files stay Windows-1252. A file named on the command
// line (log import, log export, sheet --pdf) is taken from the shell's current folder, also with
// --dir.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/awardexport.h"
#include "app/awardfiles.h"
#include "app/awardimport.h"
#include "app/awardlist.h"
#include "app/awardsearch.h"
#include "app/awardsheet.h"
#include "app/datetext.h"
#include "app/ownaward.h"
#include "app/startup.h"
#include "app/stationdata.h"
#include "app/textfiles.h"
#include "app/textlines.h"
#include "base/convert.h"
#include "base/cp1252.h"
#include "base/userio.h"
#include "engine/dateconv.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"
#include "userlog/adifwrite.h"
#include "userlog/counting.h"
#include "userlog/countingrules.h"
#include "userlog/countryfile.h"
#include "userlog/logimport.h"
#include "userlog/logloader.h"
#include "userlog/qsofile.h"
#include "userlog/qsoplace.h"
#include "userlog/rulesharing.h"
#include "userlog/sheetrows.h"
#include "userlog/standings.h"
#include "userlog/usefulcall.h"
#ifdef DIPLOMCTL_PDF
#include "tools/sheetpdf.h"
#endif

namespace {

// The shell's current folder when the program started, before --dir changed it.
std::string gShellFolder;

// A file name of the command line as the shell means it: a relative one from the shell's folder.
std::string FromShell(const std::string& path) {
  if (path.empty() || path[0] == '/' || gShellFolder.empty()) return path;
  return gShellFolder + "/" + path;
}

// The terminal as the program's user: progress and messages on stderr, questions on stdin.
class TerminalUser : public UserIO {
 public:
  bool AskYesNo(const std::string& text) override {
    std::fprintf(stderr, "%s [j/n] ", AnsiToUtf8(text).c_str());
    if (!isatty(STDIN_FILENO)) {
      std::fprintf(stderr, "n\n");
      return false;
    }
    char answer[16] = {};
    return std::fgets(answer, sizeof answer, stdin) != nullptr &&
           (answer[0] == 'j' || answer[0] == 'J' || answer[0] == 'y' || answer[0] == 'Y');
  }
  void ShowInfo(const std::string& text) override {
    std::string shown = AnsiToUtf8(text);
    for (char& c : shown) c = c == '\r' ? '\n' : c;
    std::fprintf(stderr, "%s\n", shown.c_str());
  }
  void ProgressShow(const std::string& caption, int, int max) override {
    max_ = max;
    if (!caption.empty()) std::fprintf(stderr, "%s\n", AnsiToUtf8(caption).c_str());
  }
  void ProgressPosition(int position) override {
    if (max_ > 0 && position % 500 == 0) std::fprintf(stderr, "%d / %d\n", position, max_);
  }
  void ProgressHide() override {}
  void ProcessMessages() override {}

 private:
  int max_ = 0;
};

void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: diplomctl [--dir DIR] import\n"
               "       diplomctl [--dir DIR] list [Ausgeber|Ausschreibung|Editdatum|Diplomnummer|"
               "Name|Prefix]\n"
               "       diplomctl [--dir DIR] search [--fields] [--text] [--note] [--similar] "
               "TERM\n"
               "       diplomctl [--dir DIR] show NR\n"
               "       diplomctl [--dir DIR] sheet NR [--pdf FILE]\n"
               "       diplomctl [--dir DIR] export [--format csv|json] [ORDER]\n"
               "       diplomctl [--dir DIR] log import FILE\n"
               "       diplomctl [--dir DIR] log export FILE\n"
               "       diplomctl [--dir DIR] log list [--json]\n"
               "       diplomctl [--dir DIR] log count\n"
               "       diplomctl [--dir DIR] rule NR [--prefix P,..|=CALL,..] [--band B,..] "
               "[--mode M,..|PHONE|CW|DATA] [--from DATE] [--to DATE] [--once|--no-once] "
               "[--count qso|call|dxcc|cont|cqz|ituz|FIELD[:N]] [--per-band|--no-per-band] "
               "[--per-mode|--no-per-mode] [--dxcc N,..|-] [--confirmed any|card,lotw,eqsl,dcl|-]\n"
               "       diplomctl [--dir DIR] rule --export FILE [NR..]\n"
               "       diplomctl [--dir DIR] rule --import FILE\n"
               "       diplomctl [--dir DIR] progress NR [--json|--explain]\n"
               "       diplomctl [--dir DIR] progress --all [--json|--csv]\n"
               "       diplomctl [--dir DIR] mark NR --submitted|--blocked|--clear CALL DATE TIME\n"
               "       diplomctl [--dir DIR] useful CALL [--band B] [--mode M]\n"
               "       diplomctl [--dir DIR] station [--call C] [--name N] [--address A] "
               "[--dok D] [--locator L]\n"
               "       diplomctl --help | --version\n");
}

// Writes to standard output and makes sure that it got there: false (with a message) when the
// write or the flush fails, as on a full disk.
bool PutOut(const std::string& text) {
  const bool ok =
      std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  if (!ok) std::fprintf(stderr, "diplomctl: the output could not be written\n");
  return ok;
}

int Usage() {
  PrintUsage(stderr);
  return 2;
}

// What changed against the list imported before, on stdout; where the report was kept, on stderr.
// False when the comparison failed.
bool PrintChanges(const ImportSummary& s) {
  if (s.Changes.Failed) {
    std::fprintf(stderr,
                 "diplomctl: the list could not be compared with the one imported before; what "
                 "changed is not reported\n");
    return false;
  }
  if (!s.Changes.Compared) {
    std::fprintf(stderr, "no earlier list to compare with\n");
    return true;
  }
  std::fputs(ChangeReportText(s.Changes, ReportTimeNow()).c_str(), stdout);
  if (s.Changes.Awards.empty()) {
    std::fprintf(stderr, "the list has not changed\n");
  } else if (s.ChangeReportFile.empty()) {
    std::fprintf(stderr, "diplomctl: the change report could not be kept in a file\n");
  } else {
    std::fprintf(stderr, "change report kept in %s\n", s.ChangeReportFile.c_str());
  }
  return true;
}

int Import() {
  ImportSummary s;
  ImportList(false, &s);
  if (!s.OwnAwardsSaved) {
    std::fprintf(stderr,
                 "diplomctl: the own awards cannot be written to QXDIPEIG.DAT; nothing was "
                 "changed\n");
    return 1;
  }
  if (s.ListTextUnreadable) {
    std::fprintf(stderr, "diplomctl: %s cannot be read; nothing was changed\n", kListTextFile);
    return 1;
  }
  if (s.TableCut) {
    std::fprintf(
        stderr,
        "diplomctl: %s holds %d of the %ld rows its header states (cut short); nothing was "
        "changed\n",
        kTableFile, s.Rows, s.RowsInHeader);
    return 1;
  }
  if (!s.TableRead) {
    std::fprintf(stderr, "diplomctl: %s cannot be read; nothing was changed\n", kTableFile);
    return 1;
  }
  if (s.TextsUnsaved) {
    if (s.Swap == SwapState::kPending) {
      std::fprintf(stderr,
                   "diplomctl: the new list is written but not yet in place; the next "
                   "start puts it in place\n");
    } else {
      std::fprintf(stderr,
                   "diplomctl: the new list cannot be written (%s, %s); nothing was "
                   "changed\n",
                   kImportFileName, kImportTextFile);
    }
    return 1;
  }
  std::fprintf(stderr, "%d rows read, %d awards imported, %d refused, %d texts\n", s.Rows, s.Added,
               s.Refused, s.Texts);
  return PrintChanges(s) ? 0 : 1;
}

int List(uint16_t key) {
  const bool whole = Awards().ForEachAward(key, [](const AwardRecord& rec) {
    std::printf("%s\n", AnsiToUtf8(AwardRowText(rec)).c_str());
    return true;
  });
  if (whole) return 0;
  std::fprintf(stderr, "diplomctl: the award file cannot be read to its end\n");
  return 1;
}

int Search(const SearchOptions& options, const std::string& term) {
  SearchResults results;
  SearchAwards(Utf8ToAnsi(term), options, results, nullptr);
  for (const std::string& line : GridOrder(results)) std::printf("%s\n", AnsiToUtf8(line).c_str());
  return 0;
}

// False (with a message) when the text file cannot be read.
bool PrintText(const char* title, std::string_view reference) {
  std::string text;
  const char* unreadable = nullptr;
  if (ReadText(reference, text, &unreadable) == kTextUnreadable) {
    std::fprintf(stderr, "diplomctl: %s cannot be read\n", unreadable);
    return false;
  }
  std::string shown = AnsiToUtf8(text);
  std::string out;
  for (const char c : shown) {
    if (c != '\r') out += c;
  }
  std::printf("%s:\n%s\n", title, out.c_str());
  return true;
}

int Show(int32_t number) {
  AwardRecord r;
  if (!Awards().FindAward(number, r)) {
    std::fprintf(stderr, "diplomctl: no award with number %d\n", number);
    return 1;
  }
  const auto date = [](int32_t d) { return DayText(ShownDate(d)); };
  const struct {
    const char* Label;
    std::string Value;
  } fields[] = {
      {"Diplomnummer", std::to_string(r.GetInt(diplom::DipNr))},
      {"Name", r.Get(diplom::DName)},
      {"Ausgeber", r.Get(diplom::DAusgeber)},
      {"Originalausschreibung", r.Get(diplom::DAusschreibung)},
      {"Prefix", r.Get(diplom::DPrefix)},
      {"Eingabedatum", date(r.GetInt(diplom::Eindatum))},
      {"Editdatum", date(r.GetInt(diplom::Editdatum))},
      {"Punktestand vom", date(r.GetInt(diplom::AktDatum))},
      {"Diplommanager", r.Get(diplom::MAnrede) + " " + r.Get(diplom::MVorname) + " " +
                            r.Get(diplom::MNachname) + " " + r.Get(diplom::MCall)},
      {"Anschrift", r.Get(diplom::MStrasse) + " " + r.Get(diplom::MHausnr) + ", " +
                        r.Get(diplom::MLandKZ) + "-" + r.Get(diplom::MPLZ) + " " +
                        r.Get(diplom::MOrt)},
      {"Punkte", r.Get(diplom::Punkte) + " / " + r.Get(diplom::Punktziel)},
      {"gearbeitet", std::string(1, r.GetChar(diplom::Worked))},
      {"QRT", r.Get(diplom::QRT)},
      {"Kurztext", r.Get(diplom::Kurztext)},
      {"eigenes Diplom", IsOwnAward(r) ? "ja" : "nein"},
  };
  for (const auto& f : fields) std::printf("%s: %s\n", f.Label, AnsiToUtf8(f.Value).c_str());
  const bool texts = PrintText("Ausschreibung", r.Get(diplom::DText)) &&
                     PrintText("eigene Notiz", r.Get(diplom::EText));
  return texts ? 0 : 1;
}

// export [--format csv|json] [ORDER]: CSV unless told otherwise, in Name order by default.
int Export(const std::vector<std::string>& args) {
  ExportFormat format = ExportFormat::kCsv;
  std::string order = "Name";
  bool orderGiven = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--format" && i + 1 < args.size()) {
      const std::string& f = args[++i];
      if (f != "csv" && f != "json") return Usage();
      format = f == "csv" ? ExportFormat::kCsv : ExportFormat::kJson;
    } else if (!orderGiven) {
      order = args[i];
      orderGiven = true;
    } else {
      return Usage();
    }
  }
  const uint16_t key = SortOrderKey(Utf8ToAnsi(order));
  if (key == 0) return Usage();
  if (!ExportAwards(key, format, stdout)) {
    std::fprintf(stderr, "diplomctl: the export could not be written\n");
    return 1;
  }
  return 0;
}

// The award number of a command-line word; false (with a message) when it is none.
bool AwardNumber(const std::string& word, int32_t& n) {
  try {
    n = StrToInt(word);  // a number beyond 32 bits is refused, never wrapped round
    return true;
  } catch (const EConvertError&) {
    std::fprintf(stderr, "diplomctl: %s is not an award number (a whole number within 32 bits)\n",
                 word.c_str());
    return false;
  }
}

// Tells why a step of the user's log failed (in English, as every message of this program), with
// what it means for the command; the command's exit status.
int Failed(const LogResult& result, const char* consequence = nullptr) {
  std::string text = LogText(result, LogLanguage::kEnglish);
  if (consequence != nullptr) text += std::string("; ") + consequence;
  std::fprintf(stderr, "diplomctl: %s\n", text.c_str());
  return 1;
}

// sheet NR [--pdf FILE]: the application sheet as HTML on stdout, or as a PDF file.
int Sheet(int32_t number, const std::string& pdf) {
  AwardRecord r;
  if (!Awards().FindAward(number, r)) {
    std::fprintf(stderr, "diplomctl: no award with number %d\n", number);
    return 1;
  }
  std::string html;
  if (const LogResult made = AwardSheetWithLog(r, html); !made.Ok()) return Failed(made);
  if (pdf.empty()) return PutOut(html) ? 0 : 1;
#ifdef DIPLOMCTL_PDF
  errno = 0;
  if (WriteSheetPdf(html, pdf, AnsiToUtf8(r.Get(diplom::DName)))) return 0;
  std::fprintf(stderr, "diplomctl: %s cannot be written: %s\n", pdf.c_str(),
               errno != 0 ? std::strerror(errno) : "the PDF could not be made");
#else
  std::fprintf(stderr, "diplomctl: built without PDF output\n");
#endif
  return 1;
}

// A value of the command line (UTF-8) in Windows-1252; false when it holds a character the
// code page lacks (it would be kept as "?").
bool AnsiValue(const std::string& utf8, std::string& ansi) {
  ansi = Utf8ToAnsi(utf8);
  return AnsiToUtf8(ansi) == utf8;
}

// The options of `station` applied to `d`; false (with a message) on a wrong option or value.
bool ApplyStationOptions(const std::vector<std::string>& args, StationData& d, bool& changed) {
  changed = false;
  for (size_t i = 1; i < args.size(); i += 2) {
    const std::string& a = args[i];
    std::string* field = a == "--call"      ? &d.Call
                         : a == "--name"    ? &d.Name
                         : a == "--address" ? &d.Address
                         : a == "--dok"     ? &d.Dok
                         : a == "--locator" ? &d.Locator
                                            : nullptr;
    if (field == nullptr || i + 1 >= args.size()) {
      Usage();
      return false;
    }
    if (!AnsiValue(args[i + 1], *field)) {
      std::fprintf(stderr, "diplomctl: %s holds a character that Windows-1252 lacks\n",
                   args[i + 1].c_str());
      return false;
    }
    changed = true;
  }
  return true;
}

std::string StationText(const StationData& d) {
  std::string address;
  for (const std::string& line : SplitTextLines(d.Address)) {
    address += (address.empty() ? "" : "\n           ") + AnsiToUtf8(line);
  }
  return "Rufzeichen: " + AnsiToUtf8(d.Call) + "\nName:       " + AnsiToUtf8(d.Name) +
         "\nAnschrift:  " + address + "\nDOK:        " + AnsiToUtf8(d.Dok) +
         "\nLocator:    " + AnsiToUtf8(d.Locator) + "\n";
}

// station [--call C] [--name N] [--address A] [--dok D] [--locator L]: sets the user's station
// data (fields not given stay as they were) and shows them; without options only shows them.
int Station(const std::vector<std::string>& args) {
  StationData d;
  if (const StationResult loaded = LoadStation(d); !loaded.Ok()) {
    std::fprintf(stderr, "diplomctl: %s; nothing was changed\n",
                 StationMessage(loaded, false).c_str());
    return 1;
  }
  bool changed = false;
  if (!ApplyStationOptions(args, d, changed)) return 2;
  if (changed) {
    if (const StationResult saved = SaveStation(d); !saved.Ok()) {
      std::fprintf(stderr, "diplomctl: %s; nothing was changed\n",
                   StationMessage(saved, false).c_str());
      return 1;
    }
    if (!LoadStation(d).Ok()) return 1;  // shown as the file now holds them
  }
  return PutOut(StationText(d)) ? 0 : 1;
}

std::string Padded(std::string s, size_t width) {
  size_t chars = 0;
  for (const char c : s) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  if (chars < width) s.append(width - chars, ' ');
  return s;
}

// log import FILE: the QSOs of a log file added to the log or merged into those there; every
// record skipped is named, and then the status is 1.
int LogImport(const std::string& path) {
  const LogImportSummary s = ImportLog(path);
  if (!s.Parsed) return Failed(s.Result, "nothing was imported");
  const StoreCounts& c = s.Stored;
  std::fprintf(stderr,
               "%d QSOs read, %d added, %d merged (gained a field), %d gained a confirmation, %d "
               "already in the log (unchanged), %zu records skipped\n",
               s.Records, c.Added, c.Merged, c.Confirmed, c.AlreadyThere, s.Skipped.size());
  for (LogResult skipped : s.Skipped) {
    skipped.File = path;
    std::fprintf(stderr, "skipped: %s\n", LogText(skipped, LogLanguage::kEnglish).c_str());
  }
  if (c.Differing > 0) {
    std::fprintf(stderr, "%d values differ from the log's; the log's were kept\n", c.Differing);
  }
  if (!s.Result.Ok()) return Failed(s.Result, "the log is as it was");
  return s.Skipped.empty() ? 0 : 1;
}

// log export FILE: the whole log as a log file.
int LogExport(const std::string& path) {
  int count = 0;
  if (const LogResult written = ExportLog(path, count); !written.Ok()) {
    return Failed(written, "nothing was exported");
  }
  std::fprintf(stderr, "%d QSOs written to %s\n", count, path.c_str());
  return 0;
}

constexpr const char* kSourceNames[] = {"card", "lotw", "eqsl", "dcl"};

// A contact's confirmations, "lotw 2024-04-01, card" (those without a date without one).
std::string ConfirmationsText(const Qso& q) {
  std::string out;
  for (const QslSource s : kQslSources) {
    if (!q.Confirmed(s)) continue;
    if (!out.empty()) out += ", ";
    out += kSourceNames[static_cast<size_t>(s)];
    if (const int32_t on = q.ConfirmedOn(s); on >= 0) out += " " + IsoDate(on);
  }
  return out;
}

std::string ListLine(const Qso& q) {
  return Padded(q.Call, 14) + Padded(IsoDate(q.Date), 12) + Padded(ShownTime(q), 10) +
         Padded(q.Band, 8) + Padded(q.Mode, 10) + Padded(q.Submode, 10) + ConfirmationsText(q);
}

std::string JsonLine(const Qso& q, const CountryFile& cty) {
  std::string confirmed;
  for (const QslSource s : kQslSources) {
    if (!q.Confirmed(s)) continue;
    if (!confirmed.empty()) confirmed += ", ";
    const int32_t on = q.ConfirmedOn(s);
    confirmed += JsonString(kSourceNames[static_cast<size_t>(s)]) + ": " +
                 (on >= 0 ? JsonString(IsoDate(on)) : std::string("null"));
  }
  return "{\"call\": " + JsonString(q.Call) + ", \"date\": " + JsonString(IsoDate(q.Date)) +
         ", \"time\": " + JsonString(q.Time) + ", \"band\": " + JsonString(q.Band) +
         ", \"mode\": " + JsonString(q.Mode) + ", \"submode\": " + JsonString(q.Submode) +
         ", \"confirmed\": {" + confirmed + "}, " + QsoPlaceJsonMembers(PlaceOfQso(q, &cty)) + "}";
}

// log list [--json]: every contact of the log in log order, a line each or a JSON array.
int LogList(bool json) {
  // The JSON form gives each contact's place, resolved from the call where the contact lacks it.
  CountryFile cty;
  if (const std::string path = FindCountryFile(); json && !path.empty()) {
    if (const LogResult loaded = cty.LoadFile(path); !loaded.Ok()) return Failed(loaded);
  }
  std::string out = json ? "[\n"
                         : Padded("Call", 14) + Padded("Date", 12) + Padded("Time", 10) +
                               Padded("Band", 8) + Padded("Mode", 10) + Padded("Submode", 10) +
                               "Confirmed\n";
  bool first = true;
  const LogResult read = ForEachQso([&](const Qso& q) {
    if (json) out += (first ? "  " : ",\n  ") + JsonLine(q, cty);
    if (!json) out += ListLine(q) + "\n";
    first = false;
  });
  if (!read.Ok()) return Failed(read);
  if (json) out += first ? "]\n" : "\n]\n";
  return PutOut(out) ? 0 : 1;
}

// log count: the number of contacts in the log.
int LogCount() {
  std::vector<Qso> log;
  if (const LogResult read = LoadLog(log); !read.Ok()) return Failed(read);
  return PutOut(std::to_string(log.size()) + "\n") ? 0 : 1;
}

// A date of the command line, dd.mm.yyyy or yyyy-mm-dd; "" or "-" is no date.
bool CommandDate(const std::string& word, int32_t& date) {
  date = NoDate;
  if (word.empty() || word == "-") return true;
  if (word.size() == 10 && word[4] == '-' && word[7] == '-') {
    date = ParseDatePicture("yyyy-mm-dd", word);
  } else if (word.size() == 10) {
    date = ParseDatePicture("dd.mm.yyyy", word);
  }
  return date != NoDate;
}

// The options of `rule` applied to `r`; false (with a message) on a wrong option or value.
bool ApplyRuleOptions(const std::vector<std::string>& args, AwardRule& r, bool& changed) {
  static const char* const kValued[] = {"--prefix", "--band",  "--mode", "--from",
                                        "--to",     "--count", "--dxcc", "--confirmed"};
  changed = false;
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool valued = std::find(std::begin(kValued), std::end(kValued), a) != std::end(kValued);
    if (valued && i + 1 >= args.size()) return false;
    const std::string value = valued ? args[++i] : "";
    LogResult ok;
    if (a == "--prefix") {
      ok = ParsePrefixList(value, r.Prefixes);
    } else if (a == "--band") {
      ok = ParseBandList(value, r.Bands);
    } else if (a == "--mode") {
      ok = ParseModeList(value, r.Modes);
    } else if (a == "--from" || a == "--to") {
      int32_t& day = a == "--from" ? r.From : r.To;
      if (!CommandDate(value, day)) ok = LogResult::Fail(LogError::kRuleBadDate, value);
    } else if (a == "--count") {
      ok = ParseUnit(value, r);
    } else if (a == "--dxcc") {
      ok = ParseDxccList(value == "-" ? "" : value, r.Dxcc);
    } else if (a == "--confirmed") {
      ok = ParseQslSources(value, r.Qsl);
    } else if (a == "--once" || a == "--no-once") {
      if (a == "--once") {
        r.Unit = CountUnit::kCall;
      } else if (r.Unit == CountUnit::kCall) {
        r.Unit = CountUnit::kQso;
      }
    } else if (a == "--per-band" || a == "--no-per-band") {
      r.PerBand = a == "--per-band";
    } else if (a == "--per-mode" || a == "--no-per-mode") {
      r.PerModeGroup = a == "--per-mode";
    } else {
      return false;
    }
    if (!ok.Ok()) {
      Failed(ok);
      return false;
    }
    changed = true;
  }
  if (r.From >= 0 && r.To >= 0 && r.To < r.From) {
    Failed(LogResult::Fail(LogError::kRuleDatesReversed,
                           std::string(FormatDatePicture("dd.mm.yyyy", r.From).View()),
                           std::string(FormatDatePicture("dd.mm.yyyy", r.To).View())));
    return false;
  }
  return true;
}

std::string RuleText(const AwardRule& r) {
  const auto all = [](const std::vector<std::string>& l) {
    return l.empty() ? "alle" : JoinList(l);
  };
  const auto date = [](int32_t day) { return day < 0 ? std::string("-") : DayText(day); };
  std::string text =
      "Prefixe " + (r.Prefixes.empty() ? std::string("alle") : JoinList(r.Prefixes)) + "; Bänder " +
      all(r.Bands) + "; Betriebsarten " + all(r.Modes) + "; ab " + date(r.From) + "; ";
  if (r.Unit == CountUnit::kQso || r.Unit == CountUnit::kCall) {
    text += r.Unit == CountUnit::kCall ? "jede Station einmal" : "jedes QSO";
  } else {
    text += "zählt " + UnitText(r);
  }
  // The further parts only where the rule has them: a rule of the six fields reads as it did.
  if (r.To >= 0) text += "; bis " + date(r.To);
  if (!SlotsText(r).empty()) text += "; je " + SlotsText(r);
  if (!r.Dxcc.empty()) text += "; DXCC " + DxccListText(r.Dxcc);
  if (r.Qsl != 0) text += "; Bestätigungen " + QslSourcesText(r.Qsl);
  return text;
}

// The award of a number, or a message and false.
bool FindAwardOrSay(int32_t number, AwardRecord& award) {
  if (Awards().FindAward(number, award)) return true;
  std::fprintf(stderr, "diplomctl: no award with number %d\n", number);
  return false;
}

// rule --export FILE [NR..]: the own rules (all, or those of the awards given) into a file.
int RuleExport(const std::vector<std::string>& args) {
  RuleSet rules;
  if (const LogResult loaded = rules.Load(); !loaded.Ok()) return Failed(loaded);
  std::vector<NamedRule> out;
  if (args.size() == 3) {
    for (const AwardRule& r : rules.Rules()) {
      AwardRecord award;
      out.push_back({r, Awards().FindAward(r.Number, award) ? award.Get(diplom::DName) : ""});
    }
  }
  for (size_t i = 3; i < args.size(); ++i) {
    int32_t number = 0;
    if (!AwardNumber(args[i], number)) return 2;
    AwardRecord award;
    if (!FindAwardOrSay(number, award)) return 1;
    const AwardRule* own = rules.Find(number);
    if (own == nullptr) {
      std::fprintf(stderr, "diplomctl: award %d has no counting rule of its own; nothing written\n",
                   number);
      return 1;
    }
    out.push_back({*own, award.Get(diplom::DName)});
  }
  const std::string file = FromShell(args[2]);
  if (const LogResult written = ExportRules(file, out); !written.Ok()) return Failed(written);
  std::fprintf(stderr, "%zu rules written to %s\n", out.size(), args[2].c_str());
  return 0;
}

// rule --import FILE: the rules of a file into the rules file, saying which it replaced.
int RuleImportFile(const std::string& path) {
  RuleSet rules;
  if (const LogResult loaded = rules.Load(); !loaded.Ok()) {
    return Failed(loaded, "nothing was imported");
  }
  RuleImport report;
  if (const LogResult imported = ImportRules(path, rules, report); !imported.Ok()) {
    return Failed(imported, "nothing was imported");
  }
  for (const auto& [before, read] : report.Replaced) {
    std::fprintf(stderr, "award %d: rule replaced: %s (was %s)\n", read.Number,
                 FormatRuleLine(read).c_str(), FormatRuleLine(before).c_str());
  }
  std::fprintf(stderr, "%zu rules added, %zu replaced, %zu unchanged\n", report.Added.size(),
               report.Replaced.size(), report.Unchanged.size());
  return 0;
}

// rule NR [options]: sets the award's counting rule (options not given stay as they were), or
// shows it when no option is given.
int Rule(const std::vector<std::string>& args) {
  if (args[1] == "--export" && args.size() >= 3) return RuleExport(args);
  if (args[1] == "--import" && args.size() == 3) return RuleImportFile(FromShell(args[2]));
  int32_t number = 0;
  if (!AwardNumber(args[1], number)) return 2;
  AwardRecord award;
  if (!FindAwardOrSay(number, award)) return 1;
  RuleSet rules;
  if (const LogResult loaded = rules.Load(); !loaded.Ok()) {
    return Failed(loaded, "nothing was changed");
  }
  AwardRule rule;
  rule.Number = number;
  if (const AwardRule* own = rules.Find(number)) rule = *own;
  bool changed = false;
  if (!ApplyRuleOptions(args, rule, changed)) return Usage();
  if (changed) {
    rules.Put(rule);
    if (const LogResult saved = rules.Save(); !saved.Ok()) {
      return Failed(saved, "nothing was changed");
    }
  }
  AwardRule shown;
  const LogResult effective = RuleForAward(rules, award, shown);
  if (effective.Error == LogError::kAwardNothingToCount) {
    std::printf("Diplom %d: keine Zählregel und kein Prefix\n", number);
    return 0;
  }
  std::printf("Diplom %d: %s\n", number, RuleText(shown).c_str());
  // The rule is kept, but it counts nothing: say why.
  if (!effective.Ok())
    std::fprintf(stderr, "diplomctl: %s\n", LogText(effective, LogLanguage::kEnglish).c_str());
  return 0;
}

std::string PointsText(size_t counting, int needed, bool contacts) {
  if (needed < 0) {
    return std::to_string(counting) + (contacts ? " QSOs" : " gezählt") +
           " (kein Punktziel angegeben)";
  }
  return std::to_string(counting) + " von " + std::to_string(needed) + " Punkten";
}

// One award's figures as a JSON object: "needed" is what is still missing toward the points
// needed ("goal"), both null for an award without points needed.
std::string StandingJson(const AwardStanding& s) {
  const auto orNull = [](long n) { return n < 0 ? std::string("null") : std::to_string(n); };
  const long missing = s.Needed < 0 ? -1 : std::max(0L, long(s.Needed) - long(s.Counting));
  return "{\"award\": " + std::to_string(s.Number) +
         ", \"name\": " + JsonString(AnsiToUtf8(s.Name)) + ", \"unit\": " + JsonString(s.Unit) +
         ", \"confirmations_needed\": " + (s.Answer.NeedsQsl ? "true" : "false") +
         ", \"worked\": " + std::to_string(s.Answer.Worked) +
         ", \"confirmed\": " + std::to_string(s.Answer.Confirmed) +
         ", \"counted\": " + std::to_string(s.Counting) + ", \"goal\": " + orNull(s.Needed) +
         ", \"needed\": " + orNull(missing) +
         ", \"submitted\": " + std::to_string(s.Answer.Submitted) + "}";
}

std::string DateText(int32_t day) {
  return DayText(day);
}

std::string ModeText(const Qso& q) {
  return q.Submode.empty() ? q.Mode : q.Mode + "/" + q.Submode;
}

std::string QslText(uint8_t sources) {
  return sources == 0 ? "-" : QslSourcesText(sources);
}

// progress NR --explain: every contact the rule's calls take, with its unit and why it counts or
// not; then the units worked but not confirmed, and the figures.
std::string ExplainText(const LoadedLog& log, const AwardRule& rule, int needed) {
  const Explanation x = log.Explain(rule);
  std::string out = Padded("Rufzeichen", 14) + Padded("Datum", 12) + Padded("Band", 8) +
                    Padded("Betriebsart", 13) + Padded("Einheit", 28) + Padded("Bestätigt", 12) +
                    "Grund\n";
  for (const ExplainedQso& e : x.Qsos) {
    const Qso& q = log.Qsos()[e.Index];
    out += Padded(q.Call, 14) + Padded(DateText(q.Date), 12) + Padded(q.Band, 8) +
           Padded(ModeText(q), 13) + Padded(e.Unit.empty() ? "-" : e.Unit, 28) +
           Padded(QslText(e.QslBy), 12) +
           std::string(VerdictText(e.Verdict, LogLanguage::kGerman)) +
           (e.Mark == QsoMark::kSubmitted ? " (eingereicht)" : "") + "\n";
  }
  out += "Gearbeitet, nicht bestätigt (" + std::to_string(x.Unconfirmed.size()) + "):\n";
  for (const ExplainedQso& e : x.Unconfirmed) {
    const Qso& q = log.Qsos()[e.Index];
    out += "  " + Padded(e.Unit.empty() ? q.Call : e.Unit, 30) + q.Call + " " + DateText(q.Date) +
           " " + q.Band + " " + ModeText(q) + "\n";
  }
  out += "gearbeitet " + std::to_string(x.Answer.Worked) + ", bestätigt " +
         std::to_string(x.Answer.Confirmed) + "; " + PointsText(x.Answer.Counted(), needed, false) +
         "\n";
  out += "eingereicht " + std::to_string(x.Answer.Submitted) + "\n";
  return out;
}

enum class ProgressForm { kTable, kJson, kExplain };

// progress NR: the contacts that count toward the award and their total against the points needed.
int Progress(int32_t number, ProgressForm form) {
  AwardRecord award;
  if (!FindAwardOrSay(number, award)) return 1;
  RuleSet rules;
  LoadedLog log;
  AwardMarks marks;
  if (const LogResult loaded = LoadRulesAndLog(rules, log, marks); !loaded.Ok()) {
    return Failed(loaded);
  }
  AwardRule rule;
  if (const LogResult effective = RuleForAward(rules, award, rule); !effective.Ok()) {
    return Failed(effective);
  }
  const int needed = PointsNeeded(award);
  if (form == ProgressForm::kJson) {
    const AwardAnswer a = log.Answer(rule);
    return PutOut(StandingJson(
                      {number, award.Get(diplom::DName), a.Counted(), needed, UnitText(rule), a}) +
                  "\n")
               ? 0
               : 1;
  }
  std::string out =
      "Diplom " + std::to_string(number) + ": " + AnsiToUtf8(award.Get(diplom::DName)) + "\n";
  out += "Regel: " + RuleText(rule) + "\n";
  if (form == ProgressForm::kExplain) return PutOut(out + ExplainText(log, rule, needed)) ? 0 : 1;
  const std::vector<Qso> counting = log.Counting(rule);
  out += Padded("Rufzeichen", 14) + Padded("Datum", 12) + Padded("Zeit", 10) + Padded("Band", 8) +
         Padded("Betriebsart", 13) + "Rapport\n";
  for (const Qso& q : counting) {
    out += Padded(q.Call, 14) + Padded(DateText(q.Date), 12) + Padded(ShownTime(q), 10) +
           Padded(q.Band, 8) + Padded(ModeText(q), 13) + ShownReport(q) + "\n";
  }
  const bool contacts = rule.Unit == CountUnit::kQso || rule.Unit == CountUnit::kCall;
  if (!contacts || rule.Qsl != 0) {
    const AwardAnswer a = log.Answer(rule);
    out += "gearbeitet " + std::to_string(a.Worked) + ", bestätigt " + std::to_string(a.Confirmed) +
           "\n";
  }
  out += PointsText(counting.size(), needed, contacts && rule.Qsl == 0) + "\n";
  return PutOut(out) ? 0 : 1;
}

enum class ListForm { kTable, kJson, kCsv };

// progress --all [--json|--csv]: every award with a rule or a prefix, the closest first.
int ProgressAll(ListForm form) {
  RuleSet rules;
  LoadedLog log;
  AwardMarks marks;
  if (const LogResult loaded = LoadRulesAndLog(rules, log, marks); !loaded.Ok()) {
    return Failed(loaded);
  }
  std::vector<AwardStanding> standings;
  if (!AllStandings(rules, log, standings)) {
    std::fprintf(stderr, "diplomctl: the award file cannot be read to its end\n");
    return 1;
  }
  if (form == ListForm::kCsv) return PutOut(StandingsCsv(standings)) ? 0 : 1;
  if (form == ListForm::kJson) {
    std::string out = "[";
    for (const AwardStanding& s : standings)
      out += (out.size() > 1 ? ",\n" : "\n") + StandingJson(s);
    return PutOut(out + (standings.empty() ? "]\n" : "\n]\n")) ? 0 : 1;
  }
  std::string out = "      Nr    QSOs    Ziel  Anteil  Name\n";
  char line[64];
  for (const AwardStanding& s : standings) {
    const size_t percent =
        s.Needed > 0 ? std::min<size_t>(100, s.Counting * 100 / size_t(s.Needed)) : 0;
    const std::string share = s.Needed > 0 ? std::to_string(percent) + " %" : "-";
    const std::string needed = s.Needed > 0 ? std::to_string(s.Needed) : "-";
    std::snprintf(line, sizeof line, "%8d  %6zu  %6s  %6s  ", s.Number, s.Counting, needed.c_str(),
                  share.c_str());
    out += line + AnsiToUtf8(s.Name) + "\n";
  }
  return PutOut(out) ? 0 : 1;
}

// The one contact of the log with the call, on the date at the minute (any band and mode), or
// why there is none.
LogResult FindMarkedContact(const LoadedLog& log, const std::string& call, const std::string& date,
                            const std::string& time, const Qso*& found) {
  int32_t day = 0;
  std::string minute;
  if (LogResult r = ParseMarkDate(date, day); !r.Ok()) return r;
  if (LogResult r = ParseMarkTime(time, minute); !r.Ok()) return r;
  const std::string when = DayText(day) + " " + minute;
  Qso asked;
  asked.Call = call;
  const std::string upper = MarkOf(0, asked, QsoMark::kNone).Call;
  found = nullptr;
  for (const Qso& q : log.Qsos()) {
    const MarkedQso identity = MarkOf(0, q, QsoMark::kNone);
    if (q.Date != day || identity.Time != minute || identity.Call != upper) continue;
    if (found != nullptr) return LogResult::Fail(LogError::kMarkAmbiguous, call, when);
    found = &q;
  }
  if (found == nullptr) return LogResult::Fail(LogError::kMarkNoContact, call, when);
  return {};
}

// mark NR --submitted|--blocked|--clear CALL DATE TIME: sets the mark of a contact of the log for
// the award. The marks file is written only once it was read whole.
int Mark(const std::vector<std::string>& args) {
  int32_t number = 0;
  if (!AwardNumber(args[1], number)) return 2;
  const std::string& flag = args[2];
  const QsoMark mark = flag == "--submitted" ? QsoMark::kSubmitted
                       : flag == "--blocked" ? QsoMark::kBlocked
                                             : QsoMark::kNone;
  if (mark == QsoMark::kNone && flag != "--clear") return Usage();
  AwardRecord award;
  if (!FindAwardOrSay(number, award)) return 1;
  LoadedLog log;
  if (const LogResult loaded = log.Load(); !loaded.Ok()) return Failed(loaded);
  const Qso* contact = nullptr;
  if (const LogResult r = FindMarkedContact(log, args[3], args[4], args[5], contact); !r.Ok()) {
    return Failed(r, "nothing marked");
  }
  AwardMarks marks;
  if (const LogResult loaded = marks.Load(); !loaded.Ok()) {
    return Failed(loaded, "the file was left as it is");
  }
  marks.Set(MarkOf(number, *contact, mark));
  if (const LogResult saved = marks.Save(); !saved.Ok()) return Failed(saved);
  const std::string what = mark == QsoMark::kSubmitted ? "submitted"
                           : mark == QsoMark::kBlocked ? "blocked"
                                                       : "unmarked";
  return PutOut("award " + std::to_string(number) + ": " + contact->Call + " " +
                DayText(contact->Date) + " " + contact->Time.substr(0, 4) + " " + contact->Band +
                " " + ModeText(*contact) + " " + what + "\n")
             ? 0
             : 1;
}

// useful CALL [--band B] [--mode M]: every award a contact made today with the station would
// count for, what it adds to each first.
int Useful(const std::vector<std::string>& args) {
  std::string band, mode;
  for (size_t i = 2; i < args.size(); i += 2) {
    std::string* value = args[i] == "--band" ? &band : args[i] == "--mode" ? &mode : nullptr;
    if (value == nullptr || i + 1 >= args.size()) return Usage();
    *value = args[i + 1];
  }
  RuleSet rules;
  LoadedLog log;
  AwardMarks marks;  // a contact blocked for an award is not there for it
  if (const LogResult loaded = LoadRulesAndLog(rules, log, marks); !loaded.Ok()) {
    return Failed(loaded);
  }
  ProspectQso qso;
  if (const LogResult made = MakeProspect(args[1], band, mode, CurrentDayNumber(), &log.Cty(), qso);
      !made.Ok()) {
    Failed(made);
    return 2;
  }
  std::vector<AwardToCount> awards;
  if (!AwardsToCount(rules, awards)) {
    std::fprintf(stderr, "diplomctl: the award file cannot be read to its end\n");
    return 1;
  }
  std::string out = "      Nr  " + Padded("Zugewinn", 26) + Padded("Einheit", 30) + "Name\n";
  char number[16];
  for (const UsefulAward& a : UsefulFor(awards, log, qso)) {
    std::snprintf(number, sizeof number, "%8d  ", a.Number);
    out += number + Padded(std::string(GainText(a.Gain, LogLanguage::kGerman)), 26) +
           Padded(a.Unit.empty() ? "-" : a.Unit, 29) + " " + AnsiToUtf8(a.Name) + "\n";
  }
  return PutOut(out) ? 0 : 1;
}

int Run(const std::vector<std::string>& args) {
  const std::string& cmd = args[0];
  if (cmd == "rule" && args.size() >= 2) return Rule(args);
  if (cmd == "progress" && (args.size() == 2 || args.size() == 3)) {
    const std::string flag = args.size() == 3 ? args[2] : "";
    if (args[1] == "--all" && (flag.empty() || flag == "--json" || flag == "--csv")) {
      return ProgressAll(flag == "--json"  ? ListForm::kJson
                         : flag == "--csv" ? ListForm::kCsv
                                           : ListForm::kTable);
    }
    if (!flag.empty() && flag != "--json" && flag != "--explain") return Usage();
    int32_t n = 0;
    if (!AwardNumber(args[1], n)) return 2;
    return Progress(n, flag == "--json"      ? ProgressForm::kJson
                       : flag == "--explain" ? ProgressForm::kExplain
                                             : ProgressForm::kTable);
  }
  if (cmd == "log" && args.size() == 3 && args[1] == "import") return LogImport(FromShell(args[2]));
  if (cmd == "log" && args.size() == 3 && args[1] == "export") return LogExport(FromShell(args[2]));
  if (cmd == "log" && args.size() >= 2 && args.size() <= 3 && args[1] == "list") {
    if (args.size() == 3 && args[2] != "--json") return Usage();
    return LogList(args.size() == 3);
  }
  if (cmd == "log" && args.size() == 2 && args[1] == "count") return LogCount();
  if (cmd == "station") return Station(args);
  if (cmd == "mark" && args.size() == 6) return Mark(args);
  if (cmd == "useful" && args.size() >= 2) return Useful(args);
  if (cmd == "import" && args.size() == 1) return Import();
  if (cmd == "export") return Export(args);
  if (cmd == "sheet" && (args.size() == 2 || (args.size() == 4 && args[2] == "--pdf"))) {
    int32_t n = 0;
    if (!AwardNumber(args[1], n)) return 2;
    return Sheet(n, args.size() == 4 ? FromShell(args[3]) : "");
  }
  if (cmd == "list" && args.size() <= 2) {
    const uint16_t key = SortOrderKey(args.size() == 2 ? Utf8ToAnsi(args[1]) : "Name");
    return key == 0 ? Usage() : List(key);
  }
  if (cmd == "search" && args.size() >= 2) {
    SearchOptions o;
    o.Fields = false;
    bool any = false;
    for (size_t i = 1; i + 1 < args.size(); ++i) {
      const std::string& a = args[i];
      bool* flag = a == "--fields"    ? &o.Fields
                   : a == "--text"    ? &o.Text
                   : a == "--note"    ? &o.Note
                   : a == "--similar" ? &o.Similar
                                      : nullptr;
      if (flag == nullptr) return Usage();
      *flag = true;
      any = any || flag != &o.Similar;
    }
    if (!any) o.Fields = true;  // as the dialog starts: the data fields
    return Search(o, args.back());
  }
  if (cmd == "show" && args.size() == 2) {
    int32_t n = 0;
    try {
      n = StrToInt(args[1]);  // a number beyond 32 bits is refused, never wrapped round
    } catch (const EConvertError&) {
      std::fprintf(stderr, "diplomctl: %s is not an award number (a whole number within 32 bits)\n",
                   args[1].c_str());
      return 2;
    }
    return Show(n);
  }
  return Usage();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--help") {
    PrintUsage(stdout);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("diplomctl %s\n", DIPLOME_VERSION);
    return 0;
  }
  if (char here[4096]; getcwd(here, sizeof here) != nullptr) gShellFolder = here;
  if (args.size() >= 2 && args[0] == "--dir") {
    if (chdir(args[1].c_str()) != 0) {
      std::fprintf(stderr, "diplomctl: cannot change to %s: %s\n", args[1].c_str(),
                   std::strerror(errno));
      return 2;
    }
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) return Usage();
  TerminalUser user;
  SetUser(&user);
  StartUp();
  int rc = Run(args);
  ShutDown();
  // What was printed must have reached the output whole: the close tells the last of it.
  if (std::fclose(stdout) != 0 && rc == 0) {
    std::fprintf(stderr, "diplomctl: the output could not be written\n");
    rc = 1;
  }
  return rc;
}
