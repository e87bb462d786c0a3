#include "userlog/adif.h"

#include "engine/dateconv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// Each fault is refused whole, with the line where it lies.
TEST(Adif, DamagedFilesAreRefusedWithTheirLine) {
  const struct {
    const char* What;
    std::string Bytes;
    int Line;
  } cases[] = {
      {"length too long", "<EOH>\n<CALL:2>AB <EOR>\n<CALL:9>CD <EOR>\n<CALL:2>EF <EOR>\n", 3},
      {"length too short", "<EOH>\n<CALL:2>AB <EOR>\n<CALL:2>CDE <EOR>\n", 3},
      {"cut in a value", "<EOH>\n<CALL:2>AB <EOR>\n<CALL:6>CD", 3},
      {"cut in a record", "<EOH>\n<CALL:2>AB <EOR>\n<CALL:2>CD <BAND:3>20m\n", 3},
      {"cut in a tag", "<EOH>\n<CALL:2>AB <EOR>\n<CALL:2", 3},
      {"junk in a value", "<EOH>\n<CALL:2>A\x01 <EOR>\n", 2},
      {"junk between fields", "<EOH>\n<CALL:2>AB \x00\x07 <EOR>\n"s, 2},
      {"length not a number", "<EOH>\n\n<CALL:x>AB <EOR>\n", 3},
      {"field without length", "<EOH>\n<CALL>AB <EOR>\n", 2},
      {"no end of header", "binary \x7F\x02 junk without tags", 1},
      {"xml: tags do not match", "<ADX><RECORDS>\n<RECORD><CALL>AB</BAND></RECORD>", 2},
      {"xml: cut", "<?xml version=\"1.0\"?>\n<ADX><RECORDS>\n<RECORD><CALL>AB</CALL>", 3},
      {"xml: unknown entity", "<ADX><RECORDS><RECORD>\n<CALL>A&foo;</CALL></RECORD>", 2},
      {"xml: element in a field",
       "<ADX><RECORDS><RECORD><CALL>\n<X>A</X></CALL></RECORD></RECORDS></ADX>", 2},
      {"xml: text outside fields", "<ADX><RECORDS><RECORD>AB</RECORD></RECORDS></ADX>", 1},
      {"xml: not UTF-8", "<ADX>\n<RECORDS><RECORD><CALL>\xFC</CALL></RECORD></RECORDS></ADX>", 2},
      {"xml: junk", "<ADX><RECORDS>\n<RECORD><CALL>A\x02</CALL>", 2},
  };
  for (const auto& c : cases) {
    const AdifResult r = ReadAdif(c.Bytes);
    EXPECT_FALSE(r.Ok()) << c.What;
    EXPECT_TRUE(r.Records.empty()) << c.What;
    EXPECT_EQ(r.Result.Line, c.Line) << c.What << ": " << LogText(r.Result, LogLanguage::kEnglish);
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
  };
  for (const auto& [r, error] : bad) {
    Qso q;
    EXPECT_EQ(QsoFromAdif(r, q).Error, error) << Shown({r});
  }
}

}  // namespace adif_test
