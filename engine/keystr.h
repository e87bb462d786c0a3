// IFDKeyStr: the key string of the engine, a length byte and at most 50 bytes (Windows-1252).
// Keys compare byte by byte as unsigned bytes; a proper prefix sorts first.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

constexpr int kKeyStrMax = 50;

struct IFDKeyStr {
  uint8_t Len = 0;
  uint8_t Chars[kKeyStrMax] = {};

  IFDKeyStr() = default;
  // Text longer than 50 bytes is cut.
  explicit IFDKeyStr(std::string_view s) { Assign(s); }

  void Assign(std::string_view s) {
    Len = static_cast<uint8_t>(s.size() > kKeyStrMax ? kKeyStrMax : s.size());
    std::memcpy(Chars, s.data(), Len);
  }
  // From the stored form: a length byte followed by the characters. A length above 50 is cut.
  void AssignStored(const uint8_t* stored) {
    Len = stored[0] > kKeyStrMax ? kKeyStrMax : stored[0];
    std::memcpy(Chars, stored + 1, Len);
  }
  std::string_view View() const { return {reinterpret_cast<const char*>(Chars), Len}; }
  void Clear() { Len = 0; }
};

// Byte-wise comparison with unsigned bytes, the shorter first when one is a prefix of the other.
inline int CompareKeyBytes(const uint8_t* a, int aLen, const uint8_t* b, int bLen) {
  const int n = aLen < bLen ? aLen : bLen;
  const int c = n > 0 ? std::memcmp(a, b, static_cast<size_t>(n)) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  return aLen < bLen ? -1 : (aLen > bLen ? 1 : 0);
}

inline int CompareKeys(const IFDKeyStr& a, const IFDKeyStr& b) {
  return CompareKeyBytes(a.Chars, a.Len, b.Chars, b.Len);
}

inline bool operator==(const IFDKeyStr& a, const IFDKeyStr& b) {
  return CompareKeys(a, b) == 0;
}
