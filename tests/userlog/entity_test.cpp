#include "userlog/entity.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "userlog/adif.h"
#include "userlog/countryfile.h"

#ifndef ENTITY_LOGS_DIR
#define ENTITY_LOGS_DIR "tests/userlog/logs"
#endif

namespace entity_test {  // named: the suite's files are compiled together

// The country file the system's package installs (not FindCountryFile: a cty.csv in the folder the
// test runs in must not change what it expects).
const CountryFile& Installed(LogResult* result = nullptr) {
  static LogResult loaded;
  static const CountryFile cty = [] {
    CountryFile c;
    loaded = c.LoadFile(CountryFileLocations{}.SystemFile);
    return c;
  }();
  if (result != nullptr) *result = loaded;
  return cty;
}

#define ASSERT_INSTALLED_LOADED()                            \
  do {                                                       \
    LogResult r;                                             \
    Installed(&r);                                           \
    ASSERT_TRUE(r.Ok()) << LogText(r, LogLanguage::kGerman); \
  } while (0)

// What a call must resolve to; Dxcc 0 for "not resolved".
struct Expected {
  const char* Call;
  int Dxcc;
  const char* Name;
  const char* Cont;
  int Cq;
  int Itu;
};

std::string Shown(const EntityInfo& e) {
  if (!e.Resolved) return "not resolved";
  std::ostringstream s;
  s << e.Dxcc << " " << e.Name << " " << ContinentCode(e.Cont) << " " << e.CqZone << " "
    << e.ItuZone;
  return s.str();
}

std::string Shown(const Expected& x) {
  if (x.Dxcc == 0) return "not resolved";
  std::ostringstream s;
  s << x.Dxcc << " " << x.Name << " " << x.Cont << " " << x.Cq << " " << x.Itu;
  return s.str();
}

void ExpectResolutions(const CountryFile& cty, const std::vector<Expected>& table) {
  for (const Expected& x : table) EXPECT_EQ(Shown(ResolveCall(cty, x.Call)), Shown(x)) << x.Call;
}

// With the installed file (Debian 12's hamradio-files): the forms loggers resolve, each beside
// the plain call it must differ from where that shows the rule at work.
TEST(Entity, CallsResolveAsLoggersResolveThem) {
  ASSERT_INSTALLED_LOADED();
  ExpectResolutions(
      Installed(),
      {
          {"DL1ABC", 230, "Fed. Rep. of Germany", "EU", 14, 28},
          {" dl1abc/p ", 230, "Fed. Rep. of Germany", "EU", 14, 28},
          {"ON4ABC/", 209, "Belgium", "EU", 14, 27},
          // Where the station is: the prefix part, before or after the call.
          {"EA8/DL1ABC/P", 29, "Canary Islands", "AF", 33, 36},
          {"DL1ABC/EA8", 29, "Canary Islands", "AF", 33, 36},
          {"KH6/W1AW", 110, "Hawaii", "OC", 31, 61},
          // How it works, not where: each of these would name another entity as a prefix
          // (M England, R Russia, LH Norway, B China).
          {"F5ABC/M", 227, "France", "EU", 14, 27},
          {"DL1ABC/R", 230, "Fed. Rep. of Germany", "EU", 14, 28},
          {"OZ1ABC/LH", 221, "Denmark", "EU", 14, 18},
          {"DL1ABC/B", 230, "Fed. Rep. of Germany", "EU", 14, 28},
          {"G4ABC/QRP", 223, "England", "EU", 14, 27},
          {"SM5ABC/A", 284, "Sweden", "EU", 14, 18},
          {"DL1ABC/70", 230, "Fed. Rep. of Germany", "EU", 14, 28},  // "70" is no prefix
          // Another call area: its zones, or another entity.
          {"W1AW", 291, "United States", "NA", 5, 8},
          {"W1AW/7", 291, "United States", "NA", 3, 6},
          {"VE3ABC", 1, "Canada", "NA", 4, 4},
          {"VE3ABC/2", 1, "Canada", "NA", 5, 4},
          {"UA9ABC", 15, "Asiatic Russia", "AS", 17, 30},
          {"R9KC/6/M", 54, "European Russia", "EU", 16, 29},
          // Exact calls with their overrides, before any prefix and any portable form.
          {"7O1AB", 492, "Yemen", "AS", 21, 39},
          {"7O2A", 492, "Yemen", "AS", 37, 48},
          {"VE2ABC", 1, "Canada", "NA", 5, 4},
          {"VE2FK", 1, "Canada", "NA", 5, 9},
          {"W1AW/KG4", 105, "Guantanamo Bay", "NA", 8, 11},
          {"4U1UN/P", 289, "United Nations HQ", "NA", 5, 8},
          {"3D2AG/P", 460, "Rotuma Island", "OC", 32, 56},
          {"3D2AB/P", 176, "Fiji", "OC", 32, 56},
          {"3D2AG/P/", 460, "Rotuma Island", "OC", 32, 56},
          // Ships and aircraft, even those the file lists exactly.
          {"DL3KVB/MM", 0, "", "", 0, 0},
          {"N2NL/MM", 0, "", "", 0, 0},
          {"NQ4I/AM", 0, "", "", 0, 0},
          // WAE-only entries: the DXCC entity's number and name, the entry's continent and zones.
          {"IG9ABC", 248, "Italy", "AF", 33, 37},
          {"IT9ABC", 248, "Italy", "EU", 15, 28},
          {"TA1ABC", 390, "Asiatic Turkey", "EU", 20, 39},
          {"TA2ABC", 390, "Asiatic Turkey", "AS", 20, 39},
          {"4U1VIC", 206, "Austria", "EU", 15, 28},
          {"GB0SI", 279, "Scotland", "EU", 14, 27},
          // Nothing matches.
          {"Q1ABC", 0, "", "", 0, 0},
          {"", 0, "", "", 0, 0},
          {"///", 0, "", "", 0, 0},
      });
}

// A hand-made country file with every kind of override, a WAE-only line before its DXCC entity's
// line and one whose number has no other line, a call listed twice, CR LF line ends, a blank line
// and a byte-order mark.
constexpr std::string_view kExcerpt =
    "\xEF\xBB\xBF"
    "*IG9,African Italy,248,AF,33,37,35.67,-12.67,-1.0,IG9 =IO9Y;\r\n"
    "I,Italy,248,EU,15,28,42.82,-12.58,-1.0,I IT9(33)[37]{AF} =IO9Y(15);\r\n"
    "\r\n"
    "DL,Fed. Rep. of Germany,230,EU,14,28,51.00,-10.00,-1.0,DA DL "
    "=DL0XX(15)[29]{AS}<1.5/-2.5>~-3.0~;\r\n"
    "K,United States,291,NA,5,8,37.60,91.87,5.0,K W K7(3)[6];\r\n"
    "*JW/b,Bear Island,259,EU,40,18,74.43,-19.08,-1.0,=JW5X;\r\n";

TEST(Entity, OverridesOfAHandMadeFile) {
  CountryFile cty;
  const LogResult r = cty.Load(kExcerpt);
  ASSERT_TRUE(r.Ok()) << LogText(r, LogLanguage::kGerman);
  EXPECT_EQ(cty.EntityCount(), 5u);
  ExpectResolutions(cty, {
                             {"IG9ABC", 248, "Italy", "AF", 33, 37},
                             {"IO9Y", 248, "Italy", "AF", 33, 37},  // its first listing
                             {"IT9ABC", 248, "Italy", "AF", 33, 37},
                             {"I1ABC", 248, "Italy", "EU", 15, 28},
                             {"DL0XX", 230, "Fed. Rep. of Germany", "AS", 15, 29},
                             {"DL0XX/P", 230, "Fed. Rep. of Germany", "AS", 15, 29},
                             {"DA1XX", 230, "Fed. Rep. of Germany", "EU", 14, 28},
                             {"K1ABC", 291, "United States", "NA", 5, 8},
                             {"K7ABC", 291, "United States", "NA", 3, 6},
                             {"K1ABC/7", 291, "United States", "NA", 3, 6},
                             {"JW5X", 259, "Bear Island", "EU", 40, 18},
                             {"XX1ABC", 0, "", "", 0, 0},
                         });
  ASSERT_NE(cty.FindDxcc(248), nullptr);
  EXPECT_EQ(cty.FindDxcc(248)->Name, "Italy");
  EXPECT_EQ(cty.FindDxcc(259), nullptr);  // only a WAE-only line has it
}

// Every fault names its line and what is wrong; the table is empty afterwards, even when a file
// was loaded before.
TEST(Entity, MalformedFileIsRefusedWithLineAndFault) {
  const std::string good = "DL,Germany,230,EU,14,28,51.00,-10.00,-1.0,DL;\n";
  auto line = [](const std::string& fields, const std::string& keys) {
    return fields + "," + keys + "\n";
  };
  const std::string f = "DL,Germany,230,EU,14,28,51.00,-10.00,-1.0";
  struct Case {
    std::string Bytes;
    int Line;
    const char* Fault;
  };
  const std::vector<Case> cases = {
      {"DL,Germany,230,EU,14,28,51.00,-10.00,DL;\n", 1, "nicht 10 Felder, sondern 9"},
      {line(f, "DL,DA;"), 1, "nicht 10 Felder, sondern 11"},
      {line(f, "DL DA"), 1, "endet nicht mit „;“"},
      {"DL,,230,EU,14,28,51.00,-10.00,-1.0,DL;\n", 1, "der Name fehlt"},
      {"*,Germany,230,EU,14,28,51.00,-10.00,-1.0,DL;\n", 1, "das Hauptpräfix fehlt"},
      {"DL,Germany,0,EU,14,28,51.00,-10.00,-1.0,DL;\n", 1, "DXCC-Nummer „0“"},
      {"DL,Germany,230,EUR,14,28,51.00,-10.00,-1.0,DL;\n", 1, "Kontinent „EUR“"},
      {"DL,Germany,230,EU,41,28,51.00,-10.00,-1.0,DL;\n", 1, "CQ-Zone „41“"},
      {"DL,Germany,230,EU,14,x,51.00,-10.00,-1.0,DL;\n", 1, "ITU-Zone „x“"},
      {"DL,Germany,230,EU,14,28,5l.00,-10.00,-1.0,DL;\n", 1, "Breite „5l.00“"},
      {"DL,Germany,230,EU,14,28,51.00,,-1.0,DL;\n", 1, "Länge „“"},
      {"DL,Germany,230,EU,14,28,51.00,-10.00,one,DL;\n", 1, "Abstand zu UTC „one“"},
      {line(f, "DL D-L;"), 1, "im Eintrag „D-L“ steht „-“ an falscher Stelle"},
      {line(f, "DL dl;"), 1, "„dl“ ist kein Präfix"},
      {line(f, "DL =;"), 1, "„=“ ist kein Präfix"},
      {line(f, "DL(14;"), 1, "„(“ an falscher Stelle"},
      {line(f, "DL);"), 1, "„)“ an falscher Stelle"},
      {line(f, "DL(99);"), 1, "CQ-Zone „99“"},
      {line(f, "DL[0];"), 1, "ITU-Zone „0“"},
      {line(f, "DL{XX};"), 1, "Kontinent „XX“"},
      {line(f, "DL<51.0>;"), 1, "Position „51.0“"},
      {line(f, "DL~x~;"), 1, "Abstand zu UTC „x“"},
      {good + "\r\n" + line(f, "DL DA;;"), 3, "„;“ an falscher Stelle"},
      {std::string("\0\x01\xFF;", 4), 1, "sondern 1"},
      {"", 0, "keinen Eintrag"},
      {"\r\n\n \n", 0, "keinen Eintrag"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Bytes);
    CountryFile cty;
    ASSERT_TRUE(cty.Load(kExcerpt).Ok());
    const LogResult r = cty.Load(c.Bytes);
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.Line, c.Line);
    const std::string told = LogText(r, LogLanguage::kGerman);
    EXPECT_NE(told.find(c.Fault), std::string::npos) << told;
    EXPECT_EQ(cty.EntityCount(), 0u);
    EXPECT_FALSE(ResolveCall(cty, "DL1ABC").Resolved);
  }
}

