/*
 * Gives tests a private temporary folder, whole-file byte reading and writing, little-endian byte
 * builders, and a fixture that starts the engine before each test and stops it after.
 */
#include "tests/support/testsupport.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp. mkdtemp rewrites the six X's in place, hence the
  // writable char buffer.
  std::string tmpl =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/diplome-test-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form of remove_all keeps a failed removal from throwing in the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as no bytes.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

bool FileExistsOnDisk(const std::string& path) {
  return std::filesystem::exists(path);
}

void AppendI32(std::vector<uint8_t>& out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  // Lowest byte first: -2 gives FE FF FF FF.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

void AppendU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void EngineTest::SetUp() {
  // Both set-up and tear-down set the allocation limit to -1 first, so a limit a test set does not
  // carry into starting or stopping the engine.
  SetEngineAllocLimit(-1);
  // EngineStart must grant exactly the requested number of page buffers.
  ASSERT_EQ(EngineStart(0, pageBuffers_), pageBuffers_) << "EngineError " << EngineError;
}

void EngineTest::TearDown() {
  SetEngineAllocLimit(-1);
  // Stopping only a started engine lets a test stop it itself, and the check after it fails the
  // test if the engine still runs.
  if (EngineStarted()) EngineStop();
  EXPECT_FALSE(EngineStarted()) << "engine could not stop: " << EngineError;
}
