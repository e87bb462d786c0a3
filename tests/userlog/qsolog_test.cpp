#include "userlog/logimport.h"
#include "userlog/qsofile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/dateconv.h"
#include "tests/app/appfixture.h"

namespace {

class QsoLogTest : public AppTest {
 protected:
  static std::vector<Qso> Log() {
    std::vector<Qso> all;
    EXPECT_TRUE(ForEachQso([&](const Qso& q) { all.push_back(q); }).Ok());
    return all;
  }
  static std::string Adif(const std::string& path) { return std::string(ADIF_DIR) + "/" + path; }
};

// A log imported again, and the same QSOs in the other form, add nothing; a new QSO is added.
TEST_F(QsoLogTest, ReimportAddsOnlyWhatIsNew) {
  LogImportSummary s = ImportLog(Adif("utf8_bytes.adi"));
  ASSERT_TRUE(s.Parsed) << LogText(s.Result, LogLanguage::kEnglish);
  EXPECT_TRUE(s.Result.Ok());
  EXPECT_EQ(s.Records, 4);
  EXPECT_EQ(s.Stored.Added, 4);
  const std::vector<Qso> first = Log();
  for (const char* again : {"utf8_bytes.adi", "latin1.adx", "utf8_chars.adi"}) {
    s = ImportLog(Adif(again));
    EXPECT_EQ(s.Stored.Added, 0) << again;
    EXPECT_EQ(s.Stored.AlreadyThere, 4) << again;
  }
  EXPECT_EQ(Log(), first);
  // The same contact with its time to the second is the same QSO; another minute is another.
  s = ImportLogBytes(
      "<CALL:6>DL1ABC <QSO_DATE:8>20240315 <TIME_ON:6>130430 <BAND:3>20m <MODE:3>SSB <EOR>"
      "<CALL:6>DL1ABC <QSO_DATE:8>20240315 <TIME_ON:4>1305 <BAND:3>20m <MODE:3>SSB <EOR>");
  EXPECT_EQ(s.Stored.Added, 1);
  EXPECT_EQ(s.Stored.AlreadyThere, 1);
  EXPECT_EQ(LogQsoCount(), 5);
}

// A file that names a QSO twice adds it once, into an empty log as into a filled one.
TEST_F(QsoLogTest, AQsoNamedTwiceIsAddedOnce) {
  const std::string twice =
      "<CALL:5>K1ABC <QSO_DATE:8>20240101 <TIME_ON:4>1200 <EOR>"
      "<CALL:5>K2ABC <QSO_DATE:8>20240101 <TIME_ON:4>1200 <EOR>"
      "<CALL:5>k1abc <QSO_DATE:8>20240101 <TIME_ON:6>120059 <EOR>";
  for (const int before : {0, 2}) {
    const LogImportSummary s = ImportLogBytes(twice);
    EXPECT_EQ(s.Stored.Added, 2 - before);
    EXPECT_EQ(s.Stored.AlreadyThere, 1 + before);
    EXPECT_EQ(LogQsoCount(), 2);
  }
}

// The log gives back every field in date order.
TEST_F(QsoLogTest, LogKeepsEveryFieldInDateOrder) {
  ASSERT_TRUE(ImportLog(Adif("latin1.adx")).Result.Ok());
  const std::vector<Qso> log = Log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].Call, "F5ÄÖÜ");
  EXPECT_EQ(log[0].Date, DayNumberOf(29, 2, 2020));
  EXPECT_EQ(log[0].Country, "France ßäöüÄÖÜ");
  EXPECT_EQ(log[0].Fields, (std::vector<AdifField>{{"MY_GRIDSQUARE", "JO30"}}));
  EXPECT_EQ(log[1].Call, "EA8/DL2XX/P");
  EXPECT_EQ(log[2].Call, "OE3XYZ");
  EXPECT_EQ(log[2].Field("COMMENT"), "a <b> & \"c\" 'd'");
  EXPECT_EQ(log[3].Call, "DL1ABC");
  EXPECT_EQ(log[3].Band, "20m");
}

