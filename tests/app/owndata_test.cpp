#include "app/owndata.h"

#include <gtest/gtest.h>

#include "engine/dateconv.h"

namespace {

TEST(OwnData, LineFormatAndRoundTrip) {
  uint8_t a[kDiplomRecLen], b[kDiplomRecLen];
  DiplomRec r(a), back(b);
  r.Clear();
  r.Set(diplom::DName, "Worked All Germany");
  r.Set(diplom::DAusgeber, "DARC");
  r.SetInt(diplom::Eindatum, DayNumberOf(5, 3, 1998));
  r.SetInt(diplom::Editdatum, NoDate);
  r.SetInt(diplom::AktDatum, DayNumberOf(31, 12, 2024));
  r.Set(diplom::MCall, "DL1ABC");
  r.Set(diplom::DPrefix, "DL");
  r.Set(diplom::DText, "       123");
  r.SetInt(diplom::DipNr, 4711);
  r.SetChar(diplom::Worked, 'J');
  r.Set(diplom::Punkte, "12");
  r.Set(diplom::Kurztext, "Kurz; mit Semikolon");
  r.SetChar(diplom::Eigen, 'E');
  const std::string line = FormatOwnLine(r);
  EXPECT_EQ(
      line,
      "Worked All Germany;DARC;;05.03.1998;  .  .    ;31.12.2024;;;;;;;;DL1ABC;;DL;       123;"
      "4711;J;12;;;;E;Kurz; mit Semikolon");
  EXPECT_TRUE(ParseOwnLine(line, back));
  // The short text is the rest of the line, ";" and all.
  EXPECT_EQ(0, std::memcmp(a, b, kDiplomRecLen));
}

TEST(OwnData, ShortAndDamagedLines) {
  uint8_t a[kDiplomRecLen];
  DiplomRec r(a);
  EXPECT_FALSE(ParseOwnLine("Only a name", r));  // no award number
  EXPECT_EQ(r.Get(diplom::DName), "Only a name");
  EXPECT_EQ(r.GetInt(diplom::Eindatum), NoDate);
  EXPECT_EQ(r.GetChar(diplom::Worked), '\0');
  EXPECT_EQ(r.GetChar(diplom::Eigen), 'E');
  EXPECT_EQ(r.Get(diplom::Kurztext), "");

  EXPECT_FALSE(ParseOwnLine("N;A;B;xx;;;;;;;;;;;;;;12x;J", r));  // edited by hand
  EXPECT_EQ(r.GetInt(diplom::DipNr), 0);
  EXPECT_EQ(r.Get(diplom::DName), "N");
  EXPECT_EQ(r.GetChar(diplom::Worked), 'J');

  const std::string longName(300, 'n');
  EXPECT_FALSE(ParseOwnLine(longName, r));
  EXPECT_EQ(r.Get(diplom::DName).size(), 100u);  // cut to the field
}

}  // namespace
