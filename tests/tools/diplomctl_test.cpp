// diplomctl as the program it is: the built binary run on the sample list in a fresh folder.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace {

struct CtlRun {
  int Status = -1;
  std::string Out;
  bool operator==(const CtlRun&) const = default;
};

// diplomctl's status and standard output; with `withErrors` its standard error as well; run from
// the shell's folder `from` when given.
CtlRun Ctl(const TempDir& dir, const std::string& args, bool withErrors = false,
           const std::string& from = "") {
  const std::string cd = from.empty() ? "" : "cd '" + from + "' && ";
  const std::string cmd = cd + "timeout 60 '" + DIPLOMCTL_PATH + "' --dir '" + dir.Path() + "' " +
                          args + (withErrors ? " 2>&1" : " 2>/dev/null");
  CtlRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
  const int st = pclose(p);
  r.Status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The text of a PDF as pdftotext gives it (empty when it cannot be read).
std::string PdfText(const std::string& pdf) {
  FILE* p = popen(("pdftotext -enc UTF-8 '" + pdf + "' - 2>/dev/null").c_str(), "r");
  if (p == nullptr) return "";
  std::string text;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
  return pclose(p) == 0 ? text : "";
}

class Diplomctl : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"DIPLOME.DBF", "DIPLOME.DBT"}) {
      WriteFileBytes(dir_.File(f), ReadFileBytes(std::string(SAMPLES_DIR) + "/" + f));
    }
    ASSERT_EQ(Ctl(dir_, "import").Status, 0);
  }
  // Gives the first live row of the published table the name "Umbenannt".
  void RenameFirstAward() {
    std::vector<uint8_t> table = ReadFileBytes(dir_.File("DIPLOME.DBF"));
    const size_t headerLen = table[8] | (table[9] << 8);
    size_t row = headerLen;
    while (table[row] != ' ') row += 318;  // the first live row
    std::copy_n("Umbenannt", 9, table.begin() + long(row) + 1);
    WriteFileBytes(dir_.File("DIPLOME.DBF"), table);
  }
  // The lowest award number of the list.
  std::string FirstNumber() {
    const auto byNumber = Lines(Ctl(dir_, "list Diplomnummer").Out);
    return byNumber.empty() ? "" : std::to_string(std::stoi(byNumber.front().substr(2, 5)));
  }
  TempDir dir_;
};

TEST_F(Diplomctl, ImportListShowAndSearch) {
  const auto byName = Lines(Ctl(dir_, "list").Out);
  const auto byNumber = Lines(Ctl(dir_, "list Diplomnummer").Out);
  ASSERT_GT(byName.size(), 200u);
  EXPECT_EQ(byName.size(), byNumber.size());
  EXPECT_LE(byName.front().substr(8), byName.back().substr(8));
  // The number column in numeric order.
  const auto number = [](const std::string& row) { return std::stoi(row.substr(2, 5)); };
  EXPECT_LT(number(byNumber.front()), number(byNumber.back()));

  const std::string nr = std::to_string(number(byNumber.front()));
  const CtlRun shown = Ctl(dir_, "show " + nr);
  EXPECT_EQ(shown.Status, 0);
  EXPECT_NE(shown.Out.find("Diplomnummer: " + nr + "\n"), std::string::npos);
  EXPECT_EQ(Ctl(dir_, "show 0").Status, 1);

  const auto hits = Lines(Ctl(dir_, "search --similar Leuchttuerme").Out);
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.front().substr(3, 4), "%:  ");
  EXPECT_EQ(Ctl(dir_, "search").Status, 2);
  EXPECT_EQ(Ctl(dir_, "list Farbe").Status, 2);

  // A second start gives the same list.
  EXPECT_EQ(Lines(Ctl(dir_, "list").Out), byName);
}

// A number outside 32 bits must not wrap round to another award's number.
TEST_F(Diplomctl, ShowRefusesNumbersOutOfRange) {
  const auto byNumber = Lines(Ctl(dir_, "list Diplomnummer").Out);
  ASSERT_FALSE(byNumber.empty());
  const long first = std::stol(byNumber.front().substr(2, 5));
  ASSERT_EQ(Ctl(dir_, "show " + std::to_string(first)).Status, 0);
  for (const long wrapsToFirst : {first + 4294967296L, first - 4294967296L}) {
    const CtlRun r = Ctl(dir_, "show " + std::to_string(wrapsToFirst));
    EXPECT_EQ(r.Status, 2) << wrapsToFirst;
    EXPECT_EQ(r.Out, "") << wrapsToFirst;
  }
  EXPECT_EQ(Ctl(dir_, "show 99999999999999999999").Status, 2);
}

