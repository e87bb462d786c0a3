#include "userlog/logresult.h"

#include <gtest/gtest.h>

#include <string>

namespace logresult_test {

// Every reason is worded in both languages, and the English wording holds no German: the command
// line must never print a German reason inside an English sentence.
TEST(LogResult, EveryReasonHasAGermanAndAnEnglishWording) {
  const char* const kGermanMarks[] = {"ä", "ö", "ü", "ß", "Zeile", "Datei", " nicht", " kein"};
  for (int e = 1; e <= static_cast<int>(LogError::kMarkAmbiguous); ++e) {
    const LogResult r = LogResult::Fail(static_cast<LogError>(e), "X1", "X2");
    const std::string german = LogReason(r, LogLanguage::kGerman);
    const std::string english = LogReason(r, LogLanguage::kEnglish);
    EXPECT_FALSE(german.empty()) << e;
    EXPECT_FALSE(english.empty()) << e;
    EXPECT_NE(german, english) << e;
    for (const char* mark : kGermanMarks) {
      EXPECT_EQ(english.find(mark), std::string::npos) << e << ": " << english;
    }
  }
}

TEST(LogResult, TextNamesFileLineAndValues) {
  struct Case {
    LogResult Result;
    const char* German;
    const char* English;
  };
  const Case cases[] = {
      {{}, "", ""},
      {LogResult::Fail(LogError::kAdifBadLength, "CALL").At("log.adi", 3),
       "log.adi, Zeile 3: ungültige Länge im Feld CALL (oder Text direkt nach dem Wert)",
       "log.adi, line 3: invalid length in field CALL (or text right after the value)"},
      {LogResult::Fail(LogError::kQsoBadDate, "DL1ABC", "2023").At("", 7),
       "Zeile 7: QSO mit DL1ABC ohne gültiges Datum (QSO_DATE \"2023\")",
       "line 7: QSO with DL1ABC without a valid date (QSO_DATE \"2023\")"},
      // A wording that names the file has it in its place, not before it.
      {LogResult::Fail(LogError::kFileUnreadable).At("QXDIPLOG"),
       "die Datei QXDIPLOG kann nicht gelesen werden", "QXDIPLOG cannot be read"},
      {LogResult::Fail(LogError::kRuleTwice, "28").At("Zaehlregeln.txt", 4),
       "Zaehlregeln.txt, Zeile 4: eine zweite Regel für Diplom 28",
       "Zaehlregeln.txt, line 4: a second rule for award 28"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LogText(c.Result, LogLanguage::kGerman), c.German);
    EXPECT_EQ(LogText(c.Result, LogLanguage::kEnglish), c.English);
  }
}

// A line once set stays: the file is added where the reason was found, the line where it applies.
TEST(LogResult, AtKeepsTheLineOfTheReason) {
  LogResult r = LogResult::Fail(LogError::kAdifNothingRead);
  r.Line = 9;
  r.At("a.adi", 2);
  EXPECT_EQ(r.Line, 9);
  EXPECT_EQ(r.File, "a.adi");
}

}  // namespace logresult_test
