// The log file (every field kept, written whole, the old record file carried over), the merge of
// a file into the log (confirmations, LoTW downloads) and the export of the log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/dateconv.h"
#include "engine/filetrace.h"
#include "tests/app/appfixture.h"
#include "userlog/adif.h"
#include "userlog/adifwrite.h"
#include "userlog/logimport.h"
#include "userlog/logmerge.h"
#include "userlog/oldlog.h"
#include "userlog/qsofile.h"

namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<Qso> Log() {
  std::vector<Qso> log;
  EXPECT_TRUE(LoadLog(log).Ok());
  return log;
}

// A contact with every kind of value the log must keep as it is.
Qso Awkward() {
  Qso q;
  q.Date = DayNumberOf(31, 12, 2023);
  q.Call = "DL1ABC/P";
  q.Time = "235959";
  q.Band = "2190m";
  q.Mode = "MFSK";
  q.Submode = "FT4";
  q.Country = "Fed. Rep. of Germany äöü";
  q.Fields = {{"COMMENT", "a <b:3> & <EOR> \r\n next line"},
              {"NOTES", std::string(20000, 'n')},
              {"CALL", "a further field named as a member stays one"},
              {"EMPTY", ""}};
  for (int i = 0; i < 300; ++i)
    q.Fields.push_back({"APP_X_F" + std::to_string(i), "ü" + std::to_string(i)});
  return q;
}

using LogStoreTest = AppTest;

// Every field of a contact survives the log file whole, whatever their number and length.
TEST_F(LogStoreTest, LogFileKeepsEveryFieldWhole) {
  Qso plain;
  plain.Date = DayNumberOf(1, 1, 2024);
  plain.Call = "K1ABC";
  const std::vector<Qso> log = {Awkward(), plain};
  ASSERT_TRUE(SaveLog(log).Ok());
  EXPECT_EQ(Log(), log);
  EXPECT_EQ(LogQsoCount(), 2);
}

// A log file that is not whole or not of the form is unreadable, never empty, and an import
// leaves it as it is.
TEST_F(LogStoreTest, DamagedLogIsRefusedAndKept) {
  Qso q = Awkward();
  const std::string good = LogFileBytes({q, q});
  const std::string cases[] = {
      good.substr(0, good.size() - 30),                                    // cut short
      good.substr(0, good.find("<QSO_DATE", good.find("<QSO_DATE") + 1)),  // one contact missing
      good + "x",  // something after the end
      "",          // no header
      LogFileBytes({}).replace(LogFileBytes({}).find("FORM:1>2"), 8, "FORM:1>3"),  // another form
      // more contacts than the file could hold, by far: refused, room for them never asked
      std::string(good).replace(good.find("QSOS:1>2"), 8, "QSOS:15>999999999999999"),
  };
  for (const std::string& bytes : cases) {
    Put(kLogFileName, bytes);
    std::vector<Qso> read;
    EXPECT_EQ(LoadLog(read).Error, LogError::kLogDamaged);
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(LogQsoCount(), -1);
    const LogImportSummary s = ImportLogBytes("<CALL:5>K2ABC <QSO_DATE:8>20240101 <EOR>");
    EXPECT_EQ(s.Result.Error, LogError::kLogDamaged);
    EXPECT_EQ(Content(kLogFileName), bytes);
  }
}