class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/entity_test_XXXXXX";
    path_ = mkdtemp(name) != nullptr ? name : "";
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

TEST(Entity, FileThatCannotBeReadIsRefusedWithTheReason) {
  TempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  CountryFile cty;
  const std::string missing = dir.Path() + "/cty.csv";
  EXPECT_EQ(cty.LoadFile(missing), LogResult::Fail(LogError::kFileUnreadable).At(missing));
  // A folder opens, but reading it fails.
  EXPECT_EQ(cty.LoadFile(dir.Path()), LogResult::Fail(LogError::kFileUnreadable).At(dir.Path()));
  EXPECT_EQ(cty.EntityCount(), 0u);
}

TEST(Entity, CountryFileInTheProgramFolderComesFirst) {
  TempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const std::string system = dir.Path() + "/system.csv";
  const CountryFileLocations where{dir.Path(), system};
  EXPECT_EQ(FindCountryFile(where), "");
  std::ofstream(system) << kExcerpt;
  EXPECT_EQ(FindCountryFile(where), system);
  std::ofstream(dir.Path() + "/cty.csv") << kExcerpt;
  const std::string local = FindCountryFile(where);
  EXPECT_EQ(local, dir.Path() + "/cty.csv");
  CountryFile cty;
  EXPECT_TRUE(cty.LoadFile(local).Ok());
  EXPECT_EQ(ResolveCall(cty, "JW5X").Dxcc, 259);
}

