#include "userlog/logimport.h"
#include "userlog/qsofile.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

// A damaged file, or one QSO without a date, adds nothing at all; the log stays as it was.
TEST_F(QsoLogTest, DamagedFileImportsNothing) {
  ASSERT_TRUE(ImportLog(Adif("utf8.adx")).Result.Ok());
  const std::string good = "<CALL:5>K1ABC <QSO_DATE:8>20240101 <EOR>\n";
  const struct {
    std::string Bytes;
    int Line;
  } cases[] = {
      {good + good + "<CALL:5>K2ABC <QSO_DATE:8>2024", 3},
      {good + "<CALL:5>K3ABC <EOR>\n" + good, 2},
      {good + "\n\n<CALL:5>K4ABC <QSO_DATE:7>2024010 <EOR>\n", 4},
  };
  for (const auto& c : cases) {
    const LogImportSummary s = ImportLogBytes(c.Bytes);
    EXPECT_FALSE(s.Parsed);
    EXPECT_EQ(s.Result.Line, c.Line) << LogText(s.Result, LogLanguage::kEnglish);
    EXPECT_EQ(s.Stored.Added, 0);
    EXPECT_EQ(LogQsoCount(), 4);
  }
  const LogImportSummary missing = ImportLog(dir_.File("nothing.adi"));
  EXPECT_EQ(missing.Result, LogResult::Fail(LogError::kFileNotFound).At(dir_.File("nothing.adi")));
  const LogImportSummary folder = ImportLog(dir_.Path());
  EXPECT_EQ(folder.Result.Error, LogError::kFileIsFolder);
  EXPECT_EQ(LogQsoCount(), 4);
}

TEST_F(QsoLogTest, NoLogIsAnEmptyLogAndNoFileIsMade) {
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(LogQsoCount(), 0);
  EXPECT_NE(access(kLogFileName, F_OK), 0);
}

}  // namespace
