#include "app/awardsheet.h"

#include <algorithm>

#include "app/datetext.h"
#include "app/textfiles.h"
#include "base/cp1252.h"
#include "base/markup.h"

namespace {

std::string Field(const DiplomRec& r, StrField f) {
  return HtmlEscaped(AnsiToUtf8(r.Get(f)));
}

std::string Date(int32_t day) {
  const int32_t d = ShownDate(day);
  return d < 0 ? "-" : DayText(d);
}

// A text with its line breaks and tabs kept (its paragraph keeps white space as it is, so a tab
// spaces columns apart); other control characters (a memo's end marks) are left out.
std::string Paragraphs(const std::string& ansi) {
  std::string out;
  for (const char c : HtmlEscaped(AnsiToUtf8(ansi))) {
    if (c == '\n') {
      out += "<br>";
    } else if (c == '\t' || static_cast<unsigned char>(c) >= 0x20) {
      out += c;
    }
  }
  return out.empty() ? "-" : out;
}

std::string Row(const char* label, const std::string& value) {
  return std::string("<tr><td><b>") + label + "</b></td><td>" + value + "</td></tr>\n";
}

std::string Joined(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

// A contact as a row of the QSO table (its texts are UTF-8 already).
std::string QsoRow(const SheetQsoRow& q, bool withUnits) {
  std::string row = "<tr>";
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
                           int qsoRows, const std::vector<SheetQsoRow>& qsos) {
  const std::string manager = Joined({Field(r, diplom::MAnrede), Field(r, diplom::MVorname),
                                      Field(r, diplom::MNachname), Field(r, diplom::MCall)});
  const std::string street = Joined({Field(r, diplom::MStrasse), Field(r, diplom::MHausnr)});
  std::string place = Field(r, diplom::MLandKZ);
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
  h += Row("Punkte", Field(r, diplom::Punkte) + " von " + Field(r, diplom::Punktziel) +
                         " (Stand vom " + Date(r.GetInt(diplom::AktDatum)) + ")");
  h += "</table>\n";
  const char* const keepSpaces = "<p style=\"white-space: pre-wrap\">";
  h += "<h3>Ausschreibung</h3>\n" + std::string(keepSpaces) + Paragraphs(text) + "</p>\n";
  h += "<h3>Eigene Notiz</h3>\n" + std::string(keepSpaces) + Paragraphs(note) + "</p>\n";
  h += "<h3>QSO-Liste</h3>\n";
  h += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\">\n<tr>";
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
  for (int i = static_cast<int>(qsos.size()); i < qsoRows; ++i) {
    h += "<tr><td>&nbsp;</td><td></td><td></td><td></td><td></td><td></td>";
    h += withUnits ? "<td></td><td></td></tr>\n" : "</tr>\n";
  }
  h += "</table>\n</body></html>\n";
  return h;
}

bool AwardSheetHtmlWithTexts(const DiplomRec& award, const std::vector<SheetQsoRow>& qsos,
                             std::string& html, const char*& unreadable) {
  std::string text;
  std::string note;
  if (ReadText(award.Get(diplom::DText), text, &unreadable) == kTextUnreadable ||
      ReadText(award.Get(diplom::EText), note, &unreadable) == kTextUnreadable) {
    return false;
  }
  html = AwardSheetHtml(award, text, note, 20, qsos);
  return true;
}
