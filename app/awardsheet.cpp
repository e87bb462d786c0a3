/*
 * Builds a printable HTML application sheet for one award. Record fields are converted from the
 * ANSI code page to UTF-8 and escaped. The award's data, its manager's address and its points go
 * into a table, and the announcement text and own note into sections that keep their white space.
 * Then come the applicant block, a QSO table filled up with empty rows, and a date and signature
 * block. AwardSheetHtmlWithTexts gathers the texts, the station data and today's date and fixes
 * the table at 20 rows.
 */
#include "app/awardsheet.h"

#include <algorithm>

#include "app/datetext.h"
#include "app/textfiles.h"
#include "app/textlines.h"
#include "base/cp1252.h"
#include "base/markup.h"
#include "engine/dateconv.h"

namespace {

std::string Field(const DiplomRec& r, StrField f) {
  // Converted before escaping, so escaping works on UTF-8.
  return HtmlEscaped(AnsiToUtf8(r.Get(f)));
}

// A line to fill in by hand where a field of the applicant is empty.
constexpr const char* kFillIn = "______________________________";

// A text with its line breaks and tabs kept (its paragraph keeps white space as it is, so a tab
// spaces columns apart); other control characters (a memo's end marks) are left out.
std::string Paragraphs(const std::string& ansi) {
  std::string out;
  // The '\r' of a CR LF pair is below 0x20 and dropped, so each line break gives one <br>.
  for (const char c : HtmlEscaped(AnsiToUtf8(ansi))) {
    if (c == '\n') {
      out += "<br>";
    } else if (c == '\t' || static_cast<unsigned char>(c) >= 0x20) {
      out += c;
    }
  }
  return out;
}

std::string Row(const char* label, const std::string& value) {
  return std::string("<tr><td><b>") + label + "</b></td><td>" + value + "</td></tr>\n";
}

std::string Joined(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& p : parts) {
    // Empty parts add no blank: Joined({"", "Meier"}) gives "Meier".
    if (p.empty()) continue;
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

// "12 von 100 (Stand vom 05.03.1998)", each part only when the award has it.
std::string PointsText(const DiplomRec& r) {
  std::string points = Field(r, diplom::Punkte);
  const std::string needed = Field(r, diplom::Punktziel);
  // With Punkte empty and Punktziel 100 this gives "von 100".
  if (!needed.empty()) points = Joined({points, "von " + needed});
  const int32_t day = ShownDate(r.GetInt(diplom::AktDatum));
  // A negative shown date leaves the "Stand vom" part out.
  if (day >= 0) points = Joined({points, "(Stand vom " + DayText(day) + ")"});
  return points;
}

// A heading and its text, left out when the text is empty.
std::string Section(const char* title, const std::string& ansi) {
  const std::string text = Paragraphs(ansi);
  if (text.empty()) return {};
  return std::string("<h3>") + title + "</h3>\n<p style=\"white-space: pre-wrap\">" + text +
         "</p>\n";
}

// A row of the applicant's blocks: the value, or a line to fill in for each line it would have.
std::string ApplicantRow(const char* label, const std::string& ansi, int blankLines = 1) {
  std::string value;
  for (const std::string& line : SplitTextLines(ansi)) {
    if (!value.empty()) value += "<br>";
    value += HtmlEscaped(AnsiToUtf8(line));
  }
  // Only an entirely empty value gets fill-in lines; Anschrift asks for two, with a blank line
  // between them.
  if (ansi.empty()) {
    value = kFillIn;
    for (int i = 1; i < blankLines; ++i) value += std::string("<br><br>") + kFillIn;
  }
  return Row(label, value);
}

std::string ApplicantBlock(const SheetApplicant& a) {
  const StationData& s = a.Station;
  std::string h = "<h3>Antragsteller</h3>\n<table cellpadding=\"4\">\n";
  h += ApplicantRow("Rufzeichen", s.Call);
  h += ApplicantRow("Name", s.Name);
  h += ApplicantRow("Anschrift", s.Address, 2);
  h += ApplicantRow("DOK", s.Dok);
  h += ApplicantRow("Locator", s.Locator);
  return h + "</table>\n";
}

// The end of the sheet: the date and a line to sign.
std::string SignatureBlock(const SheetApplicant& a) {
  std::string h = "<p></p>\n<table cellpadding=\"4\">\n";
  h += ApplicantRow("Datum", a.Date);
  h += Row("Unterschrift", std::string("<br>") + kFillIn);
  return h + "</table>\n";
}

// A contact as a row of the QSO table (its texts are UTF-8 already).
std::string QsoRow(const SheetQsoRow& q, bool withUnits) {
  std::string row = "<tr>";
  // Cells are only escaped, since the caller supplies them as UTF-8.
  for (const std::string* cell : {&q.Call, &q.Date, &q.Time, &q.Band, &q.Mode, &q.Report}) {
    row += "<td>" + HtmlEscaped(*cell) + "</td>";
  }
  if (withUnits) row += "<td>" + HtmlEscaped(q.Unit) + "</td><td>" + HtmlEscaped(q.Qsl) + "</td>";
  return row + "</tr>\n";
}

}  // namespace

std::string HtmlEscaped(std::string_view utf8) {
  std::string out;
  AppendMarkupEscaped(out, utf8);
  return out;
}

std::string AwardSheetHtml(const DiplomRec& r, const std::string& text, const std::string& note,
                           int qsoRows, const std::vector<SheetQsoRow>& qsos,
                           const SheetApplicant& applicant) {
  const std::string manager = Joined({Field(r, diplom::MAnrede), Field(r, diplom::MVorname),
                                      Field(r, diplom::MNachname), Field(r, diplom::MCall)});
  const std::string street = Joined({Field(r, diplom::MStrasse), Field(r, diplom::MHausnr)});
  std::string place = Field(r, diplom::MLandKZ);
  // The hyphen is added only with a country code: "D", "12345", "Berlin" give "D-12345 Berlin",
  // and without "D" the result is "12345 Berlin".
  if (!place.empty()) place += "-";
  place = Joined({place + Field(r, diplom::MPLZ), Field(r, diplom::MOrt)});
  std::string h = "<html><head><meta charset=\"utf-8\"></head><body>\n";
  h += "<h2>Diplomantrag: " + Field(r, diplom::DName) + "</h2>\n";
  h += "<table cellpadding=\"2\">\n";
  h += Row("Diplomnummer", std::to_string(r.GetInt(diplom::DipNr)));
  h += Row("Ausgeber", Field(r, diplom::DAusgeber));
  h += Row("Originalausschreibung", Field(r, diplom::DAusschreibung));
  h += Row("Prefix", Field(r, diplom::DPrefix));
  h += Row("Diplommanager", manager + "<br>" + street + "<br>" + place);
  h += Row("Punkte", PointsText(r));
  h += "</table>\n";
  h += Section("Ausschreibung", text);
  h += Section("Eigene Notiz", note);
  h += ApplicantBlock(applicant);
  h += "<h3>QSO-Liste</h3>\n";
  h += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\">\n<tr>";
  // The two extra columns appear only when some QSO has a unit or QSL entry, and then every row,
  // empty ones included, carries them so the table stays rectangular.
  const bool withUnits = std::any_of(qsos.begin(), qsos.end(), [](const SheetQsoRow& q) {
    return !q.Unit.empty() || !q.Qsl.empty();
  });
  for (const char* title :
       {"Rufzeichen", "Datum", "Zeit (UTC)", "Band", "Betriebsart", "Rapport"}) {
    h += std::string("<th>") + title + "</th>";
  }
  if (withUnits) h += "<th>z\xC3\xA4hlt f\xC3\xBCr</th><th>best\xC3\xA4tigt durch</th>";
  h += "</tr>\n";
  for (const SheetQsoRow& q : qsos) h += QsoRow(q, withUnits);
  // Empty rows fill the table up to qsoRows; with more QSOs than that, none are added and every
  // QSO is still listed.
  for (int i = static_cast<int>(qsos.size()); i < qsoRows; ++i) {
    h += "<tr><td>&nbsp;</td><td></td><td></td><td></td><td></td><td></td>";
    h += withUnits ? "<td></td><td></td></tr>\n" : "</tr>\n";
  }
  h += "</table>\n";
  h += SignatureBlock(applicant);
  return h + "</body></html>\n";
}

bool AwardSheetHtmlWithTexts(const DiplomRec& award, const std::vector<SheetQsoRow>& qsos,
                             std::string& html, const char*& unreadable) {
  std::string text;
  std::string note;
  // Both reads share the `unreadable` out-parameter; the note is not read once the announcement
  // text has failed.
  if (ReadText(award.Get(diplom::DText), text, &unreadable) == kTextUnreadable ||
      ReadText(award.Get(diplom::EText), note, &unreadable) == kTextUnreadable) {
    return false;
  }
  SheetApplicant applicant;
  if (!LoadStation(applicant.Station).Ok()) {
    // A station file that cannot be loaded is reported through the same out-parameter as the
    // texts.
    unreadable = kStationFile;
    return false;
  }
  applicant.Date = DayText(CurrentDayNumber());
  // Twenty QSO rows are the sheet's fixed minimum; more QSOs simply make it longer.
  html = AwardSheetHtml(award, text, note, 20, qsos, applicant);
  return true;
}