// A log of the earlier record file (written by the program before this form) is read, and carried
// over by the next import; the record file stays as it was.
TEST_F(LogStoreTest, OldRecordFileIsCarriedOver) {
  const std::string fixture = std::string(USERLOG_TESTS_DIR) + "/oldlog/";
  for (const char* name : {"QXDIPLOG.DAT", "QXDIPLOG.IX"}) {
    std::filesystem::copy_file(fixture + name, name);
  }
  const std::string dat = Content("QXDIPLOG.DAT"), ix = Content("QXDIPLOG.IX");
  std::vector<Qso> old = Log();
  ASSERT_EQ(old.size(), 3u);
  EXPECT_EQ(old[0].Call, "OE3XYZ");
  EXPECT_EQ(old[0].Field("STATE"), "NÖ");
  EXPECT_TRUE(old[0].Confirmed(QslSource::kLotw));
  EXPECT_EQ(old[1].Call, "DL1ABC");
  EXPECT_EQ(old[1].Field("NAME"), "Jürgen");
  EXPECT_EQ(old[1].ConfirmedOn(QslSource::kCard), DayNumberOf(1, 4, 2024));
  EXPECT_EQ(old[2].Field("COMMENT"), std::string(300, 'x'));
  EXPECT_EQ(old[2].Field("SOTA_REF"), "");  // cut by the record file's 328 bytes
  // The next import fills in what the record file had to leave out, and writes the new log.
  const std::string oldAdi = FileText(fixture + "old.adi");
  const LogImportSummary s = ImportLogBytes(oldAdi);
  ASSERT_TRUE(s.Result.Ok()) << LogText(s.Result, LogLanguage::kEnglish);
  EXPECT_EQ(s.Stored.Merged, 1);
  EXPECT_EQ(s.Stored.AlreadyThere, 2);
  old[2].Fields.push_back({"SOTA_REF", "W1/HA-001"});
  EXPECT_EQ(Log(), old);
  EXPECT_EQ(Content("QXDIPLOG.DAT"), dat);
  EXPECT_EQ(Content("QXDIPLOG.IX"), ix);
  // From now on the new file is the log, also without the record file.
  std::filesystem::remove("QXDIPLOG.DAT");
  std::filesystem::remove("QXDIPLOG.IX");
  EXPECT_EQ(Log(), old);
}

TEST_F(LogStoreTest, UnreadableOldRecordFileIsNoEmptyLog) {
  Put("QXDIPLOG.DAT", std::string(2048, '\x7f'));
  std::vector<Qso> read;
  EXPECT_FALSE(LoadLog(read).Ok());
  EXPECT_FALSE(ImportLogBytes("<CALL:5>K2ABC <QSO_DATE:8>20240101 <EOR>").Result.Ok());
  EXPECT_NE(access(kLogFileName, F_OK), 0);
}

// ---- Merging ------------------------------------------------------------------------------------

const char* const kLogger =
    "<ADIF_VER:5>3.1.4 <PROGRAMID:6>Logger <EOH>\n"
    "<CALL:6>DL1ABC <QSO_DATE:8>20240315 <TIME_ON:4>1304 <BAND:3>20m <MODE:3>SSB <SUBMODE:3>USB "
    "<QSL_RCVD:1>N <EOR>\n"
    "<CALL:5>K1ABC <QSO_DATE:8>20240101 <TIME_ON:4>2350 <BAND:3>40m <MODE:2>CW <EOR>\n"
    "<CALL:6>JA1XYZ <QSO_DATE:8>20240102 <TIME_ON:4>0800 <BAND:3>15m <MODE:3>FT8 <EOR>\n"
    "<CALL:6>VK2ABC <QSO_DATE:8>20240103 <TIME_ON:4>0900 <BAND:3>10m <MODE:3>FT8 <QSL_RCVD:1>Y "
    "<QSLRDATE:8>20240201 <EOR>\n";

