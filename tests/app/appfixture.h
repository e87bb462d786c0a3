// Fixture for the application tests: the engine started as the program starts it, in a fresh
// program directory that is also the current directory; severe failures come back to the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/diplomrec.h"
#include "base/userio.h"
#include "tests/support/testsupport.h"

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Adds an award to the import copy (opened and closed around it).
  void AddImported(const std::string& name, int32_t dipNr, const std::string& prefix = "",
                   const std::string& dtext = "");
  static std::string Content(const char* file);
  static void Put(const char* file, const std::string& s);

  TempDir dir_;
  char oldDir_[4096] = {};
};

// Keeps what the program tells the user, and answers every question with no.
class Told : public UserIO {
 public:
  bool AskYesNo(const std::string&) override { return false; }
  void ShowInfo(const std::string& text) override { shown.push_back(text); }
  void ProgressShow(const std::string&, int, int) override {}
  void ProgressPosition(int) override {}
  void ProgressHide() override {}
  void ProcessMessages() override {}
  std::vector<std::string> shown;
};
