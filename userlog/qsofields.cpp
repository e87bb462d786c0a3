/*
 * Encodes each field as a length-prefixed name and value appended to one string, and decodes the
 * fields by walking that string from the start. The iterator decodes the entry at its position, so
 * every lookup, count and index is a linear walk. Add appends, SetAt rewrites one entry in place
 * and Remove rebuilds the buffer. Each of these changes moves bytes that earlier FieldViews point
 * into.
 */
#include "userlog/qsofields.h"

#include <ostream>

namespace {

void PutLength(std::string& out, size_t n) {
  // Seven bits per byte, low bits first: 300 is written as 0xAC then 0x02, and any length under
  // 128 takes one byte.
  while (n >= 0x80) {
    out += static_cast<char>((n & 0x7F) | 0x80);
    n >>= 7;
  }
  out += static_cast<char>(n);
}

// One entry (see the layout in the header) at the end of `out`.
void PutEntry(std::string& out, std::string_view name, std::string_view value) {
  PutLength(out, name.size());
  out += name;
  PutLength(out, value.size());
  out += value;
}

// The length at `at` (invariant 1: the buffer holds whole entries), `at` moved past it.
size_t TakeLength(std::string_view buf, size_t& at) {
  size_t n = 0;
  for (int shift = 0;; shift += 7) {
    // Bounds rest on invariant 1: reading goes on while the high bit is set, so 0xAC, 0x02 gives
    // 44 + 2·128 = 300.
    const auto c = static_cast<unsigned char>(buf[at++]);
    n |= static_cast<size_t>(c & 0x7F) << shift;
    if ((c & 0x80) == 0) return n;
  }
}

// The entry at `at`: its field, and where the next begins.
FieldView TakeEntry(std::string_view buf, size_t& at) {
  FieldView f;
  const size_t nameLength = TakeLength(buf, at);
  f.Name = buf.substr(at, nameLength);
  at += nameLength;
  const size_t valueLength = TakeLength(buf, at);
  f.Value = buf.substr(at, valueLength);
  at += valueLength;
  return f;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const FieldView& f) {
  return out << f.Name << '=' << f.Value;
}

void QsoFields::const_iterator::Read() {
  // At the end nothing is read; an exhausted iterator equals end() because equality compares only
  // the position.
  if (at_ >= buf_.size()) return;
  next_ = at_;
  field_ = TakeEntry(buf_, next_);
}

QsoFields::QsoFields(std::initializer_list<AdifField> fields) {
  for (const AdifField& f : fields) Add(f.Name, f.Value);
}

QsoFields::QsoFields(const std::vector<AdifField>& fields) {
  for (const AdifField& f : fields) Add(f.Name, f.Value);
}

size_t QsoFields::size() const {
  // Counts by walking every entry.
  return static_cast<size_t>(std::distance(begin(), end()));
}

void QsoFields::Add(std::string_view name, std::string_view value) {
  PutEntry(buf_, name, value);
}

void QsoFields::Reserve(size_t nameAndValueBytes, size_t count) {
  // Two extra bytes per field, one for each length; this is exact when every name and value is
  // under 128 bytes.
  buf_.reserve(buf_.size() + nameAndValueBytes + 2 * count);
}

bool QsoFields::Find(std::string_view name, std::string_view& value) const {
  for (const FieldView& f : *this) {
    if (f.Name == name) {
      value = f.Value;
      return true;
    }
  }
  return false;
}

void QsoFields::Set(std::string_view name, std::string_view value) {
  const size_t index = IndexOf(name, std::string_view::npos);
  if (index == std::string_view::npos) return Add(name, value);
  SetAt(index, value);
}

size_t QsoFields::IndexOf(std::string_view name, size_t hint) const {
  size_t first = std::string_view::npos, index = 0;
  for (auto it = begin(); it != end(); ++it, ++index) {
    if (it->Name != name) {
      // Once past the hint with a first match already known, nothing later can change the answer.
      if (index >= hint && first != std::string_view::npos) break;
      continue;
    }
    if (index == hint) return index;
    if (first == std::string_view::npos) first = index;
    // With fields A, B, A, name A gives 2 for hint 2 and 0 for hint 1; hint npos never equals an
    // index, so Set gets the first match.
    if (index > hint) break;
  }
  return first;
}

std::string_view QsoFields::ValueAt(size_t index) const {
  auto it = begin();
  std::advance(it, index);
  // The index must be below size(); advance walks entry by entry.
  return it->Value;
}

void QsoFields::SetAt(size_t index, std::string_view value) {
  size_t at = 0;
  for (size_t k = 0; k < index; ++k) TakeEntry(buf_, at);
  const size_t entry = at;
  const FieldView f = TakeEntry(buf_, at);
  std::string replaced;
  // The name is copied into the new entry before buf_ changes, since f.Name views bytes that
  // replace overwrites; a new value length shifts every later entry.
  PutEntry(replaced, f.Name, value);
  buf_.replace(entry, at - entry, replaced);
}

void QsoFields::Remove(std::string_view name) {
  std::string kept;
  bool removed = false;
  for (const FieldView& f : *this) {
    if (f.Name == name) {
      removed = true;
    } else {
      PutEntry(kept, f.Name, f.Value);
    }
  }
  // Without a match the buffer is left as it was.
  if (removed) buf_ = std::move(kept);
}

bool operator==(const QsoFields& a, const std::vector<AdifField>& b) {
  auto it = a.begin();
  for (const AdifField& f : b) {
    if (it == a.end() || it->Name != f.Name || it->Value != f.Value) return false;
    ++it;
  }
  // Both sequences must end together, so extra fields on either side make them unequal.
  return it == a.end();
}
