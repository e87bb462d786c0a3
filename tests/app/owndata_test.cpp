#include "app/owndata.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/diplomrec.h"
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

// An own award with every field in use, as a radio amateur fills the entry form.
AwardRecord FullAward() {
  AwardRecord r;
  r.Set(diplom::DName, "Diplom der Stadt Holzminden an der Weser zum Jubilaeum 2024");
  r.Set(diplom::DAusgeber, "DARC OV Holzminden");
  r.Set(diplom::DAusschreibung, "Ausschreibung in der CQ DL, Heft 5 aus dem Jahr 2024");
  r.SetInt(diplom::Eindatum, DayNumberOf(5, 3, 1998));
  r.SetInt(diplom::Editdatum, DayNumberOf(1, 2, 2024));
  r.SetInt(diplom::AktDatum, DayNumberOf(31, 12, 2024));
  r.Set(diplom::MVorname, "Hans-Joachim");
  r.Set(diplom::MNachname, "Mueller-Luedenscheidt");
  r.Set(diplom::MLandKZ, "D");
  r.Set(diplom::MPLZ, "37603");
  r.Set(diplom::MOrt, "Holzminden");
  r.Set(diplom::MStrasse, "Friedrich-Ebert-Strasse");
  r.Set(diplom::MHausnr, "12a");
  r.Set(diplom::MCall, "DL1ABC");
  r.Set(diplom::MAnrede, "Herr");
  r.Set(diplom::DPrefix, "DL");
  r.Set(diplom::DText, "       123");
  r.SetInt(diplom::DipNr, 99870);
  r.SetChar(diplom::Worked, 'J');
  r.Set(diplom::Punkte, "12");
  r.Set(diplom::Punktziel, "50");
  r.Set(diplom::EText, "    200001");
  r.Set(diplom::QRT, "QRT 2030");
  r.Set(diplom::Kurztext, "Kurz");
  r.SetChar(diplom::Eigen, 'E');
  return r;
}

// Whatever the user types comes back whole, in every field: a ";" anywhere, fields together
// longer than 255 characters, line breaks, the escape character itself.
TEST(OwnData, EveryFieldComesBackWholeWhateverWasTyped) {
  struct Case {
    const char* what;
    StrField field;
    std::string text;
  };
  const std::string longText(255, 'k');
  for (const Case& c : {
           Case{"a ; in the name", diplom::DName, "DARC; OV Holzminden"},
           Case{"a ; in the manager's name", diplom::MNachname, "Meier;Schulze"},
           Case{"only ;", diplom::DAusgeber, ";;;"},
           Case{"a long short text", diplom::Kurztext, longText},
           Case{"a long short text with ;", diplom::Kurztext, "a;b" + longText},
           Case{"a line break", diplom::MStrasse, "Haupt\r\nstrasse"},
           Case{"the escape character", diplom::DName, "~s ~~ ~ E~ ~"},
           Case{"the worked flag ;", diplom::QRT, "~"},
       }) {
    SCOPED_TRACE(c.what);
    AwardRecord r = FullAward();
    // Only the field's characters count: the bytes behind them are cleared as a read leaves them.
    std::memset(r.Bytes() + c.field.Offset, 0, size_t(c.field.Max) + 1);
    r.Set(c.field, c.text);
    const std::string line = FormatOwnLine(r);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    AwardRecord back;
    EXPECT_TRUE(ParseOwnLine(line, back));
    EXPECT_EQ(back, r);
    EXPECT_EQ(FormatOwnLine(back), line);
  }
  AwardRecord flag = FullAward();
  flag.SetChar(diplom::Worked, ';');
  AwardRecord back;
  EXPECT_TRUE(ParseOwnLine(FormatOwnLine(flag), back));
  EXPECT_EQ(back, flag);
}

// An award that the plain form holds is written in it byte for byte, and the plain lines of the
// published format read as they always did, a shifting ";" included.
TEST(OwnData, ThePlainFormStaysWhereItHoldsTheAward) {
  AwardRecord award = FullAward();
  // 312 characters in the plain form: escaped, of full length.
  EXPECT_NE(FormatOwnLine(award).find(";E~;Kurz"), std::string::npos);
  std::memset(award.Bytes() + diplom::DName.Offset, 0, size_t(diplom::DName.Max) + 1);
  std::memset(award.Bytes() + diplom::DAusschreibung.Offset, 0,
              size_t(diplom::DAusschreibung.Max) + 1);
  award.Set(diplom::DName, "Leuchtturm-Diplom");
  award.Set(diplom::DAusschreibung, "CQ DL 5/24");
  const std::string line = FormatOwnLine(award);
  EXPECT_EQ(line,
            "Leuchtturm-Diplom;DARC OV Holzminden;CQ DL 5/24;05.03.1998;01.02.2024;31.12.2024;"
            "Hans-Joachim;Mueller-Luedenscheidt;D;37603;Holzminden;Friedrich-Ebert-Strasse;12a;"
            "DL1ABC;Herr;DL;       123;99870;J;12;50;    200001;QRT 2030;E;Kurz");
  AwardRecord back;
  EXPECT_TRUE(ParseOwnLine(line, back));
  EXPECT_EQ(back, award);
  AwardRecord shifted;
  ParseOwnLine("A;B C;D;  .  .    ;  .  .    ;  .  .    ;;;;;;;;;;;;10;J;;;;;E;", shifted);
  EXPECT_EQ(shifted.Get(diplom::DAusgeber), "B C");
  ParseOwnLine("A;x;B;D;  .  .    ;  .  .    ;  .  .    ;;;;;;;;;;;;10;J;;;;;E;", shifted);
  EXPECT_EQ(shifted.Get(diplom::DAusgeber), "x");  // the plain form cannot tell
}

}  // namespace
