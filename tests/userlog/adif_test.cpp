#include "userlog/adif.h"

#include "engine/dateconv.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/dateconv.h"
#include "userlog/logimport.h"
#include "userlog/qsofile.h"

namespace adif_test {  // named: the suite's files are compiled together

using namespace std::string_literals;

std::string FileText(const std::string& name) {
  std::ifstream in(std::string(ADIF_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The generator's expected.txt: blocks of "NAME<TAB>VALUE" lines, a blank line after each.
std::vector<AdifRecord> Expected() {
  std::vector<AdifRecord> records(1);
  std::istringstream in(FileText("expected.txt"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) {
      records.emplace_back();
      continue;
    }
    const size_t tab = line.find('\t');
    records.back().Fields.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  records.pop_back();
  return records;
}

std::string Shown(const std::vector<AdifRecord>& records) {
  std::string out;
  for (const AdifRecord& r : records) {
    for (const AdifField& f : r.Fields) out += f.Name + "=" + f.Value + "\n";
    out += "--\n";
  }
  return out;
}

// Every form a logger writes reads back as the generator wrote it: the tag form with lengths in
// bytes or in characters, UTF-8 or Latin-1; the XML form in UTF-8 or ISO-8859-1; and the same
// QSOs as an independent writer wrote them (formatter.adi, from crosscheck.js).
TEST(Adif, EveryFormReadsBackAsWritten) {
  const std::string expected = Shown(Expected());
  ASSERT_NE(expected.find("COUNTRY=France ßäöüÄÖÜ"), std::string::npos);
  for (const char* file : {"utf8_bytes.adi", "utf8_chars.adi", "latin1.adi", "utf8.adx",
                           "latin1.adx", "formatter.adi"}) {
    const AdifResult r = ReadAdif(FileText(file));
    ASSERT_TRUE(r.Ok()) << file << ": " << LogText(r.Result, LogLanguage::kEnglish);
    EXPECT_EQ(Shown(r.Records), expected) << file;
  }
}

TEST(Adif, RecordsKnowTheirLines) {
  const AdifResult r =
      ReadAdif("<EOH>\n<CALL:2>AB <QSO_DATE:8>20240101 <EOR>\n\n<call:2>CD\n<eor>");
  ASSERT_TRUE(r.Ok()) << LogText(r.Result, LogLanguage::kEnglish);
  ASSERT_EQ(r.Records.size(), 2u);
  EXPECT_EQ(r.Records[0].Line, 2);
  EXPECT_EQ(r.Records[1].Line, 4);
  EXPECT_EQ(*r.Records[1].Find("CALL"), "CD");
}

// In the XML form an APP element is named by its program and field, a USERDEF element by its
// field; without those attributes either keeps its element name (never an empty name).
TEST(Adif, XmlApplicationAndUserFieldsAreNamed) {
  const AdifResult r = ReadAdif(
      "<ADX><RECORDS><RECORD><CALL>K1ABC</CALL>"
      "<APP PROGRAMID='Log' FIELDNAME='x' TYPE='S'>a&amp;b&#228;<![CDATA[<c>]]></APP>"
      "<USERDEF FIELDNAME=\"sota\">1</USERDEF><USERDEF>2</USERDEF><APP>3</APP>"
      "<!-- c --></RECORD></RECORDS></ADX>");
  ASSERT_TRUE(r.Ok()) << LogText(r.Result, LogLanguage::kEnglish);
  EXPECT_EQ(Shown(r.Records), "CALL=K1ABC\nAPP_LOG_X=a&bä<c>\nSOTA=1\nUSERDEF=2\nAPP=3\n--\n");
}

std::string Lines(const std::vector<LogResult>& skipped) {
  std::string out;
  for (const LogResult& r : skipped) out += (out.empty() ? "" : ",") + std::to_string(r.Line);
  return out;
}

// How files as loggers and services write them are read: text between fields and after the last
// record is skipped, a header is dropped (also one that begins with "<"), a record with a fault
// is skipped and named with its line while the rest is read, a file cut short keeps the records
// before the cut and names the cut's line, and a file is refused only when nothing in it reads.
TEST(Adif, ReadingCases) {
  const std::string ab = "<CALL:2>AB <EOR>\n";
  const struct {
    const char* What;
    std::string Bytes;
    std::string Calls;    // the CALL of each record read, "|" after each
    std::string Skipped;  // the lines named as skipped or cut
    int Refused;          // the line of a refusal, 0 when the file is read
  } cases[] = {
      {"comments after values",
       "<EOH>\n<CALL:5>KD4LV  // a call\n<MY_STATE:2>WI // Wisconsin\n"
       "<EOR>\n",
       "KD4LV|", "", 0},
      {"text after the last record", "<EOH>\n" + ab + "stray text", "AB|", "", 0},
      {"end marks outside records", "<EOH>\n" + ab + "<APP_LoTW_EOF>\n<EOF>\n\x1A", "AB|", "", 0},
      {"header beginning with <", "<ADIF_VER:5>3.1.4 <PROGRAMID:1>X <EOH>\n" + ab, "AB|", "", 0},
      {"only a header beginning with <", "<ADIF_VER:5>3.1.4 <PROGRAMID:1>X <EOH>\n", "", "", 0},
      {"header length one short", "<ADIF_VER:4>3.1.4 <EOH>\n" + ab, "AB|", "", 0},
      {"header length one long", "<PROGRAMID:2>X<EOH>\n" + ab, "AB|", "", 0},
      {"header of text without <EOH>", "Log of DL1ABC\n" + ab, "AB|", "", 0},
      {"types, lower case, BOM, CR LF", "\xEF\xBB\xBF<eoh>\r\n<call:6:S>dl1abc <Eor>\r\n",
       "dl1abc|", "", 0},
      {"a less-than sign in a value and in a comment",
       "<EOH>\n<CALL:2>AB <COMMENT:5>a <b> // <-- note\n<EOR>\n", "AB|", "", 0},
      {"length too long", "<EOH>\n" + ab + "<CALL:9>CD <EOR>\n" + "<CALL:2>EF <EOR>\n", "AB|EF|",
       "3", 0},
      {"length too short", "<EOH>\n" + ab + "<CALL:2>CDE <EOR>\n" + ab, "AB|AB|", "3", 0},
      {"length too short outside the contact's fields", "<EOH>\n<CALL:2>AB <ADDRESS:3>x==x<EOR>\n",
       "AB|", "", 0},
      {"length not a number", "<EOH>\n\n<CALL:x>AB <EOR>\n" + ab, "AB|", "3", 0},
      {"field without length in a record", "<EOH>\n<CALL>AB <EOR>\n" + ab, "AB|", "2", 0},
      {"junk in a value", "<EOH>\n<CALL:2>A\x01 <EOR>\n" + ab, "AB|", "2", 0},
      {"junk between fields", "<EOH>\n<CALL:2>AB \x00\x07 <EOR>\n"s + ab, "AB|", "2", 0},
      {"records run together", "<EOH>\n<CALL:2>CD <MO" + ab + ab, "AB|", "2", 0},
      {"cut in a value", "<EOH>\n" + ab + "<CALL:6>CD", "AB|", "3", 0},
      {"cut in a record", "<EOH>\n" + ab + "<CALL:2>CD <BAND:3>20m\n", "AB|", "3", 0},
      {"cut in a tag", "<EOH>\n" + ab + "<CALL:2", "AB|", "3", 0},
      {"empty file", "", "", "", 0},
      {"no record, no header", "binary \x7F\x02 junk without tags", "", "", 1},
      {"xml: cut after a record",
       "<ADX><RECORDS><RECORD><CALL>AB</CALL></RECORD>\n<RECORD><CALL>CD", "AB|", "2", 0},
      {"xml: tags do not match", "<ADX><RECORDS>\n<RECORD><CALL>AB</BAND></RECORD>", "", "", 2},
      {"xml: cut", "<?xml version=\"1.0\"?>\n<ADX><RECORDS>\n<RECORD><CALL>AB</CALL>", "", "", 3},
      {"xml: unknown entity", "<ADX><RECORDS><RECORD>\n<CALL>A&foo;</CALL></RECORD>", "", "", 2},
      {"xml: element in a field",
       "<ADX><RECORDS><RECORD><CALL>\n<X>A</X></CALL></RECORD></RECORDS></ADX>", "", "", 2},
      {"xml: text outside fields", "<ADX><RECORDS><RECORD>AB</RECORD></RECORDS></ADX>", "", "", 1},
      {"xml: not UTF-8", "<ADX>\n<RECORDS><RECORD><CALL>\xFC</CALL></RECORD></RECORDS></ADX>", "",
       "", 2},
      {"xml: junk", "<ADX><RECORDS>\n<RECORD><CALL>A\x02</CALL>", "", "", 2},
  };
  for (const auto& c : cases) {
    const AdifResult r = ReadAdif(c.Bytes);
    std::string calls;
    for (const AdifRecord& rec : r.Records) {
      calls += (rec.Find("CALL") ? *rec.Find("CALL") : "?") + "|";
      EXPECT_EQ(rec.Find("ADIF_VER"), nullptr) << c.What;
      EXPECT_EQ(rec.Find("PROGRAMID"), nullptr) << c.What;
    }
    EXPECT_EQ(calls, c.Calls) << c.What;
    EXPECT_EQ(Lines(r.Skipped), c.Skipped) << c.What;
    EXPECT_EQ(r.Ok(), c.Refused == 0) << c.What;
    EXPECT_EQ(r.Result.Line, c.Refused)
        << c.What << ": " << LogText(r.Result, LogLanguage::kEnglish);
  }
}

// The QSO takes the fields it uses; the others are kept aside whole, in their order,
// a band missing is taken from the frequency, calls and modes are upper-cased.
TEST(Adif, QsoTakesItsFieldsAndKeepsTheOthersAside) {
  const AdifResult r = ReadAdif(FileText("latin1.adi"));
  ASSERT_TRUE(r.Ok());
  Qso q;
  ASSERT_TRUE(QsoFromAdif(r.Records[0], q).Ok());
  EXPECT_EQ(q.Call, "DL1ABC");
  EXPECT_EQ(q.Time, "1304");
  EXPECT_EQ(q.Band, "20m");
  EXPECT_EQ(q.Mode, "SSB");
  EXPECT_EQ(q.Submode, "USB");
  EXPECT_EQ(q.Freq, "14.195");
  EXPECT_EQ(q.RstSent + "/" + q.RstRcvd, "59/57");
  EXPECT_EQ(q.Dxcc, "230");
  EXPECT_EQ(q.Country, "Fed. Rep. of Germany");
  EXPECT_EQ(q.Fields, (std::vector<AdifField>{{"NAME", "Jürgen Müller"}, {"QTH", "Köln-Süd"}}));
  EXPECT_EQ(q.Field("QTH"), "Köln-Süd");
  EXPECT_EQ(q.Field("RST_SENT"), "59");
  EXPECT_EQ(q.Field("STATE"), "");
  ASSERT_TRUE(QsoFromAdif(r.Records[2], q).Ok());
  EXPECT_EQ(q.Call, "EA8/DL2XX/P");

  AdifRecord noBand{1, {{"CALL", "k1abc"}, {"QSO_DATE", "20240101"}, {"FREQ", "7.074"}}};
  ASSERT_TRUE(QsoFromAdif(noBand, q).Ok());
  EXPECT_EQ(q.Band, "40m");
  EXPECT_EQ(q.Call, "K1ABC");
}

TEST(Adif, QsoWithoutCallDateOrValidTimeIsRefused) {
  const std::pair<AdifRecord, LogError> bad[] = {
      {{1, {{"QSO_DATE", "20240101"}}}, LogError::kQsoNoCall},
      {{1, {{"CALL", "DL1ABC"}}}, LogError::kQsoBadDate},
      {{1, {{"CALL", "DL1ABC"}, {"QSO_DATE", "20230229"}}}, LogError::kQsoBadDate},
      {{1, {{"CALL", "DL1ABC"}, {"QSO_DATE", "20240101"}, {"TIME_ON", "2460"}}},
       LogError::kQsoBadTime},
      {{1, {{"CALL", "DL1ABCDEFGHIJKLMNOPQRSTU"}, {"QSO_DATE", "20240101"}}},
       LogError::kQsoCallTooLong},
      // A date has four digits of year: "0023" is no year 2023.
      {{1, {{"CALL", "DL1ABC"}, {"QSO_DATE", "00230115"}}}, LogError::kQsoBadDate},
      {{1, {{"CALL", "DL1ABC"}, {"QSO_DATE", "00990101"}}}, LogError::kQsoBadDate},
      {{1, {{"CALL", "DL1ABC"}, {"QSO_DATE", "18991231"}}}, LogError::kQsoBadDate},
  };
  for (const auto& [r, error] : bad) {
    Qso q;
    EXPECT_EQ(QsoFromAdif(r, q).Error, error) << Shown({r});
  }
}

// A contact's confirmations by source: received ("Y", or "V" for a verified card) with its date;
// a "N" or another source's fields confirm nothing.
TEST(Adif, ConfirmationsBySource) {
  Qso q;
  q.Fields = {{"A", "b"},
              {"QSL_RCVD", "Y"},
              {"QSLRDATE", "20240102"},
              {"LOTW_QSL_RCVD", "N"},
              {"EQSL_QSL_RCVD", "V"},
              {"EQSL_QSLRDATE", "2024"}};
  EXPECT_TRUE(q.Confirmed(QslSource::kCard));
  EXPECT_EQ(q.ConfirmedOn(QslSource::kCard), DayNumberOf(2, 1, 2024));
  EXPECT_FALSE(q.Confirmed(QslSource::kLotw));
  EXPECT_EQ(q.ConfirmedOn(QslSource::kLotw), -1);
  EXPECT_TRUE(q.Confirmed(QslSource::kEqsl));
  EXPECT_EQ(q.ConfirmedOn(QslSource::kEqsl), -1);
  EXPECT_FALSE(q.Confirmed(QslSource::kDcl));
}

// The band of a frequency, from the whole band list of the format with its edges; the same under
// a comma-decimal locale (the window runs under the desktop's), where "14.074" must not read as 14.
TEST(Adif, BandOfFrequencyCoversEveryBandInEveryLocale) {
  const std::pair<const char*, const char*> cases[] = {
      {"0.1357", "2190m"},
      {"0.4725", "630m"},
      {"0.502", "560m"},
      {"1.84", "160m"},
      {"3.573", "80m"},
      {"5.357", "60m"},
      {"7.074", "40m"},
      {"10.136", "30m"},
      {"14.074", "20m"},
      {"18.1", "17m"},
      {"21.074", "15m"},
      {"24.915", "12m"},
      {"28.074", "10m"},
      {"40.68", "8m"},
      {"50.313", "6m"},
      {"54", "6m"},
      {"54.5", "5m"},
      {"70.2", "4m"},
      {"144.174", "2m"},
      {"223.5", "1.25m"},
      {"432.065", "70cm"},
      {"903", "33cm"},
      {"1296.2", "23cm"},
      {"2320.2", "13cm"},
      {"3400.1", "9cm"},
      {"5760.1", "6cm"},
      {"10368.2", "3cm"},
      {"24048.2", "1.25cm"},
      {"47088", "6mm"},
      {"76032", "4mm"},
      {"122250", "2.5mm"},
      {"134928", "2mm"},
      {"241920", "1mm"},
      {"300000", "submm"},
      {"7", "40m"},
      {"14.5", ""},
      {"", ""},
      {"abc", ""},
      {"14.074x", ""},
      {"14,074", ""},
      {"-14.074", ""},
      {"0x0E", ""},
      {"1e400", ""},
  };
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    if (std::string(locale) != "C" && german == nullptr) continue;
    std::setlocale(LC_NUMERIC, locale);
    for (const auto& [freq, band] : cases) {
      EXPECT_EQ(BandOfFrequency(freq), band) << freq << " under " << locale;
    }
  }
  std::setlocale(LC_NUMERIC, before.c_str());
  if (german == nullptr) GTEST_SKIP() << "locale de_DE.UTF-8 missing (scripts/setup.sh makes it)";
}

// A mode written as a submode becomes the mode with that submode; a mode of its own, or one
// with its submode given, stays.
TEST(Adif, ModesAreReadInOneSpelling) {
  const struct {
    const char *Mode, *Submode, *WantMode, *WantSubmode;
  } cases[] = {
      {"USB", "", "SSB", "USB"},
      {"lsb", "", "SSB", "LSB"},
      {"FT4", "", "MFSK", "FT4"},
      {"JS8", "", "MFSK", "JS8"},
      {"FST4", "", "MFSK", "FST4"},
      {"Q65", "", "MFSK", "Q65"},
      {"PSK31", "", "PSK", "PSK31"},
      {"QPSK31", "", "PSK", "QPSK31"},
      {"PSK63", "", "PSK", "PSK63"},
      {"JT9E FAST", "", "JT9", "JT9E FAST"},
      {"C4FM", "", "DIGITALVOICE", "C4FM"},
      {"PCW", "", "CW", "PCW"},
      {"USB", "USB", "SSB", "USB"},
      {"", "FT4", "MFSK", "FT4"},
      {"SSB", "USB", "SSB", "USB"},
      {"MFSK", "FT4", "MFSK", "FT4"},
      {"FT8", "", "FT8", ""},
      {"CW", "", "CW", ""},
      {"XYZ", "", "XYZ", ""},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    AdifRecord r{1, {{"CALL", "DL1ABC"}, {"QSO_DATE", "20240101"}}};
    if (*c.Mode != 0) r.Fields.push_back({"MODE", c.Mode});
    if (*c.Submode != 0) r.Fields.push_back({"SUBMODE", c.Submode});
    Qso q;
    ASSERT_TRUE(QsoFromAdif(r, q).Ok());
    EXPECT_EQ(q.Mode + "/" + q.Submode, std::string(c.WantMode) + "/" + c.WantSubmode)
        << c.Mode << "/" << c.Submode;
  }
}

}  // namespace adif_test
