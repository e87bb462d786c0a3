/*
 * Tests HandleCommandLine, which handles --dir, --help and --version in main()'s argument vector.
 * It returns -1 when the program should go on, 0 after printing help or version, and 2 for an
 * unusable folder. RunHandler builds a null-terminated argv over strings it owns, captures both
 * output streams in temporary files and records which arguments remain afterwards. The fixture
 * puts the starting working directory back, since --dir changes it for the whole process.
 */
#include "forms/commandline.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int rc;
  std::string out, err;
  std::vector<std::string> left;  // argv after the call
  bool terminated;                // argv[argc] is null
};

// Rewinds so that everything the handler wrote is read from the start, then closes the file, so
// each tmpfile can be read only once.
std::string ReadAll(std::FILE* f) {
  std::string text;
  std::rewind(f);
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  std::fclose(f);
  return text;
}

// Runs the handler on an argument vector built as main() gets it.
Result RunHandler(std::vector<std::string> args) {
  std::vector<char*> argv;
  // The pointers point into args, which lives for the whole function, so they stay valid through
  // the call.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(args.size());
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Result r;
  // argc is read back after the call. The handler takes --dir and its value out of argv and lowers
  // argc, and left and terminated show that result.
  r.rc = HandleCommandLine(argc, argv.data(), out, err);
  r.out = ReadAll(out);
  r.err = ReadAll(err);
  r.left.assign(argv.begin(), argv.begin() + argc);
  r.terminated = argv[argc] == nullptr;
  return r;
}

// Each test gets a scratch folder and leaves the current directory as it found it.
class CommandLine : public ::testing::Test {
 protected:
  // Runs before dir_ is destroyed, so the process no longer stands in the scratch folder when that
  // member goes.
  ~CommandLine() override { fs::current_path(start_); }
  fs::path Scratch(const std::string& name) const { return fs::path(dir_.Path()) / name; }

  const fs::path start_ = fs::current_path();
  TempDir dir_;
};

TEST_F(CommandLine, DirIsCreatedAndEnteredAndQtOptionsAreKept) {
  fs::create_directories(Scratch("there"));
  const fs::path missing = Scratch("new folder/with space");
  const struct {
    std::vector<std::string> dirArgs;
    fs::path folder;
  } cases[] = {
      {{"--dir", missing.string()}, missing},
      {{"--dir=" + missing.string()}, missing},
      {{"--dir", Scratch("there").string()}, Scratch("there")},
  };
  for (const auto& c : cases) {
    fs::current_path(start_);
    // The missing folder is removed before each case, so both of the first two cases must create
    // it: two levels deep, with a space in its name.
    fs::remove_all(missing);
    std::vector<std::string> args = {"diplome", "-platform", "offscreen"};
    args.insert(args.end(), c.dirArgs.begin(), c.dirArgs.end());
    args.insert(args.end(), {"-style", "fusion"});
    const Result r = RunHandler(args);
    EXPECT_EQ(-1, r.rc) << r.err;
    EXPECT_EQ("", r.out + r.err);
    // Compared through canonical because current_path gives the resolved path, which can be
    // spelled differently from the scratch path.
    EXPECT_EQ(fs::canonical(c.folder), fs::current_path()) << c.dirArgs[0];
    // Qt's own options before and after --dir stay in their order; only --dir and its value are
    // removed.
    EXPECT_EQ((std::vector<std::string>{"diplome", "-platform", "offscreen", "-style", "fusion"}),
              r.left);
    EXPECT_TRUE(r.terminated);
  }
}

TEST_F(CommandLine, NoOptionsLeavesEverythingAlone) {
  const Result r = RunHandler({"diplome"});
  EXPECT_EQ(-1, r.rc);
  EXPECT_EQ(start_, fs::current_path());
  EXPECT_EQ(std::vector<std::string>{"diplome"}, r.left);
}

// --help and --version print and end the program before anything else happens: a --dir beside
// them creates no folder.
TEST_F(CommandLine, HelpAndVersionPrintAndEnd) {
  const fs::path folder = Scratch("not made");
  const Result version = RunHandler({"diplome", "--dir", folder.string(), "--version"});
  EXPECT_EQ(0, version.rc);
  EXPECT_EQ(std::string("diplome ") + DIPLOME_VERSION + "\n", version.out);
  const Result help = RunHandler({"diplome", "--help", "--dir", folder.string()});
  EXPECT_EQ(0, help.rc);
  EXPECT_EQ(0u, help.out.rfind("usage: diplome [--dir DIR]", 0)) << help.out;
  EXPECT_NE(std::string::npos, help.out.find("diplome-start"));
  EXPECT_EQ("", version.err + help.err);
  // --version came after --dir and --help came before it; in neither order was the folder made or
  // entered.
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(start_, fs::current_path());
}

TEST_F(CommandLine, UnusableDirIsRefused) {
  const fs::path file = Scratch("a file");
  std::ofstream(file) << "x";
  // A missing value, an empty value in both spellings, an existing file and a path below a file
  // must each give code 2 and a message that starts with the program name.
  const std::vector<std::string> cases[] = {
      {"diplome", "--dir"},
      {"diplome", "--dir="},
      {"diplome", "--dir", ""},
      {"diplome", "--dir", file.string()},
      {"diplome", "--dir", (file / "below").string()},
  };
  for (const auto& args : cases) {
    const Result r = RunHandler(args);
    EXPECT_EQ(2, r.rc) << args.back();
    EXPECT_EQ(0u, r.err.rfind("diplome: ", 0)) << r.err;
    EXPECT_EQ(start_, fs::current_path());
  }
  // The file given as the folder is still a regular file afterwards and was not replaced.
  EXPECT_TRUE(fs::is_regular_file(file));
}

}  // namespace