// A record that is no contact is skipped and named with its line, the others are imported; a
// file cut short keeps the contacts before the cut. Only a file that cannot be read, or holds
// nothing that reads as a record, adds nothing.
TEST_F(QsoLogTest, RecordsThatAreNoContactAreSkipped) {
  ASSERT_TRUE(ImportLog(Adif("utf8.adx")).Result.Ok());
  const auto good = [](const char* call) {
    return "<CALL:5>" + std::string(call) + " <QSO_DATE:8>20240101 <EOR>\n";
  };
  const struct {
    std::string Bytes;
    int Added;
    std::vector<LogError> Skipped;
    int Line;  // of the first skipped
  } cases[] = {
      {good("K1ABC") + good("K2ABC") + "<CALL:5>K3ABC <QSO_DATE:8>2024",
       2,
       {LogError::kAdifPastEnd},
       3},
      {good("K4ABC") + "<CALL:5>K5ABC <EOR>\n" + good("K6ABC"), 2, {LogError::kQsoBadDate}, 2},
      {good("K7ABC") + "\n\n<CALL:5>K8ABC <QSO_DATE:7>2024010 <EOR>\n",
       1,
       {LogError::kQsoBadDate},
       4},
      {"<EOH>\n<QSO_DATE:8>20240101 <EOR>\n<CALL:9>K9ABC <EOR>\n" + good("K9ABC"),
       1,
       {LogError::kQsoNoCall, LogError::kAdifIntoNext},
       2},
  };
  int count = 4;
  for (const auto& c : cases) {
    const LogImportSummary s = ImportLogBytes(c.Bytes);
    EXPECT_TRUE(s.Parsed);
    EXPECT_TRUE(s.Result.Ok()) << LogText(s.Result, LogLanguage::kEnglish);
    EXPECT_EQ(s.Stored.Added, c.Added);
    EXPECT_EQ(s.Records, c.Added);
    ASSERT_EQ(s.Skipped.size(), c.Skipped.size());
    for (size_t i = 0; i < c.Skipped.size(); ++i) EXPECT_EQ(s.Skipped[i].Error, c.Skipped[i]);
    EXPECT_EQ(s.Skipped[0].Line, c.Line) << LogText(s.Skipped[0], LogLanguage::kEnglish);
    count += c.Added;
    EXPECT_EQ(LogQsoCount(), count);
  }
  const LogImportSummary junk = ImportLogBytes("no log \x01 at all");
  EXPECT_FALSE(junk.Parsed);
  EXPECT_EQ(junk.Result.Error, LogError::kAdifNothingRead);
  const LogImportSummary missing = ImportLog(dir_.File("nothing.adi"));
  EXPECT_EQ(missing.Result, LogResult::Fail(LogError::kFileNotFound).At(dir_.File("nothing.adi")));
  const LogImportSummary folder = ImportLog(dir_.Path());
  EXPECT_EQ(folder.Result.Error, LogError::kFileIsFolder);
  EXPECT_EQ(LogQsoCount(), count);
}

// A contact written with a submode as its mode by one program and with mode and submode by
// another is one contact.
TEST_F(QsoLogTest, AModeInEitherSpellingIsOneContact) {
  const std::string head = "<CALL:6>DL1ABC <QSO_DATE:8>20240315 <TIME_ON:4>1304 <BAND:3>20m ";
  EXPECT_EQ(ImportLogBytes(head + "<MODE:3>USB <EOR>" + head + "<MODE:3>FT4 <EOR>").Stored.Added,
            2);
  const LogImportSummary s = ImportLogBytes(head + "<MODE:3>SSB <SUBMODE:3>USB <EOR>" + head +
                                            "<MODE:4>MFSK <SUBMODE:3>FT4 <EOR>");
  EXPECT_EQ(s.Stored.Added, 0);
  EXPECT_EQ(s.Stored.AlreadyThere, 2);
  std::vector<std::string> modes;
  for (const Qso& q : Log()) modes.push_back(q.Mode + "/" + q.Submode);
  std::sort(modes.begin(), modes.end());
  EXPECT_EQ(modes, (std::vector<std::string>{"MFSK/FT4", "SSB/USB"}));
}

