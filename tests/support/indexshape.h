// Record file pairs with keys whose pages hold fewer items than the engine's 62, so that a few
// keys already make trees of several levels. Plain C++ without the test framework: the fuzz
// seed maker uses it too.
#pragma once

#include <string>
#include <vector>

struct IndexShape {
  int KeyLen = 10;
  bool Duplicates = false;
  int ItemsPerPage = 62;
};

// Creates the pair `name` with a 24-byte record and the given indexes. Indexes with a page
// capacity other than 62 get their headers and row 0 rewritten with that capacity. False (with
// the engine's error state) when the engine could not create the pair.
bool CreateShapedFile(const std::string& name, const std::vector<IndexShape>& shapes);
