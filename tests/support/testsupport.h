// Helpers shared by the tests: a temporary folder per test and an engine that is started and
// stopped around each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/enginebase.h"

// A fresh folder under $TMPDIR, removed with everything in it at the end of its life.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  // Path of a file in the folder.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool FileExistsOnDisk(const std::string& path);

// Little-endian builders for expected file images.
void AppendI32(std::vector<uint8_t>& out, int32_t v);
void AppendU16(std::vector<uint8_t>& out, uint16_t v);

// Starts the engine (160 page buffers unless told otherwise) and stops it after the test, closing
// whatever the test left open.
class EngineTest : public ::testing::Test {
 protected:
  explicit EngineTest(int pageBuffers = 160) : pageBuffers_(pageBuffers) {}
  void SetUp() override;
  void TearDown() override;

  TempDir dir_;

 private:
  int pageBuffers_;
};
