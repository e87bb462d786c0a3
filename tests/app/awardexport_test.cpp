/*
 * Checks that exporting the award file as CSV or JSON gives back, through Python's own CSV reader
 * and JSON parser, exactly the expected UTF-8 value of every field, with the records in the order
 * of the chosen key. The fixture opens and rebuilds the award file before each test. ReadBack
 * writes the export and runs the read-back script on it. ExpectedLines builds the same hex lines
 * from plain maps, so both sides are compared byte for byte.
 */
#include "app/awardexport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/awardfiles.h"
#include "app/ownaward.h"
#include "app/textfiles.h"
#include "engine/dateconv.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"
#include "tests/app/appfixture.h"

namespace {

// Reads the export back with Python's own CSV reader and JSON parser and prints every value as
// "record<TAB>field<TAB>hex of its UTF-8 bytes", so that the comparison sees every byte.
constexpr const char* kReadBack = R"PY(
import csv, json, sys
fmt, path = sys.argv[1], sys.argv[2]
with open(path, encoding="utf-8", newline="") as f:
    if fmt == "csv":
        rows = list(csv.reader(f))
        print("header\t" + ",".join(rows[0]))
        records = [dict(zip(rows[0], r)) for r in rows[1:]]
        assert all(len(r) == len(rows[0]) for r in rows)
    else:
        records = json.load(f)
        print("header\t" + ",".join(records[0].keys()))
for i, rec in enumerate(records):
    for name, v in rec.items():
        if v is None: v = ""
        elif v is True: v = "true"
        elif v is False: v = "false"
        print("%d\t%s\t%s" % (i, name, str(v).encode("utf-8").hex()))
)PY";

// Writes each byte as two lowercase hex digits, as Python's bytes.hex() does. The unsigned char
// cast makes 0xFC give "fc" rather than a sign-extended value. Four chars hold two digits and the
// terminator.
std::string Hex(const std::string& s) {
  std::string h;
  char b[4];
  for (const char c : s) {
    std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(c));
    h += b;
  }
  return h;
}

// Collects the command's whole standard output; if popen fails the result is empty. A nonzero exit
// status, such as the script's assertion failing on a short CSV row, fails the test through
// pclose.
std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << cmd;
  return out;
}

using Expected = std::vector<std::map<std::string, std::string>>;  // UTF-8 values by field

// Mirrors the script's output: the fields of kExportFields joined by commas, then one line per
// record and field in that order. The script prints fields in the export's own order, so a
// different column order in the export fails the comparison. at() throws if a map lacks a field.
std::string ExpectedLines(const Expected& records) {
  std::string header;
  for (const char* name : kExportFields) header += (header.empty() ? "" : ",") + std::string(name);
  std::string out = "header\t" + header + "\n";
  for (size_t i = 0; i < records.size(); ++i) {
    for (const char* name : kExportFields) {
      out += std::to_string(i) + "\t" + name + "\t" + Hex(records[i].at(name)) + "\n";
    }
  }
  return out;
}

class Export : public AppTest {
 protected:
  // AddAward and ExportAwards need the award file open and rebuilt first.
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Awards().OpenDiplomFile());
    Awards().RebuildDiplomFile();
  }
  // Exports and reads the file back with Python.
  std::string ReadBack(ExportFormat format, uint16_t key) {
    // The path is single-quoted on the shell line below.
    const std::string path = dir_.File(format == ExportFormat::kCsv ? "out.csv" : "out.json");
    FILE* out = std::fopen(path.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    EXPECT_TRUE(ExportAwards(key, format, out));
    std::fclose(out);
    Put("readback.py", kReadBack);
    return Shell("python3 readback.py " +
                 std::string(format == ExportFormat::kCsv ? "csv" : "json") + " '" + path + "'");
  }
};