// An import prints what changed against the list imported before; the same list again prints
// nothing.
TEST_F(Diplomctl, ImportPrintsWhatChanged) {
  EXPECT_EQ(Ctl(dir_, "import"), (CtlRun{0, ""}));
  RenameFirstAward();
  const auto out = Lines(Ctl(dir_, "import").Out);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[1],
            "neu: 0, zurückgezogen: 0, geändert: 1, davon mit eigenem Diplom gleicher "
            "Nummer: 0");
  EXPECT_EQ(out[2].rfind("geändert ", 0), 0u);
  EXPECT_NE(out[2].find(": Umbenannt"), std::string::npos);
  EXPECT_EQ(out[3].rfind("    Name: \"", 0), 0u);
}

// The application sheet as a PDF: pdftotext finds the award, the manager's address and the QSO
// table's titles; without --pdf the page comes as HTML; an unknown number is refused.
TEST_F(Diplomctl, SheetAsPdfAndHtml) {
  const auto byNumber = Lines(Ctl(dir_, "list Diplomnummer").Out);
  ASSERT_FALSE(byNumber.empty());
  const std::string nr = std::to_string(std::stoi(byNumber.front().substr(2, 5)));
  std::string name;
  std::string place;
  for (const std::string& l : Lines(Ctl(dir_, "show " + nr).Out)) {
    if (l.rfind("Name: ", 0) == 0) name = l.substr(6);
    if (l.rfind("Anschrift: ", 0) == 0) place = l.substr(l.find(", ") + 2);
  }
  ASSERT_FALSE(name.empty());
  const std::string pdf = dir_.File("sheet.pdf");
  ASSERT_EQ(Ctl(dir_, "sheet " + nr + " --pdf '" + pdf + "'").Status, 0);
  FILE* p = popen(("pdftotext -enc UTF-8 '" + pdf + "' -").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string text;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
  ASSERT_EQ(pclose(p), 0);
  for (const std::string& part :
       {name, place, std::string("Rufzeichen"), std::string("Datum"), std::string("Band"),
        std::string("Betriebsart"), std::string("Rapport")}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }
  EXPECT_NE(Ctl(dir_, "sheet " + nr).Out.find("<h2>Diplomantrag: "), std::string::npos);
  EXPECT_EQ(Ctl(dir_, "sheet 0 --pdf x.pdf").Status, 1);
  EXPECT_EQ(Ctl(dir_, "sheet x").Status, 2);
  EXPECT_EQ(Ctl(dir_, "sheet " + nr + " --png x").Status, 2);
}

// The station data: set field by field (the others stay), shown, and printed as the applicant of
// the sheet, in HTML and in the PDF; refusals change nothing.
TEST_F(Diplomctl, StationDataSetShownAndOnTheSheet) {
  EXPECT_EQ(Ctl(dir_, "station").Out,
            "Rufzeichen: \nName:       \nAnschrift:  \nDOK:        \nLocator:    \n");
  ASSERT_EQ(Ctl(dir_, "station --call dl9zzz --name 'Jörg Müller'").Status, 0);
  const CtlRun set =
      Ctl(dir_, "station --locator jo62qm --address \"$(printf 'Weg 1\\n12345 Köln')\"");
  EXPECT_EQ(set, (CtlRun{0,
                         "Rufzeichen: DL9ZZZ\nName:       Jörg Müller\nAnschrift:  Weg 1\n"
                         "           12345 Köln\nDOK:        \nLocator:    JO62qm\n"}));
  const std::string nr = FirstNumber();
  const std::string html = Ctl(dir_, "sheet " + nr).Out;
  EXPECT_NE(html.find("<td><b>Rufzeichen</b></td><td>DL9ZZZ</td>"), std::string::npos) << html;
  EXPECT_NE(html.find("Weg 1<br>12345 Köln"), std::string::npos);
  const std::string pdf = dir_.File("sheet.pdf");
  ASSERT_EQ(Ctl(dir_, "sheet " + nr + " --pdf '" + pdf + "'").Status, 0);
  const std::string text = PdfText(pdf);
  for (const char* part :
       {"Antragsteller", "DL9ZZZ", "Jörg Müller", "12345 Köln", "JO62qm", "Unterschrift"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }
  const auto content = [this] {
    const std::vector<uint8_t> b = ReadFileBytes(dir_.File("Stationsdaten.txt"));
    return std::string(b.begin(), b.end());
  };
  const std::string file = content();
  for (const char* refused :
       {"--locator XY", "--call 'DL 1'", "--name 'Łukasz'", "--dok", "--color red"}) {
    const CtlRun r = Ctl(dir_, std::string("station ") + refused);
    EXPECT_NE(r.Status, 0) << refused;
    EXPECT_EQ(r.Out, "") << refused;
    EXPECT_EQ(content(), file) << refused;
  }
  EXPECT_EQ(Ctl(dir_, "station --locator XY", true).Out,
            "diplomctl: \"XY\" is no locator (such as JO62 or JO62qm); nothing was changed\n");
}

// The export's options: the format, the order, and refusals of anything else. The values
// themselves are checked against the records in the application's tests.
TEST_F(Diplomctl, ExportFormatsAndOrders) {
  const auto byNumber = Lines(Ctl(dir_, "list Diplomnummer").Out);
  const CtlRun csv = Ctl(dir_, "export Diplomnummer");
  ASSERT_EQ(csv.Status, 0);
  EXPECT_EQ(csv.Out.rfind("DipNr,DName,", 0), 0u);
  const std::string firstNr = std::to_string(std::stoi(byNumber.front().substr(2, 5)));
  EXPECT_EQ(csv.Out.find("\r\n" + firstNr + ","), csv.Out.find("\r\n"));
  EXPECT_EQ(Ctl(dir_, "export --format csv Diplomnummer").Out, csv.Out);
  const CtlRun json = Ctl(dir_, "export --format json");
  ASSERT_EQ(json.Status, 0);
  EXPECT_EQ(json.Out.rfind("[\n  {\"DipNr\": ", 0), 0u);
  EXPECT_EQ(json.Out.substr(json.Out.size() - 4), "}\n]\n");
  for (const char* bad :
       {"export --format xml", "export --format", "export Farbe", "export Name Prefix"}) {
    EXPECT_EQ(Ctl(dir_, bad).Status, 2) << bad;
  }
}

// A text file that cannot be read is an error, never "no text": nothing is exported, shown or
// put on a sheet with empty texts in place of the real ones.
TEST_F(Diplomctl, AnUnreadableTextFileFailsInsteadOfGivingEmptyTexts) {
  const auto byNumber = Lines(Ctl(dir_, "list Diplomnummer").Out);
  std::string withText;
  for (const std::string& row : byNumber) {
    const std::string nr = std::to_string(std::stoi(row.substr(2, 5)));
    const CtlRun shown = Ctl(dir_, "show " + nr);
    if (shown.Out.find("Ausschreibung:\n\n") == std::string::npos) {
      withText = nr;
      break;
    }
  }
  ASSERT_FALSE(withText.empty());
  ASSERT_EQ(std::rename(dir_.File("QXDIPT.DAT").c_str(), dir_.File("texts").c_str()), 0);
  ASSERT_EQ(mkdir(dir_.File("QXDIPT.DAT").c_str(), 0755), 0);  // exists, cannot be read
  EXPECT_EQ(Ctl(dir_, "export").Status, 1);
  EXPECT_EQ(Ctl(dir_, "show " + withText).Status, 1);
  EXPECT_EQ(Ctl(dir_, "sheet " + withText).Status, 1);
  ASSERT_EQ(rmdir(dir_.File("QXDIPT.DAT").c_str()), 0);
  ASSERT_EQ(std::rename(dir_.File("texts").c_str(), dir_.File("QXDIPT.DAT").c_str()), 0);
  EXPECT_EQ(Ctl(dir_, "export").Status, 0);
  EXPECT_EQ(Ctl(dir_, "sheet " + withText).Status, 0);
}

// The sheet is written whole or the command fails: standard output on a full device, a PDF on a
// device that takes nothing, and a PDF on a full disk (a tmpfs of one page; root only), whose cut
// file is removed. A device is never removed.
TEST_F(Diplomctl, SheetFailsWhenItCannotBeWrittenWhole) {
  const std::string nr = FirstNumber();
  ASSERT_FALSE(nr.empty());
  EXPECT_EQ(Ctl(dir_, "sheet " + nr + " >/dev/full").Status, 1);
  EXPECT_EQ(Ctl(dir_, "sheet " + nr + " --pdf /dev/full").Status, 1);
  struct stat st {};
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  if (geteuid() != 0) GTEST_SKIP() << "not root: the full disk is a tmpfs that the test mounts";
  const std::string small = dir_.File("small");
  ASSERT_EQ(mkdir(small.c_str(), 0755), 0);
  if (mount("tmpfs", small.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4k") != 0) {
    GTEST_SKIP() << "mounting a tmpfs was refused";
  }
  const std::string pdf = small + "/sheet.pdf";
  const CtlRun r = Ctl(dir_, "sheet " + nr + " --pdf '" + pdf + "'");
  const bool left = access(pdf.c_str(), F_OK) == 0;
  EXPECT_EQ(umount2(small.c_str(), MNT_DETACH), 0);
  EXPECT_EQ(r.Status, 1);
  EXPECT_FALSE(left) << "a cut PDF stays behind";
}

// Words that a tab separates in a text stay apart on the sheet, in the HTML and in the PDF.
TEST_F(Diplomctl, SheetKeepsTabsAsSpacing) {
  // Every text of the list begins with a line of columns separated by tabs.
  const std::vector<uint8_t> bytes = ReadFileBytes(dir_.File("QXDIPT.DAT"));
  std::string texts;
  for (const std::string& line : Lines(std::string(bytes.begin(), bytes.end()))) {
    const bool start = line.size() >= 8 && std::all_of(line.begin(), line.begin() + 8, ::isdigit);
    texts += (start ? line.substr(0, 8) + "DL1ABC\t01.02.2024\t20m" : line) + "\n";
  }
  WriteFileBytes(dir_.File("QXDIPT.DAT"), std::vector<uint8_t>(texts.begin(), texts.end()));
  std::string nr;
  for (const std::string& row : Lines(Ctl(dir_, "list Diplomnummer").Out)) {
    nr = std::to_string(std::stoi(row.substr(2, 5)));
    if (Ctl(dir_, "show " + nr).Out.find("Ausschreibung:\nDL1ABC\t") != std::string::npos) break;
    nr.clear();
  }
  ASSERT_FALSE(nr.empty());
  const std::regex apart("DL1ABC\\s+01\\.02\\.2024\\s+20m");
  const std::string pdf = dir_.File("tabs.pdf");
  ASSERT_EQ(Ctl(dir_, "sheet " + nr + " --pdf '" + pdf + "'").Status, 0);
  const std::string text = PdfText(pdf);
  EXPECT_TRUE(std::regex_search(text, apart)) << text;
  const std::string html = Ctl(dir_, "sheet " + nr).Out;
  EXPECT_NE(html.find("DL1ABC\t01.02.2024\t20m"), std::string::npos) << html;
}

// An import whose comparison with the list before cannot be made says so with status 1 (never
// "no earlier list"); the list is imported all the same.
TEST_F(Diplomctl, ImportTellsAFailedComparison) {
  RenameFirstAward();
  std::remove(dir_.File("QXDIPVGL.DAT").c_str());
  ASSERT_EQ(mkdir(dir_.File("QXDIPVGL.DAT").c_str(), 0755), 0);  // cannot be read
  EXPECT_EQ(Ctl(dir_, "import"), (CtlRun{1, ""}));
  EXPECT_NE(Ctl(dir_, "list").Out.find("Umbenannt"), std::string::npos);
}

CtlRun CtlAll(const TempDir& dir, const std::string& args, const std::string& from = "") {
  return Ctl(dir, args, true, from);
}

std::string Field(const std::string& call, const char* date, const char* time, const char* band,
                  const char* mode) {
  std::string out;
  const std::pair<const char*, std::string> fields[] = {
      {"CALL", call}, {"QSO_DATE", date},  {"TIME_ON", time},  {"BAND", band},
      {"MODE", mode}, {"RST_SENT", "599"}, {"RST_RCVD", "579"}};
  for (const auto& [name, value] : fields) {
    out += "<" + std::string(name) + ":" + std::to_string(value.size()) + ">" + value + " ";
  }
  return out + "<EOR>\n";
}

// A small log: two DL stations on 20m (one twice), one on 40m, one of another country.
std::string SmallLog() {
  return "diplomctl test\n<EOH>\n" + Field("DL1AAA", "20240101", "1000", "20m", "CW") +
         Field("DL1AAA/P", "20240102", "1100", "20m", "SSB") +
         Field("DL2BBB", "20240103", "1200", "20m", "CW") +
         Field("DL3CCC", "20240104", "1300", "40m", "CW") +
         Field("OE1DDD", "20240105", "1400", "20m", "CW");
}

// The log imported twice adds nothing the second time (a file name taken from the shell's folder,
// not the program folder); in a log cut short and written on, the record run together is skipped
// with its line, the rest added, and the status is 1; a rule is set
// and kept in the rules file; progress lists what counts, the overview has the award, and the
// sheet's PDF carries the contacts in its QSO table.
TEST_F(Diplomctl, LogRuleProgressAndSheet) {
  const std::string nr = FirstNumber();
  ASSERT_FALSE(nr.empty());
  const std::string log = SmallLog();
  const TempDir shell;
  WriteFileBytes(shell.File("log.adi"), std::vector<uint8_t>(log.begin(), log.end()));
  CtlRun r = CtlAll(dir_, "log import log.adi");
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Out.find("log.adi does not exist"), std::string::npos) << r.Out;
  r = CtlAll(dir_, "log import log.adi", shell.Path());
  EXPECT_EQ(r.Status, 0);
  EXPECT_NE(r.Out.find("5 QSOs read, 5 added, 0 merged (gained a field), 0 gained a "
                       "confirmation, 0 already in the log (unchanged), 0 records skipped"),
            std::string::npos)
      << r.Out;
  r = CtlAll(dir_, "log import log.adi", shell.Path());
  EXPECT_NE(r.Out.find("5 QSOs read, 0 added, 0 merged (gained a field), 0 gained a "
                       "confirmation, 5 already in the log (unchanged), 0 records skipped"),
            std::string::npos)
      << r.Out;
  EXPECT_EQ(Ctl(dir_, "log count").Out, "5\n");
  r = Ctl(dir_, "log export out.adi", false, shell.Path());
  EXPECT_EQ(r.Status, 0);
  EXPECT_FALSE(ReadFileBytes(shell.File("out.adi")).empty());
  EXPECT_EQ(Lines(Ctl(dir_, "log list").Out).size(), 6u);
  const std::vector<std::string> listed = Lines(Ctl(dir_, "log list --json").Out);
  ASSERT_EQ(listed.size(), 7u);
  // Each contact with its place, resolved from the call (the small log names none).
  EXPECT_NE(listed[1].find("\"call\": \"DL1AAA\""), std::string::npos) << listed[1];
  EXPECT_NE(listed[1].find("\"dxcc\": 230, \"country\": \"Fed. Rep. of Germany\", \"cont\": "
                           "\"EU\", \"cqz\": 14, \"ituz\": 28"),
            std::string::npos)
      << listed[1];
  EXPECT_NE(listed[5].find("\"dxcc\": 206"), std::string::npos) << listed[5];
  const std::string cut =
      log.substr(0, log.size() - 20) + Field("DL9ZZZ", "20240109", "0900", "20m", "CW");
  WriteFileBytes(dir_.File("cut.adi"), std::vector<uint8_t>(cut.begin(), cut.end()));
  r = CtlAll(dir_, "log import '" + dir_.File("cut.adi") + "'");
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Out.find("4 QSOs read, 0 added, 0 merged (gained a field), 0 gained a "
                       "confirmation, 4 already in the log (unchanged), 1 records skipped"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("/cut.adi, line 7: field CALL twice"), std::string::npos) << r.Out;

  EXPECT_EQ(Ctl(dir_, "rule " + nr + " --prefix dl --band 20m --once").Status, 0);
  const std::vector<uint8_t> rules = ReadFileBytes(dir_.File("Zaehlregeln.txt"));
  EXPECT_NE(std::string(rules.begin(), rules.end()).find("\r\n" + nr + ";DL;20m;;;J\r\n"),
            std::string::npos);
  EXPECT_EQ(Ctl(dir_, "rule " + nr + " --from 2024-13-01").Status, 2);
  EXPECT_EQ(ReadFileBytes(dir_.File("Zaehlregeln.txt")), rules);

  const std::vector<std::string> lines = Lines(Ctl(dir_, "progress " + nr).Out);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1],
            "Regel: Prefixe DL; Bänder 20m; Betriebsarten alle; ab -; jede Station einmal");
  EXPECT_EQ(lines[3].substr(0, 36), "DL1AAA        01.01.2024  10:00     ");
  EXPECT_EQ(lines[4].substr(0, 6), "DL2BBB");
  EXPECT_NE(lines[5].find("2 "), std::string::npos);
  EXPECT_NE(
      Ctl(dir_, "progress --all").Out.find(std::string(8 - nr.size(), ' ') + nr + "       2  "),
      std::string::npos);

  const std::string pdf = dir_.File("log.pdf");
  ASSERT_EQ(Ctl(dir_, "sheet " + nr + " --pdf '" + pdf + "'").Status, 0);
  const std::string text = PdfText(pdf);
  EXPECT_TRUE(std::regex_search(text, std::regex("DL1AAA\\s+01\\.01\\.2024\\s+10:00\\s+20m")))
      << text;
  EXPECT_NE(text.find("DL2BBB"), std::string::npos);
  EXPECT_EQ(text.find("DL3CCC"), std::string::npos);
  EXPECT_EQ(text.find("OE1DDD"), std::string::npos);
}

