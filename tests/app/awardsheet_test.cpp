#include "app/awardsheet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/dateconv.h"

namespace {

bool Has(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

// The award's data and address, both texts with their line breaks (and without a memo's end
// marks), umlauts as UTF-8, markup characters as entities, and the QSO table's titles and rows.
TEST(AwardSheet, HoldsTheAwardTheManagerTheTextsAndTheQsoTable) {
  uint8_t bytes[kDiplomRecLen] = {};
  const DiplomRec r(bytes);
  r.SetInt(diplom::DipNr, 4711);
  r.Set(diplom::DName, "K\xFCsten <&> \"Diplom\"");
  r.Set(diplom::MAnrede, "Herr");
  r.Set(diplom::MVorname, "J\xF6rg");
  r.Set(diplom::MNachname, "M\xFCller");
  r.Set(diplom::MCall, "DL1ABC");
  r.Set(diplom::MStrasse, "Hauptstr.");
  r.Set(diplom::MHausnr, "1a");
  r.Set(diplom::MLandKZ, "D");
  r.Set(diplom::MPLZ, "12345");
  r.Set(diplom::MOrt, "K\xF6ln");
  r.Set(diplom::Punkte, "12");
  r.Set(diplom::Punktziel, "100");
  r.SetInt(diplom::AktDatum, DayNumberOf(5, 3, 1998));
  const std::string h = AwardSheetHtml(r, "Zeile 1\r\nZeile 2\x1A\x1A", "", 3);
  EXPECT_TRUE(Has(h, "Diplomantrag: Küsten &lt;&amp;&gt; &quot;Diplom&quot;</h2>")) << h;
  EXPECT_TRUE(Has(h, "Herr Jörg Müller DL1ABC<br>Hauptstr. 1a<br>D-12345 Köln")) << h;
  EXPECT_TRUE(Has(h, "12 von 100 (Stand vom 05.03.1998)"));
  EXPECT_TRUE(Has(h, "<p style=\"white-space: pre-wrap\">Zeile 1<br>Zeile 2</p>")) << h;
  EXPECT_FALSE(Has(h, "Eigene Notiz")) << "an empty note has no heading";
  EXPECT_TRUE(Has(h,
                  "<th>Rufzeichen</th><th>Datum</th><th>Zeit (UTC)</th><th>Band</th>"
                  "<th>Betriebsart</th><th>Rapport</th>"));
  size_t rows = 0;
  for (size_t at = h.find("<tr><td>&nbsp;"); at != std::string::npos;
       at = h.find("<tr><td>&nbsp;", at + 1)) {
    ++rows;
  }
  EXPECT_EQ(rows, 3u);
}

// The applicant block: the station data as given, each empty field a line to fill in by hand
// (two for the address), the date, and a line to sign; no "-" stands for an empty field.
TEST(AwardSheet, ApplicantBlockFillsWhatIsKnownAndLeavesLinesForTheRest) {
  uint8_t bytes[kDiplomRecLen] = {};
  const DiplomRec r(bytes);
  r.Set(diplom::Punkte, "3");
  const std::string line = "______________________________";
  SheetApplicant a;
  a.Station.Call = "DL9ZZZ";
  a.Station.Name = "J\xF6rg <M>";
  a.Station.Address = "Weg 1\n12345 Ort";
  a.Date = "14.12.2026";
  const std::string h = AwardSheetHtml(r, "", "", 1, {}, a);
  EXPECT_TRUE(Has(h, "<h3>Antragsteller</h3>")) << h;
  EXPECT_TRUE(Has(h, "<td><b>Rufzeichen</b></td><td>DL9ZZZ</td>")) << h;
  EXPECT_TRUE(Has(h, "<td><b>Name</b></td><td>Jörg &lt;M&gt;</td>"));
  EXPECT_TRUE(Has(h, "<td><b>Anschrift</b></td><td>Weg 1<br>12345 Ort</td>"));
  EXPECT_TRUE(Has(h, "<td><b>DOK</b></td><td>" + line + "</td>"));
  EXPECT_TRUE(Has(h, "<td><b>Datum</b></td><td>14.12.2026</td>"));
  EXPECT_TRUE(Has(h, "<td><b>Unterschrift</b></td><td><br>" + line + "</td>"));
  // The points without a target or a date, and no section for empty texts.
  EXPECT_TRUE(Has(h, "<td><b>Punkte</b></td><td>3</td>")) << h;
  EXPECT_FALSE(Has(h, "Stand vom"));
  EXPECT_FALSE(Has(h, "<h3>Ausschreibung</h3>"));
  EXPECT_FALSE(Has(h, ">-<"));
  const std::string empty = AwardSheetHtml(r, "", "", 1);
  EXPECT_TRUE(Has(empty, "<td><b>Anschrift</b></td><td>" + line + "<br><br>" + line + "</td>"));
  EXPECT_TRUE(Has(empty, "<td><b>Rufzeichen</b></td><td>" + line + "</td>"));
}

}  // namespace