// ---- Agreement with the entities that real loggers wrote (tests/userlog/logs/README.md) -----

struct RealLog {
  const char* File;
  size_t Contacts;
  // Contacts whose zones the writer took from where the station lives, not from its call; each
  // must differ in a zone, or it has no place here.
  std::set<std::string> ZonesOfTheStationsLocation;
};

// The distinct units a log holds: as its writer wrote them, or as resolved from its calls.
struct Units {
  std::set<int> Dxcc, Cq, Itu;
  std::set<std::string> Cont;
};

std::string FileText(const std::string& name) {
  std::ifstream in(std::string(ENTITY_LOGS_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int Number(const std::string* value) {
  return value != nullptr ? std::stoi(*value) : 0;
}

template <typename T>
std::string Listed(const std::set<T>& units) {
  std::ostringstream s;
  for (const T& u : units) s << u << " ";
  return s.str();
}

TEST(EntityAgreement, RealLogsAgreeWithWhatTheirWritersWrote) {
  ASSERT_INSTALLED_LOADED();
  const RealLog logs[] = {
      {"smartsdr.adi", 68, {"VE3EB", "KO4NRT", "W5WCA", "N7MDW", "N8FMD", "WD8EBS", "N0EUV"}},
      {"lotw_report.adi", 90, {}},
      {"log4om.adi", 39, {"KA1EU", "R3QQ"}},
  };
  for (const RealLog& log : logs) {
    SCOPED_TRACE(log.File);
    const AdifResult read = ReadAdif(FileText(log.File));
    ASSERT_TRUE(read.Ok()) << LogText(read.Result, LogLanguage::kEnglish);
    ASSERT_EQ(read.Records.size(), log.Contacts);
    Units written, resolved;
    size_t agreeing = 0;
    for (const AdifRecord& rec : read.Records) {
      const std::string& call = *rec.Find("CALL");
      const EntityInfo e = ResolveCall(Installed(), call);
      const int dxcc = Number(rec.Find("DXCC"));
      written.Dxcc.insert(dxcc);
      resolved.Dxcc.insert(e.Dxcc);
      if (e.Dxcc == dxcc)
        ++agreeing;
      else
        ADD_FAILURE() << call << ": the writer says " << dxcc << ", resolved " << Shown(e);
      if (const std::string* cont = rec.Find("CONT")) {
        written.Cont.insert(*cont);
        resolved.Cont.insert(std::string(ContinentCode(e.Cont)));
      }
      const int cq = Number(rec.Find("CQZ")), itu = Number(rec.Find("ITUZ"));
      if (log.ZonesOfTheStationsLocation.count(call) != 0) {
        EXPECT_TRUE((cq != 0 && cq != e.CqZone) || (itu != 0 && itu != e.ItuZone)) << call;
        continue;
      }
      if (cq != 0) written.Cq.insert(cq), resolved.Cq.insert(e.CqZone);
      if (itu != 0) written.Itu.insert(itu), resolved.Itu.insert(e.ItuZone);
    }
    EXPECT_GE(100.0 * agreeing / log.Contacts, 99.0) << agreeing << " of " << log.Contacts;
    EXPECT_EQ(Listed(resolved.Dxcc), Listed(written.Dxcc));
    EXPECT_EQ(Listed(resolved.Cont), Listed(written.Cont));
    EXPECT_EQ(Listed(resolved.Cq), Listed(written.Cq));
    EXPECT_EQ(Listed(resolved.Itu), Listed(written.Itu));
  }
}

}  // namespace entity_test
