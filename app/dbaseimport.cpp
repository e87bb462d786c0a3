#include "app/dbaseimport.h"

#include "engine/strconv.h"

bool CutAtMemoTerminator(std::string& text) {
  size_t at = text.find('\0');
  if (at == std::string::npos) at = text.find("\x1A\x1A");
  if (at == std::string::npos) at = text.find('\x1A');
  if (at == std::string::npos) return false;
  text.resize(at);
  return true;
}

bool ReadMemoText(FILE* memo, long block, std::string& text) {
  text.clear();
  if (block <= 0 || std::fseek(memo, block * kMemoBlockLen, SEEK_SET) != 0) return false;
  char buf[kMemoBlockLen];
  for (;;) {
    if (std::fread(buf, 1, sizeof buf, memo) < sizeof buf) return false;
    for (char& c : buf) c = DosCharToAnsi(c);
    text.append(buf, sizeof buf);
    if (CutAtMemoTerminator(text)) return true;
  }
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool ParseWholeNumber(std::string_view field, long& value) {
  std::string_view t = TrimBlanks(field);
  value = 0;
  if (t.empty()) return true;
  bool negative = false;
  if (t.front() == '-' || t.front() == '+') {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t.empty() || t.size() > 10) return false;
  long long v = 0;
  for (const char c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<long>(v);
  return true;
}
