/*
 * Checks the error texts, the retry questions and the IFD.ERR dump. ErrorMessageText gives
 * CR-separated lines for an error number, and AskRetry asks through the UserIO installed with
 * SetUser. The dump groups the recorded errors under the file block they happened on. Tests that
 * install a user or record errors reset that shared state before they end.
 */
#include "app/errorreport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "app/awardfiles.h"
#include "base/userio.h"
#include "engine/dbobject.h"
#include "tests/app/appfixture.h"

namespace {

// Splits at CR only and starts with one empty line, so n CRs give n+1 lines and an empty text
// gives one empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out(1);
  for (const char c : text) {
    if (c == '\r') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

TEST(ErrorMessages, SixLinesByNumber) {
  const auto damaged = Lines(ErrorMessageText(10070));
  ASSERT_EQ(damaged.size(), 7u);  // the remark holds a CR of its own
  EXPECT_EQ(damaged[0], "Fehlercode:    10070");
  EXPECT_EQ(damaged[1], "Das Programm wird abgebrochen. ");
  EXPECT_EQ(damaged[2], "M\xF6gliche Fehlerursache: Indexdatei defekt.");
  EXPECT_EQ(damaged[4],
            "Neustart wieder auf: L\xF6schen Sie alle Dateien mit der Endung .IX im "
            "Programmordner.");
  EXPECT_EQ(damaged[6],
            "Tritt der Fehler dann immer noch auf, nehmen Sie bitte mit der Hotline "
            "Kontakt auf.");

  const auto denied = Lines(ErrorMessageText(10140));
  ASSERT_EQ(denied.size(), 6u);
  EXPECT_EQ(denied[0], "Datenbankzugriff verweigert!");
  EXPECT_EQ(denied[3].substr(0, 14), "M\xF6gl.Behebung:");
  EXPECT_EQ(denied[4], "");
  EXPECT_EQ(denied[5], "");

  const auto other = Lines(ErrorMessageText(12345));
  EXPECT_EQ(other, (std::vector<std::string>{"Fehlercode:    12345",
                                             "Das Programm wird abgebrochen. ", "", "", "", ""}));
}

// Stands in for the user: it records every question and answers yes, records info texts, and
// ignores progress calls.
class Recorder : public UserIO {
 public:
  bool AskYesNo(const std::string& text) override {
    asked.push_back(text);
    return true;
  }
  void ShowInfo(const std::string& text) override { shown.push_back(text); }
  void ProgressShow(const std::string&, int, int) override {}
  void ProgressPosition(int) override {}
  void ProgressHide() override {}
  void ProcessMessages() override {}
  std::vector<std::string> asked, shown;
};

TEST(RetryQuestions, AskedWithTheFileNameExceptForRepairs) {
  Recorder r;
  SetUser(&r);
  // Codes 5 and 6 give true without a question. Codes 7 and 9 each ask once, with the file name
  // cut to 40 characters.
  EXPECT_TRUE(AskRetry("QXDIPD", 5));
  EXPECT_TRUE(AskRetry("QXDIPD", 6));
  EXPECT_TRUE(r.asked.empty());
  AskRetry("QXDIPD", 7);
  AskRetry(std::string(50, 'N'), 9);
  SetUser(nullptr);
  ASSERT_EQ(r.asked.size(), 2u);
  EXPECT_EQ(r.asked[0], "QXDIPD:  Laufwerk nicht bereit. Noch einmal versuchen? ");
  EXPECT_EQ(r.asked[1], std::string(40, 'N') + ":  undefinierter Fehler. Noch einmal versuchen? ");
}

class ErrorDump : public AppTest {
 protected:
  // The dump's lines after its empty first line and its date line, which are checked here too.
  std::vector<std::string> DumpedLines() {
    // Splits at CRLF. A final piece without CRLF is kept, and a text ending in CRLF adds no
    // trailing empty line.
    WriteErrorDump();
    std::vector<std::string> lines;
    std::string text = Content("IFD.ERR");
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find("\r\n", at);
      lines.push_back(text.substr(at, end - at));
      at = end == std::string::npos ? text.size() : end + 2;
    }
    EXPECT_GE(lines.size(), 2u);
    if (lines.size() < 2) return {};
    EXPECT_EQ(lines[0], "");
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\*->  \d\d/\d\d/\d{4}  \d\d:\d\d)")))
        << lines[1];
    // Removed so that the next call reads only the next dump.
    std::remove("IFD.ERR");
    return {lines.begin() + 2, lines.end()};
  }
};

TEST_F(ErrorDump, NamesTheInitialFileWhenAnotherFileFailedToo) {
  ASSERT_TRUE(Awards().OpenDiplomFile());
  ASSERT_TRUE(Awards().OpenImportFile());
  const std::string award = Awards().DiplomFile()->FileName,
                    import = Awards().ImportFile()->FileName;
  ErrorManager->Clear();
  ErrorManager->InitialObject = Awards().DiplomFile();
  // The InitialFileblock line heads the dump because another file's error is recorded too. The
  // error recorded without an object is listed under the last file block.
  RecordError(Awards().DiplomFile(), 10070, 1);
  RecordError(Awards().ImportFile(), 10075, 2);
  RecordError(nullptr, 10140, 3);
  EXPECT_EQ(DumpedLines(), (std::vector<std::string>{
                               "     InitialFileblock  " + award,
                               "     Fileblock  " + award,
                               "     - Err: 10070",
                               "     Fileblock  " + import,
                               "     - Err: 10075",
                               "     - Err: 10140",
                           }));

  // Failures of the initial file alone: no InitialFileblock line.
  ErrorManager->Clear();
  ErrorManager->InitialObject = Awards().ImportFile();
  RecordError(Awards().ImportFile(), 10070, 1);
  EXPECT_EQ(DumpedLines(),
            (std::vector<std::string>{"     Fileblock  " + import, "     - Err: 10070"}));
  // Clears the error list, the initial object and IFDResult, so later tests start without these
  // errors.
  ErrorManager->Clear();
  ErrorManager->InitialObject = nullptr;
  IFDResult = 0;
}

}  // namespace
