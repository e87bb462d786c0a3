/*
 * Reads, checks and writes the station file. LoadStation passes each line that is neither blank
 * nor a comment through PutLine into a fresh StationData, then NormalizeStation trims, upper-cases
 * and validates it, and only data that passes replaces the caller's. SaveStation normalises first,
 * then reloads the present file so that an unreadable or broken one is never written over. It
 * writes the header and one NAME=value line per field, with the address as one Anschrift line for
 * each of its lines. StationMessage turns a StationResult into a sentence.
 */
#include "app/stationdata.h"

#include <cctype>
#include <string_view>

#include "app/textlines.h"
#include "base/cp1252.h"
#include "base/textparse.h"

namespace {

// The names of the file's lines, in the order they are written.
constexpr const char* kCall = "Rufzeichen";
constexpr const char* kName = "Name";
constexpr const char* kAddress = "Anschrift";
constexpr const char* kDok = "DOK";
constexpr const char* kLocator = "Locator";

constexpr const char* kHeader[] = {
    "# Eigene Stationsdaten f\xFCr den Diplomantrag, eine Angabe je Zeile (NAME=Wert):",
    "# Rufzeichen, Name, Anschrift (eine Zeile je Zeile der Anschrift), DOK, Locator"};

constexpr size_t kMaxCall = 20;
constexpr size_t kMaxDok = 12;

// The value and line default to empty and 0, which StationMessage uses to choose the sentence's
// prefix.
StationResult Fail(StationError e, std::string value = {}, int line = 0) {
  return {e, line, std::move(value)};
}

bool Alnum(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool HasControl(std::string_view s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') return true;
  }
  return false;
}

// A grid square: field (two letters A-R), square (two digits), then optionally a subsquare
// (two letters A-X) and an extended square (two digits).
bool GridSquare(std::string_view s) {
  // The length is checked first, so "JO6" fails before any character is looked at. Lower-case
  // letters pass because each character is upper-cased for the test.
  if (s.size() != 4 && s.size() != 6 && s.size() != 8) return false;
  const auto in = [](char c, char lo, char hi) { return c >= lo && c <= hi; };
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    const bool ok = i < 2   ? in(c, 'A', 'R')
                    : i < 4 ? in(c, '0', '9')
                    : i < 6 ? in(c, 'A', 'X')
                            : in(c, '0', '9');
    if (!ok) return false;
  }
  return true;
}

// "jo62QM" as "JO62qm", the way a locator is written.
std::string LocatorForm(std::string_view s) {
  std::string out(s);
  for (size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    // Only positions 4 and 5 are lowered: "jo62QM22" becomes "JO62qm22", and an empty locator
    // stays empty.
    out[i] = static_cast<char>(i >= 4 && i < 6 ? std::tolower(c) : std::toupper(c));
  }
  return out;
}

// The address's lines trimmed, empty lines at its ends left out.
std::string TrimmedAddress(std::string_view address) {
  std::string out;
  // Inner empty lines are kept and empty lines at either end are dropped. Lines " A ", "", "", "B"
  // give "A\n\n\nB".
  std::string pending;  // empty lines kept only when text follows them
  for (const std::string& line : SplitTextLines(address)) {
    const std::string_view t = TrimBlanks(line);
    if (t.empty()) {
      if (!out.empty()) pending += '\n';
      continue;
    }
    if (!out.empty()) out += pending + '\n';
    pending.clear();
    out += t;
  }
  return out;
}

// Puts one line of the file into the data; `seen` marks the names given so far.
StationResult PutLine(std::string_view line, int number, StationData& d, unsigned& seen) {
  // The line is split at the first "=", so a value may itself hold "=". The name is trimmed here,
  // the value only later in NormalizeStation.
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return Fail(StationError::kBadLine, std::string(line), number);
  const std::string_view name = TrimBlanks(line.substr(0, eq));
  const std::string_view value = line.substr(eq + 1);
  const char* names[] = {kCall, kName, kAddress, kDok, kLocator};
  std::string* fields[] = {&d.Call, &d.Name, &d.Address, &d.Dok, &d.Locator};
  for (unsigned i = 0; i < std::size(names); ++i) {
    if (name != names[i]) continue;
    // Each further Anschrift line is joined with "\n": "Anschrift=a" then "Anschrift=b" give
    // "a\nb". Any other name seen twice fails.
    if (fields[i] == &d.Address) {
      if (seen & (1u << i)) d.Address += '\n';
    } else if (seen & (1u << i)) {
      return Fail(StationError::kTwice, std::string(name), number);
    }
    seen |= 1u << i;
    *fields[i] += value;
    return {};
  }
  return Fail(StationError::kUnknownName, std::string(name), number);
}

}  // namespace