// Contacts marked blocked fall out of the count (a unit stays while another contact gives it),
// submitted ones are counted in the JSON and named in the explanation; a contact not in the log or
// a marks file with a bad line is refused with the reason, the file left as it was.
TEST_F(Diplomctl, MarksBlockAndSubmitContacts) {
  const std::string nr = FirstNumber();
  ASSERT_FALSE(nr.empty());
  const std::string log = SmallLog();
  WriteFileBytes(dir_.File("log.adi"), std::vector<uint8_t>(log.begin(), log.end()));
  ASSERT_EQ(Ctl(dir_, "log import '" + dir_.File("log.adi") + "'").Status, 0);
  ASSERT_EQ(Ctl(dir_, "rule " + nr + " --prefix dl --once").Status, 0);
  const auto figures = [&] {
    const std::string json = Ctl(dir_, "progress " + nr + " --json").Out;
    const size_t at = json.find("\"worked\": ");
    const size_t submitted = json.find("\"submitted\": ");
    if (at == std::string::npos || submitted == std::string::npos) return json;
    return json.substr(at, json.find(',', at) - at) + " " +
           json.substr(submitted, json.find('}') - submitted);
  };
  EXPECT_EQ(figures(), "\"worked\": 3 \"submitted\": 0");

  CtlRun r = CtlAll(dir_, "mark " + nr + " --blocked dl1aaa 2024-01-01 1000");
  EXPECT_EQ(r.Status, 0) << r.Out;
  EXPECT_EQ(r.Out, "award " + nr + ": DL1AAA 01.01.2024 1000 20m CW blocked\n");
  EXPECT_EQ(figures(), "\"worked\": 3 \"submitted\": 0");  // DL1AAA/P gives the station
  ASSERT_EQ(Ctl(dir_, "mark " + nr + " --blocked DL1AAA/P 02.01.2024 1100").Status, 0);
  ASSERT_EQ(Ctl(dir_, "mark " + nr + " --submitted DL2BBB 03.01.2024 1200").Status, 0);
  EXPECT_EQ(figures(), "\"worked\": 2 \"submitted\": 1");
  // What a contact with the station would add: every contact of it blocked, it is new again.
  const auto gainFor = [&](const char* call) {
    const std::string head = std::string(8 - nr.size(), ' ') + nr + "  ";
    for (const std::string& line : Lines(Ctl(dir_, std::string("useful ") + call).Out)) {
      if (line.rfind(head, 0) == 0)
        return line.substr(head.size(), line.find("  ", head.size()) - head.size());
    }
    return std::string("not listed");
  };
  EXPECT_EQ(gainFor("DL1AAA"), "neu");
  EXPECT_EQ(gainFor("DL2BBB"), "schon gezählt");
  const std::vector<uint8_t> bytes = ReadFileBytes(dir_.File("Diplommarken.txt"));
  const std::string file(bytes.begin(), bytes.end());
  EXPECT_NE(file.find("\r\n" + nr + ";DL1AAA;01.01.2024;1000;20m;CW;gesperrt\r\n" + nr +
                      ";DL1AAA/P;02.01.2024;1100;20m;SSB;gesperrt\r\n" + nr +
                      ";DL2BBB;03.01.2024;1200;20m;CW;eingereicht\r\n"),
            std::string::npos)
      << file;
  const std::vector<std::string> explained = Lines(Ctl(dir_, "progress " + nr + " --explain").Out);
  ASSERT_GE(explained.size(), 6u);
  EXPECT_NE(explained[3].find("gesperrt"), std::string::npos) << explained[3];
  EXPECT_NE(explained[5].find("zählt (eingereicht)"), std::string::npos) << explained[5];
  EXPECT_EQ(explained.back(), "eingereicht 1");

  const struct {
    const char* Args;
    int Status;
    const char* Message;
  } refused[] = {
      {" --blocked DL9ZZZ 2024-01-01 1000", 1,
       "no QSO with DL9ZZZ on 01.01.2024 1000 in the log; nothing marked"},
      {" --blocked DL1AAA 2024-01-01 1001", 1,
       "no QSO with DL1AAA on 01.01.2024 1001 in the log; nothing marked"},
      {" --blocked DL1AAA 2024-13-01 1000", 1,
       "not a date (dd.mm.yyyy or yyyy-mm-dd): \"2024-13-01\""},
      {" --blocked DL1AAA 2024-01-01 10:00", 1, "not a time (HHMM): \"10:00\""},
      {" --maybe DL1AAA 2024-01-01 1000", 2, "usage:"},
  };
  for (const auto& t : refused) {
    r = CtlAll(dir_, "mark " + nr + t.Args);
    EXPECT_EQ(r.Status, t.Status) << t.Args;
    EXPECT_NE(r.Out.find(t.Message), std::string::npos) << r.Out;
  }
  EXPECT_EQ(ReadFileBytes(dir_.File("Diplommarken.txt")), bytes);

  ASSERT_EQ(Ctl(dir_, "mark " + nr + " --clear DL1AAA/P 2024-01-02 1100").Status, 0);
  EXPECT_EQ(figures(), "\"worked\": 3 \"submitted\": 1");
  EXPECT_EQ(gainFor("DL1AAA"), "schon gezählt");

  // A bad line: named with its line, for the mark and for the counting; the file stays.
  const std::string damaged = file + nr + ";DL1AAA;01.01.2024;1000;20m;CW;vielleicht\r\n";
  WriteFileBytes(dir_.File("Diplommarken.txt"),
                 std::vector<uint8_t>(damaged.begin(), damaged.end()));
  r = CtlAll(dir_, "mark " + nr + " --clear DL2BBB 2024-01-03 1200");
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Out.find("Diplommarken.txt, line 7: not a mark: \"vielleicht\""), std::string::npos)
      << r.Out;
  EXPECT_EQ(CtlAll(dir_, "progress " + nr + " --json").Status, 1);
  const std::vector<uint8_t> after = ReadFileBytes(dir_.File("Diplommarken.txt"));
  EXPECT_EQ(std::string(after.begin(), after.end()), damaged);
}