// Umlauts (Windows-1252 in the files), quotes, commas, semicolons and line breaks in fields and
// texts; a record without dates and texts; an own award; both formats; the chosen order.
TEST_F(Export, CsvAndJsonReadBackEqualToTheRecords) {
  // Each text line is an 8-digit reference followed by the text. References 7 and 200001 are the
  // ones that DText "         7" and EText "    200001" below point to. The expected texts have
  // "\n" where the file has "\r\n", and no line break at the end.
  Put(kImportTextFile, "00000007Erste Zeile, \"zitiert\"\r\nZweite Zeile: \xC4rger\r\n");
  Put(kOwnTextFile, "00200001Notiz; \xDF\r\n\r\nnach Leerzeile\r\n");
  IFDFile* f = Awards().DiplomFile();
  AwardRecord r;
  r.SetInt(diplom::DipNr, 42);
  r.Set(diplom::DName, "W\xFCrzburger \"Dom\", Diplom");
  r.Set(diplom::DAusgeber, "DARC");
  r.Set(diplom::DAusschreibung, "CQ DL 5/98");
  r.Set(diplom::DPrefix, "DL");
  r.SetInt(diplom::Eindatum, DayNumberOf(5, 3, 1998));
  r.SetInt(diplom::Editdatum, DayNumberOf(31, 12, 2024));
  r.SetInt(diplom::AktDatum, DayNumberOf(1, 1, 2000));
  r.Set(diplom::MAnrede, "Herr");
  r.Set(diplom::MVorname, "J\xF6rg");
  r.Set(diplom::MNachname,
        "M\xFCller-L\xFC"
        "denscheid");
  r.Set(diplom::MCall, "DL1ABC");
  r.Set(diplom::MStrasse,
        "Stra\xDF"
        "e des 17. Juni");
  r.Set(diplom::MHausnr, "1a");
  r.Set(diplom::MLandKZ, "D");
  r.Set(diplom::MPLZ, "10115");
  r.Set(diplom::MOrt, "Berlin");
  // Leading spaces are expected to survive the export unchanged.
  r.Set(diplom::Punkte, "  12");
  r.Set(diplom::Punktziel, "100");
  r.SetChar(diplom::Worked, 'J');
  r.Set(diplom::QRT, "QRT 2001");
  r.Set(diplom::Kurztext, "Kurz;text\t\xA7 5");
  r.Set(diplom::DText, "         7");
  r.Set(diplom::EText, "    200001");
  // This mark is what makes Eigen export as "true"; the unmarked award exports "false".
  MarkOwnAward(r);
  ASSERT_TRUE(Awards().AddAward(r));
  AwardRecord aachen;
  aachen.SetInt(diplom::DipNr, 7);
  aachen.Set(diplom::DName, "Aachen");
  ASSERT_TRUE(Awards().AddAward(aachen));

  std::map<std::string, std::string> full = {
      {"DipNr", "42"},
      {"DName", "Würzburger \"Dom\", Diplom"},
      {"DAusgeber", "DARC"},
      {"DAusschreibung", "CQ DL 5/98"},
      {"DPrefix", "DL"},
      {"Eindatum", "1998-03-05"},
      {"Editdatum", "2024-12-31"},
      {"AktDatum", "2000-01-01"},
      {"MAnrede", "Herr"},
      {"MVorname", "Jörg"},
      {"MNachname", "Müller-Lüdenscheid"},
      {"MCall", "DL1ABC"},
      {"MStrasse", "Straße des 17. Juni"},
      {"MHausnr", "1a"},
      {"MLandKZ", "D"},
      {"MPLZ", "10115"},
      {"MOrt", "Berlin"},
      {"Punkte", "  12"},
      {"Punktziel", "100"},
      {"Worked", "J"},
      {"QRT", "QRT 2001"},
      {"Kurztext", "Kurz;text\t§ 5"},
      {"Eigen", "true"},
      {"DText", "Erste Zeile, \"zitiert\"\nZweite Zeile: Ärger"},
      {"EText", "Notiz; ß\n\nnach Leerzeile"},
  };
  std::map<std::string, std::string> bare;
  // Every field starts empty, so missing dates and texts must export as empty strings; the script
  // also maps JSON null to "".
  for (const char* name : kExportFields) bare[name] = "";
  bare["DipNr"] = "7";
  bare["DName"] = "Aachen";
  bare["Eigen"] = "false";

  for (const ExportFormat format : {ExportFormat::kCsv, ExportFormat::kJson}) {
    // All three keys put 7 before 42: "Aachen" sorts before "Würzburger", 7 is below 42, and an
    // empty issuer sorts before "DARC".
    EXPECT_EQ(ReadBack(format, kKeyName), ExpectedLines({bare, full}));
    EXPECT_EQ(ReadBack(format, kKeyDipNr), ExpectedLines({bare, full}));
    EXPECT_EQ(ReadBack(format, kKeyAusgeber), ExpectedLines({bare, full}));
  }
  // A different order really changes the order of the records.
  AwardRecord seven;
  ASSERT_TRUE(Awards().FindAward(7, seven));
  seven.Set(diplom::DName, "Zwickau");
  // FindAward leaves the found record current, so GetCurrentRef names award 7.
  ASSERT_TRUE(Awards().ChangeAward(f->GetCurrentRef(), seven));
  bare["DName"] = "Zwickau";
  // "Zwickau" now sorts after "Würzburger", so by name the order flips, while by number it stays 7
  // before 42.
  EXPECT_EQ(ReadBack(ExportFormat::kJson, kKeyName), ExpectedLines({full, bare}));
  EXPECT_EQ(ReadBack(ExportFormat::kCsv, kKeyDipNr), ExpectedLines({bare, full}));
}

// With no awards, the CSV still has its header row (one row) and the JSON is an empty array.
TEST_F(Export, EmptyFileGivesHeaderOrEmptyArray) {
  for (const ExportFormat format : {ExportFormat::kCsv, ExportFormat::kJson}) {
    // Both formats reuse one path; "wb" truncates the file left by the earlier pass.
    const std::string path = dir_.File("empty");
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(ExportAwards(kKeyName, format, out));
    std::fclose(out);
    EXPECT_EQ(
        Shell("python3 -c \"import csv,json,sys; f=open(sys.argv[1],newline='');"
              " print(len(json.load(f)) if sys.argv[2]=='json' else len(list(csv.reader(f))))\" '" +
              path + "' " + (format == ExportFormat::kCsv ? "csv" : "json")),
        format == ExportFormat::kCsv ? "1\n" : "0\n");
  }
}

}  // namespace
