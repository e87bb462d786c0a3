/*
 * Reads and writes a record's fields in the buffer the view points to: strings as a length byte
 * and up to Max characters, integers as four little-endian bytes.
 */
#include "app/diplomrec.h"

std::string DiplomRec::Get(StrField f) const {
  return std::string(View(f));
}

std::string_view DiplomRec::View(StrField f) const {
  int n = b_[f.Offset];
  if (n > f.Max) n = f.Max;  // a damaged length byte never reads into the next field
  return {reinterpret_cast<const char*>(b_ + f.Offset + 1), static_cast<size_t>(n)};
}

void DiplomRec::Set(StrField f, std::string_view text) const {
  // A text longer than the field keeps only its first Max characters.
  const size_t n = text.size() > static_cast<size_t>(f.Max) ? f.Max : text.size();
  b_[f.Offset] = static_cast<uint8_t>(n);
  if (n > 0) std::memcpy(b_ + f.Offset + 1, text.data(), n);
}

int32_t DiplomRec::GetInt(int offset) const {
  // Built byte by byte, independent of the host's byte order: bytes 01 02 00 00 give 513.
  return static_cast<int32_t>(static_cast<uint32_t>(b_[offset]) |
                              (static_cast<uint32_t>(b_[offset + 1]) << 8) |
                              (static_cast<uint32_t>(b_[offset + 2]) << 16) |
                              (static_cast<uint32_t>(b_[offset + 3]) << 24));
}

void DiplomRec::SetInt(int offset, int32_t v) const {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) b_[offset + i] = static_cast<uint8_t>(u >> (8 * i));
}