// A confirmation download of LoTW: its QSL_RCVD are the service's confirmations, matched as the
// service matches (a few minutes off, phone written otherwise, past midnight); one it confirms
// that the log lacks is added.
const char* const kLotwDownload =
    "ARRL Logbook of the World Status Report\n<PROGRAMID:4>LoTW\n<APP_LoTW_NUMREC:1>4\n<eoh>\n"
    "<APP_LoTW_OWNCALL:5>DL0XX <CALL:6>DL1ABC <BAND:3>20M <MODE:3>SSB <APP_LoTW_MODEGROUP:5>PHONE "
    "<QSO_DATE:8>20240315 <TIME_ON:6>131000 <QSL_RCVD:1>Y <QSLRDATE:8>20240320 <DXCC:3>230 <EOR>\n"
    "<CALL:5>K1ABC <BAND:3>40M <MODE:2>CW <QSO_DATE:8>20240102 <TIME_ON:6>001500 "
    "<QSL_RCVD:1>Y <QSLRDATE:8>20240321 <EOR>\n"
    "<CALL:6>JA1XYZ <BAND:3>15M <MODE:4>RTTY <QSO_DATE:8>20240102 <TIME_ON:6>080000 "
    "<QSL_RCVD:1>Y <QSLRDATE:8>20240322 <EOR>\n"
    "<CALL:5>ZL1AA <BAND:3>20M <MODE:3>FT8 <QSO_DATE:8>20240105 <TIME_ON:6>101500 "
    "<QSL_RCVD:1>Y <QSLRDATE:8>20240323 <EOR>\n";

TEST_F(LogStoreTest, LotwDownloadConfirmsExactlyItsContacts) {
  ASSERT_EQ(ImportLogBytes(kLogger).Stored.Added, 4);
  const LogImportSummary s = ImportLogBytes(kLotwDownload);
  ASSERT_TRUE(s.Result.Ok()) << LogText(s.Result, LogLanguage::kEnglish);
  EXPECT_EQ(s.Records, 4);
  EXPECT_EQ(s.Stored.Confirmed, 3);  // DL1ABC, K1ABC; JA1XYZ by RTTY is a data contact as FT8 is
  EXPECT_EQ(s.Stored.Added, 1);      // ZL1AA
  const std::vector<Qso> log = Log();
  ASSERT_EQ(log.size(), 5u);
  std::vector<std::string> lotw, card;
  for (const Qso& q : log) {
    if (q.Confirmed(QslSource::kLotw)) lotw.push_back(q.Call);
    if (q.Confirmed(QslSource::kCard)) card.push_back(q.Call);
  }
  EXPECT_EQ(lotw, (std::vector<std::string>{"K1ABC", "JA1XYZ", "ZL1AA", "DL1ABC"}));
  EXPECT_EQ(card, (std::vector<std::string>{"VK2ABC"}));  // the log's own card, no other
  const Qso& dl = log[4];
  EXPECT_EQ(dl.Time, "1304");  // the log's identity stays
  EXPECT_EQ(dl.Field("QSL_RCVD"), "N");
  EXPECT_EQ(dl.ConfirmedOn(QslSource::kLotw), DayNumberOf(20, 3, 2024));
  EXPECT_EQ(dl.Dxcc, "230");  // filled in
  // The same download again changes nothing and adds nothing.
  const LogImportSummary again = ImportLogBytes(kLotwDownload);
  EXPECT_EQ(again.Stored.Added, 0);
  EXPECT_EQ(again.Stored.Confirmed, 0);
  EXPECT_EQ(Log(), log);
}

// A confirmation is never taken back; a field the log lacks is filled in; a value the log has
// stays, and the difference is counted.
TEST_F(LogStoreTest, MergeAddsAndNeverTakesBack) {
  ImportLogBytes(kLogger);
  const LogImportSummary s = ImportLogBytes(
      "<CALL:6>VK2ABC <QSO_DATE:8>20240103 <TIME_ON:6>090012 <BAND:3>10m <MODE:3>FT8 "
      "<QSL_RCVD:1>N <QSLRDATE:0> <STATE:3>NSW <EOR>\n"
      "<CALL:6>DL1ABC <QSO_DATE:8>20240315 <TIME_ON:4>1304 <BAND:3>20m <MODE:3>SSB "
      "<SUBMODE:3>LSB <EQSL_QSL_RCVD:1>Y <EQSL_QSLRDATE:8>20240401 <EOR>\n"
      "<CALL:5>K1ABC <QSO_DATE:8>20240101 <TIME_ON:4>2350 <BAND:3>40m <MODE:2>CW <EOR>\n");
  ASSERT_TRUE(s.Result.Ok());
  EXPECT_EQ(s.Stored.Merged, 1);        // VK2ABC gained STATE
  EXPECT_EQ(s.Stored.Confirmed, 1);     // DL1ABC by eQSL
  EXPECT_EQ(s.Stored.AlreadyThere, 1);  // K1ABC
  EXPECT_EQ(s.Stored.Differing, 1);     // DL1ABC's submode
  const std::vector<Qso> log = Log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[2].Call, "VK2ABC");
  EXPECT_EQ(log[2].ConfirmedOn(QslSource::kCard), DayNumberOf(1, 2, 2024));
  EXPECT_EQ(log[2].Field("STATE"), "NSW");
  EXPECT_EQ(log[3].Submode, "USB");
  EXPECT_EQ(log[3].ConfirmedOn(QslSource::kEqsl), DayNumberOf(1, 4, 2024));
}

