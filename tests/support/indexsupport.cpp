/*
 * Wraps the engine's index calls for tests: creating and opening pairs with engine errors reported
 * through gtest, inspecting cached pages, walking an index in order, and running the structural
 * check with its findings gathered as strings.
 */
#include "tests/support/indexsupport.h"

#include <gtest/gtest.h>

#include "engine/indexcheck.h"
#include "engine/indexfile.h"
#include "engine/layout.h"
#include "engine/pagecache.h"
#include "tests/support/testsupport.h"

namespace {

// CheckIndexFile calls this once per fault with the vector passed as context.
void CollectFault(void* context, const IndexFault& fault) {
  auto* out = static_cast<std::vector<std::string>*>(context);
  out->push_back("key " + std::to_string(fault.KeyNr) + " page " + std::to_string(fault.Page) +
                 " item " + std::to_string(fault.Item) + " (" + std::to_string(fault.Error) +
                 "): " + fault.Text);
}

}  // namespace

void CreateIndexedFile(const std::string& name, const std::vector<IndexShape>& shapes) {
  // On failure, ASSERT_TRUE returns only from this helper; the calling test goes on unless it
  // checks for a fatal failure.
  ASSERT_TRUE(CreateShapedFile(name, shapes)) << EngineError;
}

EngineFile* OpenIndexedFile(const std::string& name) {
  EngineFile* f = nullptr;
  // Opens with all four flags false; a failure is recorded in the test, and whatever f then holds
  // is returned.
  OpenEngineFile(f, name, false, false, false, false);
  EXPECT_TRUE(EngineOK) << EngineError;
  return f;
}

IFDKeyStr Key(const std::string& s) {
  return IFDKeyStr(s);
}

std::string KeyText(const IFDKeyStr& k) {
  return std::string(k.View());
}

// Each page inspector returns -1 when FetchPage gives no buffer for the page.
int PageCount(EngineFile* f, int k, int32_t page) {
  const PageBuffer* b = FetchPage(f, k, page);
  return b == nullptr ? -1 : PageItemCount(b->Data);
}

int32_t PageLeft(EngineFile* f, int k, int32_t page) {
  const PageBuffer* b = FetchPage(f, k, page);
  return b == nullptr ? -1 : PageLeftChild(b->Data);
}

int32_t ChildOf(EngineFile* f, int k, int32_t page, int item) {
  const PageBuffer* b = FetchPage(f, k, page);
  if (b == nullptr) return -1;
  // Item 0 stands for the page's left child; item i from 1 on reads that item's child, located by
  // the index's key length.
  return item == 0 ? PageLeftChild(b->Data)
                   : ItemChild(PageItem(b->Data, f->Keys[k].Cursor.KeyLen, item));
}

std::vector<std::string> IndexFaults(EngineFile* f) {
  std::vector<std::string> faults;
  CheckIndexFile(f, CollectFault, &faults);
  return faults;
}

std::vector<std::pair<std::string, int32_t>> ForwardItems(EngineFile* f, int k) {
  std::vector<std::pair<std::string, int32_t>> items;
  // Reads until NextIndexKey clears EngineOK; the walk must end with kErrEndOfIndex, and any other
  // error fails the test while the items read so far are still returned.
  ResetCursor(f, k);
  for (;;) {
    int32_t ref = 0;
    IFDKeyStr key;
    NextIndexKey(f, k, ref, key);
    if (!EngineOK) break;
    items.emplace_back(KeyText(key), ref);
  }
  EXPECT_EQ(EngineError, kErrEndOfIndex);
  return items;
}
