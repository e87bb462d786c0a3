// Fixture of the browser tests: a test-record file in a fresh folder browsed on its name index, and
// an owner that builds each row's text from the record read and counts what the browser asked for.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/qvbrow.h"
#include "tests/engine/dbfixture.h"

constexpr uint16_t kNameKey = 2;

class CountingOwner : public TKBrowserOwner {
 public:
  explicit CountingOwner(IFDFile* db) : db_(db) {}

  int AcceptRow(RowRec& rr, bool& accept) override;
  int BuildRow(RowRec& rr) override;
  void BuildRowsFailed() override { ++failedBuilds; }

  std::function<bool(const RowRec&)> filter;  // entries it answers False for are skipped
  long keysSeen = 0;                          // index entries the browser stepped onto
  long rowsBuilt = 0;                         // readable rows whose record was read and built
  int failedBuilds = 0;

 private:
  IFDFile* db_;
};

class BrowTest : public DbTest {
 protected:
  void SetUp() override;

  int32_t Add(const std::string& name, const std::string& town = "T");
  void Del(int32_t ref);
  // Names "A00", "A01", ... added in a shuffled order.
  void AddNames(char letter, int count);

  std::unique_ptr<TKBrowser> NewBrowser(uint16_t rows, std::string_view low = "",
                                        std::string_view high = "", bool keep = false);
  // The window's keys, "" for an empty row.
  static std::vector<std::string> Window(TKBrowser& b);
  static std::string Text(TKBrowser& b, int row) { return std::string(b.Row(row).Line(1).View()); }

  IFDFile* f_ = nullptr;
  std::unique_ptr<CountingOwner> owner_;
};
