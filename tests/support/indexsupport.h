// Helpers for tests of index files: record files with keys (optionally with a smaller page
// capacity than the engine's 62, to get deep trees from few keys), key strings, reading the
// cached pages and running the structural check.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/keystr.h"
#include "engine/recfile.h"
#include "tests/support/indexshape.h"

// CreateShapedFile (indexshape.h) that must succeed.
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
