// Cross-check of the log files against an independent ADIF reader and writer (the npm package
// adif-parser-ts, installed beside this script or on NODE_PATH):
//   1. its reader must read the tag-form files of this folder as expected.txt says;
//   2. its writer writes the QSOs of expected.txt into formatter.adi, which the program's tests
//      read back (tests/userlog/adif_test.cpp).
// Run from this folder: node crosscheck.js (exit status 1 on any difference).
const fs = require("fs");
const { AdifParser, AdifFormatter } = require("adif-parser-ts");

function expected() {
  const records = [];
  let current = {};
  for (const line of fs.readFileSync("expected.txt", "utf8").split("\n")) {
    if (line === "") {
      if (Object.keys(current).length > 0) records.push(current);
      current = {};
      continue;
    }
    const tab = line.indexOf("\t");
    current[line.slice(0, tab)] = line.slice(tab + 1);
  }
  return records;
}

function upperKeys(record) {
  const out = {};
  for (const [k, v] of Object.entries(record)) out[k.toUpperCase()] = v;
  return out;
}

let failed = false;
const want = expected();
// Its reader counts lengths in characters, so the files whose lengths count characters.
for (const [file, encoding] of [["utf8_chars.adi", "utf8"], ["latin1.adi", "latin1"]]) {
  const got = AdifParser.parseAdi(fs.readFileSync(file, encoding)).records.map(upperKeys);
  const same = JSON.stringify(got) === JSON.stringify(want);
  console.log(`${file}: ${got.length} records, ${same ? "as expected" : "DIFFERENT"}`);
  if (!same) {
    console.log(JSON.stringify(got, null, 1));
    failed = true;
  }
}
const written = AdifFormatter.formatAdi({
  header: { adif_ver: "3.1.4", programid: "adif-parser-ts" },
  records: want,
});
fs.writeFileSync("formatter.adi", written, "utf8");
console.log(`formatter.adi: ${want.length} records written by the independent writer`);
process.exit(failed ? 1 : 0);