// The service's match: each part of it, left out, lets one of these cases through.
TEST(LotwMatch, SameCallBandModeGroupWithinThirtyMinutes) {
  Qso logged;
  logged.Call = "K1ABC";
  logged.Date = DayNumberOf(1, 1, 2024);
  logged.Time = "2350";
  logged.Band = "40m";
  logged.Mode = "SSB";
  const struct {
    const char* What;
    std::string Call, Band, Mode;
    int Day;
    std::string Time;
    bool Same;
  } cases[] = {
      {"the same", "K1ABC", "40m", "SSB", 1, "2350", true},
      {"phone written as USB", "K1ABC", "40m", "USB", 1, "2350", true},
      {"30 minutes later, past midnight", "K1ABC", "40m", "AM", 2, "002000", true},
      {"30 minutes earlier", "K1ABC", "40m", "FM", 1, "232000", true},
      {"another call", "K1ABD", "40m", "SSB", 1, "2350", false},
      {"another band", "K1ABC", "20m", "SSB", 1, "2350", false},
      {"another mode group", "K1ABC", "40m", "CW", 1, "2350", false},
      {"data against phone", "K1ABC", "40m", "FT8", 1, "2350", false},
      {"31 minutes later", "K1ABC", "40m", "SSB", 2, "002100", false},
      {"31 minutes earlier", "K1ABC", "40m", "SSB", 1, "231900", false},
      {"the same time a day later", "K1ABC", "40m", "SSB", 2, "2350", false},
      {"a day earlier, minutes apart by the clock", "K1ABC", "40m", "SSB", 1, "0005", false},
  };
  for (const auto& c : cases) {
    Qso confirmation = logged;
    confirmation.Call = c.Call;
    confirmation.Band = c.Band;
    confirmation.Mode = c.Mode;
    confirmation.Date = DayNumberOf(c.Day, 1, 2024);
    confirmation.Time = c.Time;
    EXPECT_EQ(SameLotwContact(logged, confirmation), c.Same) << c.What;
  }
  EXPECT_EQ(GroupOfMode("MFSK", "FT4"), ModeGroup::kData);
  EXPECT_EQ(GroupOfMode("SSTV", ""), ModeGroup::kImage);
}

// ---- Writing the log file: a failure or a kill at any point ------------------------------------

struct FailAt {
  int Seen = 0;
  int Fail = -1;
  std::vector<std::string>* States = nullptr;  // the log file's bytes at each point
};

bool Observe(void* context, const FileEvent&) {
  auto* f = static_cast<FailAt*>(context);
  if (f->States != nullptr) f->States->push_back(FileText(kLogFileName));
  return f->Seen++ != f->Fail;
}

