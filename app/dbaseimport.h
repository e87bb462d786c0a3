// Reading the published award list: a dBASE III table of 318-byte records (DIPLOME.DBF) and its
// memo file of 512-byte blocks (DIPLOME.DBT).
#pragma once

#include <climits>
#include <cstdio>
#include <string>

constexpr int kTableRecordLen = 318;
constexpr int kTableHeaderCopyLen = 802;
constexpr int kMemoBlockLen = 512;

// Cuts a memo text before its terminator: a zero byte; else two 0x1A bytes; else one 0x1A.
// Returns false when there is none yet.
// Test seam: the program cuts only inside MemoFile::Read.
bool CutAtMemoTerminator(std::string& text);

// The memo file of one import. It remembers where a text without a terminator began, so that a
// damaged file is read to its end once and not once for every reference into its damaged part.
class MemoFile {
 public:
  explicit MemoFile(FILE* memo) : memo_(memo) {}

  // Reads the memo text that starts at block `block`: blocks are read and converted until a
  // terminator appears. False when the file ends first (or cannot be read).
  bool Read(long block, std::string& text);

 private:
  FILE* memo_;
  long openFrom_ = LONG_MAX;  // from this block on no terminator comes before the end of the file
};

// One memo text read from a memo file used for nothing else.
// Test seam: the import reads every memo through one MemoFile.
bool ReadMemoText(FILE* memo, long block, std::string& text);