StationResult NormalizeStation(StationData& d) {
  // The address is left out here because TrimmedAddress trims it line by line.
  for (std::string* f : {&d.Call, &d.Name, &d.Dok, &d.Locator}) {
    *f = std::string(TrimBlanks(*f));
    if (HasControl(*f)) return Fail(StationError::kControlChar, *f);
  }
  d.Address = TrimmedAddress(d.Address);
  for (const std::string& line : SplitTextLines(d.Address)) {
    if (HasControl(line)) return Fail(StationError::kControlChar, line);
  }
  d.Call = Upper(d.Call);
  d.Dok = Upper(d.Dok);
  // An empty call or DOK passes these checks, and so does an empty locator below.
  for (const char c : d.Call) {
    if (!Alnum(c) && c != '/') return Fail(StationError::kBadCall, d.Call);
  }
  if (d.Call.size() > kMaxCall) return Fail(StationError::kBadCall, d.Call);
  for (const char c : d.Dok) {
    if (!Alnum(c)) return Fail(StationError::kBadDok, d.Dok);
  }
  if (d.Dok.size() > kMaxDok) return Fail(StationError::kBadDok, d.Dok);
  if (!d.Locator.empty() && !GridSquare(d.Locator)) {
    return Fail(StationError::kBadLocator, d.Locator);
  }
  d.Locator = LocatorForm(d.Locator);
  return {};
}

StationResult LoadStation(StationData& data) {
  // The caller's data is emptied first, so on any failure it is left empty rather than half
  // filled.
  data = StationData();
  TextLines lines;
  if (!LoadLines(kStationFile, lines)) return Fail(StationError::kUnreadable);
  StationData read;
  unsigned seen = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int number = static_cast<int>(i + 1);
    const std::string_view line = lines[i];
    // The emptiness test comes first, so front() never runs on an empty line. A "#" after leading
    // blanks is not a comment and goes to PutLine.
    if (TrimBlanks(line).empty() || line.front() == '#') continue;
    // The first bad line ends the read and is reported with its number.
    if (StationResult put = PutLine(line, number, read, seen); !put.Ok()) return put;
  }
  StationResult checked = NormalizeStation(read);
  if (!checked.Ok()) return checked;
  data = read;
  return {};
}

StationResult SaveStation(StationData data) {
  if (StationResult checked = NormalizeStation(data); !checked.Ok()) return checked;
  // A file that cannot be read or is no station file is the user's to mend, never written over.
  StationData present;
  // The loaded data is not used. The call only proves that the present file is readable and valid
  // before it is replaced.
  if (StationResult old = LoadStation(present); !old.Ok()) return old;
  // The lines are written in the order of the names, so a saved file reads back to the same
  // normalised data.
  TextLines lines(std::begin(kHeader), std::end(kHeader));
  lines.push_back(std::string(kCall) + "=" + data.Call);
  lines.push_back(std::string(kName) + "=" + data.Name);
  for (const std::string& line : SplitTextLines(data.Address)) {
    lines.push_back(std::string(kAddress) + "=" + line);
  }
  lines.push_back(std::string(kDok) + "=" + data.Dok);
  lines.push_back(std::string(kLocator) + "=" + data.Locator);
  if (!SaveLines(kStationFile, lines)) return Fail(StationError::kNotWritten);
  return {};
}

std::string StationMessage(const StationResult& r, bool german) {
  // The value is converted to UTF-8 and quoted for both languages.
  const std::string v = "\"" + AnsiToUtf8(r.Value) + "\"";
  std::string text;
  switch (r.Error) {
    case StationError::kOk:
      return {};
    case StationError::kUnreadable:
      text = german ? "kann nicht gelesen werden" : "cannot be read";
      break;
    case StationError::kNotWritten:
      text = german ? "konnte nicht geschrieben werden; die bisherige Datei bleibt"
                    : "could not be written; the old file stays";
      break;
    case StationError::kBadLine:
      text =
          german ? "keine Angabe der Form NAME=Wert: " + v : "no line of the form NAME=value: " + v;
      break;
    case StationError::kUnknownName:
      text = german ? "unbekannte Angabe " + v : "unknown field " + v;
      break;
    case StationError::kTwice:
      text = german ? v + " steht zweimal da" : v + " is given twice";
      break;
    case StationError::kControlChar:
      text = german ? "ein Feld enthält ein Steuerzeichen: " + v
                    : "a field holds a control character: " + v;
      break;
    case StationError::kBadCall:
      text = german ? v + " ist kein Rufzeichen (Buchstaben, Ziffern und /, höchstens 20)"
                    : v + " is no call (letters, digits and /, at most 20)";
      break;
    case StationError::kBadDok:
      text = german ? v + " ist kein DOK (Buchstaben und Ziffern, höchstens 12)"
                    : v + " is no DOK (letters and digits, at most 12)";
      break;
    case StationError::kBadLocator:
      text = german ? v + " ist kein Locator (etwa JO62 oder JO62qm)"
                    : v + " is no locator (such as JO62 or JO62qm)";
      break;
  }
  const char* end = german ? "." : "";
  // With a line number: "Stationsdaten.txt, Zeile 3: unbekannte Angabe "X"." German sentences end
  // with a period, English ones do not.
  if (r.Line > 0) {
    return std::string(kStationFile) + (german ? ", Zeile " : ", line ") + std::to_string(r.Line) +
           ": " + text + end;
  }
  if (r.Error == StationError::kUnreadable || r.Error == StationError::kNotWritten) {
    return std::string(kStationFile) + " " + text + end;
  }
  // A German sentence that stands alone and begins with "ein" is capitalised: "Ein Feld enthält
  // ein Steuerzeichen: ...".
  if (german && text[0] == 'e') text[0] = 'E';
  return text + end;
}
