// Helpers for tests of index files: record files with keys (optionally with a smaller page
// capacity than the engine's 62, to get deep trees from few keys), key strings, reading the
// cached pages and running the structural check.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "keystr.h"
#include "recfile.h"

struct IndexShape {
  int KeyLen = 10;
  bool Duplicates = false;
  int ItemsPerPage = 62;
};

// Creates the pair `name` with a 24-byte record and the given indexes. Indexes with a page
// capacity other than 62 get their headers and row 0 rewritten with that capacity.
void CreateIndexedFile(const std::string& name, const std::vector<IndexShape>& shapes);
EngineFile* OpenIndexedFile(const std::string& name);

IFDKeyStr Key(const std::string& s);
std::string KeyText(const IFDKeyStr& k);

// Item count and LeftChild of a page of index k as the engine sees it now.
int PageCount(EngineFile* f, int k, int32_t page);
int32_t PageLeft(EngineFile* f, int k, int32_t page);
int32_t ChildOf(EngineFile* f, int k, int32_t page, int item);

// The structural check's findings, one line each ("key K page P item I: text").
std::vector<std::string> IndexFaults(EngineFile* f);

// Every item of index k in order, walked with NextIndexKey from a reset cursor.
std::vector<std::pair<std::string, int32_t>> ForwardItems(EngineFile* f, int k);