// Excerpts of real writers' files (tests/userlog/logs/README.md) are read whole, none skipped:
// free-text headers with fields in them, comments after values, the end mark of a confirmation
// download, mixed-case names. The download's contacts that another logger wrote are found.
TEST_F(QsoLogTest, RealWritersFilesAreReadWhole) {
  const struct {
    const char* File;
    int Records, Added;
  } files[] = {
      {"read-n3fjp.adi", 3, 3},       {"read-lotw-download.adi", 3, 1},
      {"read-skcc-logger.adi", 3, 3}, {"read-qrz-download.adi", 3, 3},
      {"read-log4om.adi", 2, 2},
  };
  for (const auto& f : files) {
    const LogImportSummary s = ImportLog(Adif("../logs/") + f.File);
    EXPECT_TRUE(s.Result.Ok()) << f.File << ": " << LogText(s.Result, LogLanguage::kEnglish);
    EXPECT_TRUE(s.Skipped.empty())
        << f.File << ": " << LogText(s.Skipped[0], LogLanguage::kEnglish);
    EXPECT_EQ(s.Records, f.Records) << f.File;
    EXPECT_EQ(s.Stored.Added, f.Added) << f.File;
  }
  std::map<std::string, Qso> byCall;
  for (const Qso& q : Log()) byCall[q.Call] = q;
  ASSERT_EQ(byCall.size(), 12u);
  const auto shown = [&](const char* call) {
    const Qso& q = byCall[call];
    return q.Band + " " + q.Mode + "/" + q.Submode + " " + ShownTime(q);
  };
  EXPECT_EQ(shown("W3IQ"), "20m CW/ 17:12:27");
  EXPECT_EQ(shown("AD0DB"), "40m SSB/ 15:45:16");
  EXPECT_EQ(shown("KE8LVA"), "40m SSB/LSB 15:07:39");
  EXPECT_EQ(shown("KG9IV"), "2m FM/ 20:15");
  EXPECT_EQ(shown("VE3KZ"), "20m CW/ 20:19:21");
  EXPECT_EQ(byCall["KG9IV"].Field("ADIF_VER"), "");
  EXPECT_EQ(byCall["W3IQ"].Field("MY_STATE"), "WI");
  for (const FieldView& f : byCall["W3IQ"].Fields) {
    EXPECT_EQ(f.Value.find("//"), std::string::npos) << f.Name;
  }
}

// A contact's identity is its call, date, time to the minute, band and mode: each part alone
// tells two contacts apart (a second contact is added); the seconds and the other fields do not
// (the contact is found and merged).
TEST_F(QsoLogTest, IdentityTellsContactsApartByEachPart) {
  const std::string base =
      "<CALL:6>DL1ABC <QSO_DATE:8>20240115 <TIME_ON:4>1304 <BAND:3>20m "
      "<MODE:3>SSB <RST_SENT:2>59 ";
  ASSERT_EQ(ImportLogBytes(base + "<EOR>").Stored.Added, 1);
  const struct {
    const char* What;
    std::string Record;
    int Added;
  } cases[] = {
      {"call", "<CALL:6>DL1ABD <QSO_DATE:8>20240115 <TIME_ON:4>1304 <BAND:3>20m <MODE:3>SSB", 1},
      {"date", "<CALL:6>DL1ABC <QSO_DATE:8>20240116 <TIME_ON:4>1304 <BAND:3>20m <MODE:3>SSB", 1},
      {"year", "<CALL:6>DL1ABC <QSO_DATE:8>20230115 <TIME_ON:4>1304 <BAND:3>20m <MODE:3>SSB", 1},
      {"time", "<CALL:6>DL1ABC <QSO_DATE:8>20240115 <TIME_ON:4>1305 <BAND:3>20m <MODE:3>SSB", 1},
      {"band", "<CALL:6>DL1ABC <QSO_DATE:8>20240115 <TIME_ON:4>1304 <BAND:3>40m <MODE:3>SSB", 1},
      {"mode", "<CALL:6>DL1ABC <QSO_DATE:8>20240115 <TIME_ON:4>1304 <BAND:3>20m <MODE:2>CW", 1},
      {"seconds", "<CALL:6>DL1ABC <QSO_DATE:8>20240115 <TIME_ON:6>130459 <BAND:3>20m <MODE:3>SSB",
       0},
      {"report", base + "<RST_RCVD:2>57", 0},
      {"further field", base + "<A:1>b", 0},
  };
  int count = 1;
  for (const auto& c : cases) {
    EXPECT_EQ(ImportLogBytes(c.Record + " <EOR>").Stored.Added, c.Added) << c.What;
    count += c.Added;
    EXPECT_EQ(LogQsoCount(), count) << c.What;
  }
}

TEST_F(QsoLogTest, NoLogIsAnEmptyLogAndNoFileIsMade) {
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(LogQsoCount(), 0);
  EXPECT_NE(access(kLogFileName, F_OK), 0);
}

}  // namespace

namespace {

// The report column: both reports, one of them named by its side, or nothing.
TEST(ShownReport, NamesTheSideOfALoneReport) {
  const struct {
    const char* sent;
    const char* received;
    const char* shown;
  } cases[] = {
      {"59", "57", "59/57"}, {"59", "", "59 (gegeben)"}, {"", "57", "57 (erhalten)"}, {"", "", ""}};
  for (const auto& c : cases) {
    Qso q;
    q.RstSent = c.sent;
    q.RstRcvd = c.received;
    EXPECT_EQ(ShownReport(q), c.shown) << c.sent << "/" << c.received;
  }
}

}  // namespace