// A failure at each write, sync and rename of the log leaves the old log or the new one, and a
// kill at any point (the file as it is when the step begins) the same.
TEST_F(LogStoreTest, SavingTheLogLeavesTheOldOrTheNewLog) {
  ASSERT_TRUE(ImportLogBytes(kLogger).Result.Ok());
  const std::vector<Qso> before = Log();
  std::vector<Qso> after = before;
  after.push_back(Awkward());
  std::sort(after.begin(), after.end(), LogOrderLess);
  std::vector<std::string> states;
  FailAt none{0, -1, &states};
  SetFileObserver(Observe, &none);
  ASSERT_TRUE(SaveLog(after).Ok());
  SetFileObserver(nullptr, nullptr);
  ASSERT_GE(none.Seen, 5);  // create, write (in blocks), sync, rename, folder sync
  for (const std::string& state : states) {
    std::vector<Qso> read;
    ASSERT_TRUE(ParseLogFile(state, read).Ok());
    EXPECT_TRUE(read == before || read == after);
  }
  for (int point = 0; point < none.Seen; ++point) {
    ASSERT_TRUE(SaveLog(before).Ok());
    FailAt fail{0, point, nullptr};
    SetFileObserver(Observe, &fail);
    const bool saved = SaveLog(after).Ok();
    SetFileObserver(nullptr, nullptr);
    EXPECT_FALSE(saved) << point;
    const std::vector<Qso> read = Log();
    EXPECT_TRUE(read == before || read == after) << point;
    EXPECT_NE(access((std::string(kLogFileName) + ".new").c_str(), F_OK), 0) << point;
  }
}

// ---- Export and the round trip ----------------------------------------------------------------

// The contacts of a file (as the import makes them), in log order, one per identity.
std::vector<Qso> ReadBack(const std::string& path) {
  std::vector<Qso> qsos;
  const AdifResult r = ReadAdif(FileText(path), [&](const AdifRecord& rec) {
    Qso q;
    if (QsoFromAdif(rec, q).Ok()) qsos.push_back(q);
  });
  EXPECT_TRUE(r.Ok()) << path << ": " << LogText(r.Result, LogLanguage::kEnglish);
  std::stable_sort(qsos.begin(), qsos.end(), LogOrderLess);
  return qsos;
}

// A real writer's file imported into an empty log and exported holds the same contacts with
// every field; the export imported into another empty log gives the same log. Both forms.
TEST_F(LogStoreTest, ExportRoundTripsRealWritersFiles) {
  const std::string logs = std::string(USERLOG_TESTS_DIR) + "/logs/";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(logs)) {
    if (entry.path().extension() != ".adi") continue;
    ++files;
    const std::string name = entry.path().filename();
    for (const char* to : {"export.adi", "export.adx"}) {
      std::filesystem::remove(kLogFileName);
      const LogImportSummary s = ImportLog(entry.path());
      ASSERT_TRUE(s.Result.Ok()) << name << ": " << LogText(s.Result, LogLanguage::kEnglish);
      const std::vector<Qso> first = Log();
      int count = 0;
      ASSERT_TRUE(ExportLog(dir_.File(to), count).Ok()) << name;
      EXPECT_EQ(count, static_cast<int>(first.size()));
      // Every contact of the file is in the export with every field (a LoTW download's card
      // confirmations are the service's).
      const std::vector<Qso> exported = ReadBack(dir_.File(to));
      EXPECT_EQ(exported, first) << name << " " << to;
      if (SourceOfFile(FileText(entry.path())) == LogSource::kLogger) {
        for (const Qso& q : ReadBack(entry.path())) {
          EXPECT_TRUE(std::any_of(
              first.begin(), first.end(),
              [&](const Qso& l) {
                return l.Call == q.Call && l.Date == q.Date && l.Time == q.Time &&
                       std::all_of(q.Fields.begin(), q.Fields.end(), [&](const FieldView& f) {
                         return f.Value.empty() || l.Field(f.Name) == f.Value;
                       });
              }))
              << name << ": " << q.Call;
        }
      }
      std::filesystem::remove(kLogFileName);
      ASSERT_TRUE(ImportLog(dir_.File(to)).Result.Ok()) << name << " " << to;
      EXPECT_EQ(Log(), first) << name << " " << to;
    }
  }
  EXPECT_GE(files, 8);  // of six writers: see logs/README.md
}

}  // namespace
