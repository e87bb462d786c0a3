/*
 * Builds record file pairs whose indexes use a chosen page capacity. The engine creates the pair,
 * and when any index departs from the default capacity the index file is overwritten. The new file
 * holds one row with each index's header at the start of a page slot sized for that index.
 */
#include "tests/support/indexshape.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

#include "engine/enginebase.h"
#include "engine/layout.h"
#include "engine/recfile.h"

namespace {

// Row 0 of the index file: every index's header at the start of its page slot.
std::vector<uint8_t> HeaderRow(const std::vector<IndexShape>& shapes) {
  // Slots follow the order of shapes; each is PageSizeFor(key length, capacity) bytes, zero beyond
  // its encoded header.
  std::vector<uint8_t> row;
  for (const IndexShape& s : shapes) {
    IndexHeader h;
    h.PageSize = PageSizeFor(s.KeyLen, s.ItemsPerPage);
    h.AllowDuplicates = s.Duplicates ? 1 : 0;
    h.ItemsPerPage = static_cast<uint16_t>(s.ItemsPerPage);
    uint8_t bytes[kIndexHeaderSize];
    EncodeIndexHeader(h, bytes);
    const size_t at = row.size();
    row.resize(at + static_cast<size_t>(h.PageSize), 0);
    std::copy(bytes, bytes + kIndexHeaderSize, row.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return row;
}

}  // namespace

bool CreateShapedFile(const std::string& name, const std::vector<IndexShape>& shapes) {
  std::vector<KeyDescription> keys;
  bool custom = false;
  for (const IndexShape& s : shapes) {
    keys.push_back({static_cast<uint8_t>(s.KeyLen), static_cast<uint8_t>(s.Duplicates)});
    custom = custom || s.ItemsPerPage != kDefaultItemsPerPage;
  }
  CreateEngineFile(name, 24, static_cast<int>(keys.size()), keys.data());
  // An engine failure returns false before anything is written, and with only default capacities
  // the engine's own index file stays.
  if (!EngineOK || !custom) return EngineOK;
  const std::vector<uint8_t> row = HeaderRow(shapes);
  // trunc drops everything the engine wrote, so the index file holds just this header row; the
  // result reflects the stream's state after the write.
  std::ofstream out(name + ".IX", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
  return static_cast<bool>(out);
}
