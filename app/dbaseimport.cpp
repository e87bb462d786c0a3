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

bool MemoFile::Read(long block, std::string& text) {
  text.clear();
  if (block <= 0 || block >= openFrom_ || std::fseek(memo_, block * kMemoBlockLen, SEEK_SET) != 0) {
    return false;
  }
  char buf[kMemoBlockLen];
  for (long at = block; at < openFrom_; ++at) {
    if (std::fread(buf, 1, sizeof buf, memo_) < sizeof buf) {
      if (std::ferror(memo_)) {  // a read error says nothing about the blocks after it
        std::clearerr(memo_);
        text.clear();
        return false;
      }
      break;
    }
    for (char& c : buf) c = DosCharToAnsi(c);
    // The blocks before hold no terminator of any kind (a single 0x1A is one), so searching the
    // new block alone finds what a search of the whole text would, without going over the text
    // again for every block.
    std::string piece(buf, sizeof buf);
    const bool ended = CutAtMemoTerminator(piece);
    text += piece;
    if (ended) return true;
  }
  openFrom_ = block;
  text.clear();
  return false;
}

bool ReadMemoText(FILE* memo, long block, std::string& text) {
  return MemoFile(memo).Read(block, text);
}