// A rule of the further fields set from the command line and kept in the rules file; the award's
// figures as JSON, alone and for every award; the explanation of each contact; the rule
// exchanged through a file, the import saying which rule it replaced.
TEST_F(Diplomctl, UnitsJsonExplanationAndSharedRules) {
  const std::string nr = FirstNumber();
  ASSERT_FALSE(nr.empty());
  const std::string log = SmallLog();
  WriteFileBytes(dir_.File("log.adi"), std::vector<uint8_t>(log.begin(), log.end()));
  ASSERT_EQ(Ctl(dir_, "log import '" + dir_.File("log.adi") + "'").Status, 0);
  ASSERT_EQ(Ctl(dir_, "rule " + nr +
                          " --prefix '*' --count dxcc --per-band --to 2024-01-04 --dxcc 230,206 "
                          "--confirmed lotw,card")
                .Status,
            0);
  const std::string line = nr + ";*;;;;N;04.01.2024;dxcc;band;206,230;card,lotw";
  const std::vector<uint8_t> rules = ReadFileBytes(dir_.File("Zaehlregeln.txt"));
  EXPECT_NE(std::string(rules.begin(), rules.end()).find("\r\n" + line + "\r\n"),
            std::string::npos);
  EXPECT_EQ(Ctl(dir_, "rule " + nr + " --count STATE:0").Status, 2);
  EXPECT_EQ(Ctl(dir_, "rule " + nr + " --from 2024-02-01").Status, 2);  // after the last date
  EXPECT_EQ(ReadFileBytes(dir_.File("Zaehlregeln.txt")), rules);

  // 20m and 40m of Germany worked; Austria after the last date; nothing confirmed.
  const std::string json = Ctl(dir_, "progress " + nr + " --json").Out;
  EXPECT_EQ(json.rfind("{\"award\": " + nr + ", \"name\": \"", 0), 0u) << json;
  EXPECT_NE(json.find("\"unit\": \"dxcc\", \"confirmations_needed\": true, \"worked\": 2, "
                      "\"confirmed\": 0, \"counted\": 0, \"goal\": "),
            std::string::npos)
      << json;
  const std::string all = Ctl(dir_, "progress --all --json").Out;
  EXPECT_EQ(all.rfind("[\n{\"award\": ", 0), 0u);
  EXPECT_NE(all.find(json.substr(0, json.size() - 1) + ",\n"), std::string::npos);
  const std::string csv = Ctl(dir_, "progress --all --csv").Out;
  EXPECT_EQ(csv.rfind("Nr,Name,Einheit,gearbeitet,bestaetigt,zaehlt,Ziel,fehlt\r\n", 0), 0u);
  EXPECT_NE(csv.find("\r\n" + nr + ","), std::string::npos);
  EXPECT_NE(csv.find(",dxcc,2,0,0,"), std::string::npos) << csv;
  const std::vector<std::string> explained = Lines(Ctl(dir_, "progress " + nr + " --explain").Out);
  ASSERT_GE(explained.size(), 9u);
  EXPECT_EQ(explained[3].substr(0, 14), "DL1AAA        ");
  EXPECT_NE(explained[3].find("20m 230 Fed. Rep. of Germany"), std::string::npos);
  EXPECT_NE(explained[3].find("nicht bestätigt"), std::string::npos);
  EXPECT_NE(explained[7].find("nach dem letzten Datum"), std::string::npos) << explained[7];
  EXPECT_EQ(explained[8], "Gearbeitet, nicht bestätigt (2):");

  // A file name is taken from the shell's folder, not the program folder.
  const TempDir shell;
  const std::string shared = shell.File("shared.txt");
  ASSERT_EQ(Ctl(dir_, "rule --export shared.txt " + nr, false, shell.Path()).Status, 0);
  EXPECT_FALSE(ReadFileBytes(shared).empty());
  ASSERT_EQ(Ctl(dir_, "rule " + nr + " --count cont --no-per-band").Status, 0);
  const CtlRun imported = CtlAll(dir_, "rule --import '" + shared + "'");
  EXPECT_EQ(imported.Status, 0);
  EXPECT_NE(imported.Out.find("award " + nr + ": rule replaced: " + line + " (was " + nr +
                              ";*;;;;N;04.01.2024;cont;;206,230;card,lotw)"),
            std::string::npos)
      << imported.Out;
  EXPECT_NE(imported.Out.find("0 rules added, 1 replaced, 0 unchanged"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(dir_.File("Zaehlregeln.txt")), rules);
  EXPECT_EQ(CtlAll(dir_, "rule --import '" + dir_.File("none.txt") + "'").Status, 1);
  EXPECT_EQ(CtlAll(dir_, "rule --import shared.txt", shell.Path()).Status, 0);
}

// What a contact would be good for: the award counting entities per band lists the station with
// its unit, new on a band where the entity is not worked; a bad call or option is refused.
TEST_F(Diplomctl, UsefulListsWhatAContactWouldAdd) {
  const std::string nr = FirstNumber();
  ASSERT_FALSE(nr.empty());
  const std::string log = SmallLog();
  WriteFileBytes(dir_.File("log.adi"), std::vector<uint8_t>(log.begin(), log.end()));
  ASSERT_EQ(Ctl(dir_, "log import '" + dir_.File("log.adi") + "'").Status, 0);
  ASSERT_EQ(Ctl(dir_, "rule " + nr + " --prefix '*' --count dxcc --per-band").Status, 0);
  const std::string padded = std::string(8 - nr.size(), ' ') + nr + "  ";
  const auto lineOf = [&](const std::string& out) {
    for (const std::string& l : Lines(out))
      if (l.rfind(padded, 0) == 0) return l;
    return std::string();
  };
  // Austria worked on 20m only (OE1DDD).
  CtlRun r = Ctl(dir_, "useful oe2xx --band 40M --mode cw");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(Lines(r.Out).at(0).substr(0, 18), "      Nr  Zugewinn");
  std::string line = lineOf(r.Out);
  EXPECT_NE(line.find(padded + "neu auf Band/Betriebsart  40m 206 "), std::string::npos) << r.Out;
  line = lineOf(Ctl(dir_, "useful OE2XX --band 20m").Out);
  EXPECT_NE(line.find(padded + "schon gezählt"), std::string::npos) << line;
  // Without a band the entity is judged over every band: worked.
  line = lineOf(Ctl(dir_, "useful OE2XX").Out);
  EXPECT_NE(line.find("schon gezählt"), std::string::npos) << line;

  r = CtlAll(dir_, "useful 'DL1;X'");
  EXPECT_EQ(r.Status, 2);
  EXPECT_NE(r.Out.find("diplomctl: "), std::string::npos);
  EXPECT_EQ(Ctl(dir_, "useful DL1AAA --band").Status, 2);
  EXPECT_EQ(Ctl(dir_, "useful DL1AAA --freq 14").Status, 2);
}

}  // namespace
