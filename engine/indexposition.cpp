// Approximate conversion between an item of an index and a place on a scale, for scroll bars.
// Only the root and one level below it are looked at: each root item is assumed to stand for a
// child page filled to three quarters. T, P, x and j are kept to 16 bits as the scroll bar's
// arithmetic always was; products and quotients are taken on 32-bit values.
#include "engine/enginebase.h"
#include "engine/indexfile.h"
#include "engine/indexpage.h"

namespace {

// Assumed fill of a child page: ItemsPerPage - ItemsPerPage div 4 (47 for 62).
uint32_t AssumedFill(const KeyInfo& ki) {
  return ki.ItemsPerPage - ki.ItemsPerPage / 4;
}

bool EnterIndex(EngineFile* f, int k) {
  return EngineEnter(f, kReadAccess, k) && IndexUsable(f, k);
}

// Where (key, ref) falls in the root (n1 items, place p1) and in the child page below it (n2
// items, place p2). Places are the matching item or the greatest item below.
struct TwoLevelPlace {
  uint32_t N1 = 0, P1 = 0, N2 = 0, P2 = 0;
};

bool PlaceInTopLevels(EngineFile* f, int k, int32_t ref, const IFDKeyStr& key,
                      TwoLevelPlace& place) {
  const int keyLen = IndexKeyLen(f, k);
  const bool useRef = f->Keys[k].AllowDuplicates != 0;
  const PageBuffer* root = FetchIndexPage(f, k, f->Keys[k].Root);
  if (root == nullptr) return false;
  PageSearch s = SearchPage(root->Data, keyLen, key, ref, useRef);
  place.N1 = PageItemCount(root->Data);
  place.P1 = static_cast<uint32_t>(s.Found ? s.Mid : s.Hi);
  if (s.Found) return true;
  const int32_t child = PageChildAt(root->Data, keyLen, s.Hi);
  if (child == 0) return true;
  const PageBuffer* c = FetchIndexPage(f, k, child);
  if (c == nullptr) return false;
  s = SearchPage(c->Data, keyLen, key, ref, useRef);
  place.N2 = PageItemCount(c->Data);
  place.P2 = static_cast<uint32_t>(s.Found ? s.Mid : s.Hi);
  return true;
}

}  // namespace

void IndexKeyPosition(EngineFile* f, int keyNr, uint16_t& pos, int32_t ref, const IFDKeyStr& key,
                      uint16_t scale) {
  if (!EnterIndex(f, keyNr)) return;
  const KeyInfo& ki = f->Keys[keyNr];
  if (scale == 0) {
    SetEngineError(kErrPositionScale);
    return;
  }
  if (ki.Root == 0) {
    SetEngineError(kErrPositionEmpty);
    return;
  }
  const uint32_t m = AssumedFill(ki);
  TwoLevelPlace place;
  place.N2 = m;
  if (!PlaceInTopLevels(f, keyNr, ref, CutKey(key), place)) return;
  const auto t16 = static_cast<uint16_t>((m + 1) * (place.N1 + 1));
  uint16_t p = 1;
  if (!(place.P2 == 1 && place.P1 == 0)) {
    // A damaged child page without items counts as an assumed full one.
    const uint32_t n2 = place.N2 == 0 ? m : place.N2;
    const uint32_t t = (place.P2 * (m + 1) * 2) / n2;
    p = static_cast<uint16_t>((t - t / 2) + (m + 1) * place.P1);
  }
  uint32_t result = (static_cast<uint32_t>(p) * (static_cast<uint32_t>(scale) + 1)) / t16;
  if (result > scale) result = scale;
  pos = static_cast<uint16_t>(result);
  EngineLeave(f);
}

void IndexKeyAtPosition(EngineFile* f, int keyNr, uint16_t pos, int32_t& ref, IFDKeyStr& key,
                        uint16_t scale) {
  if (!EnterIndex(f, keyNr)) return;
  const KeyInfo& ki = f->Keys[keyNr];
  if (scale == 0 || pos > scale) {
    SetEngineError(kErrAtPositionScale);
    return;
  }
  if (ki.Root == 0) {
    SetEngineError(kErrAtPositionEmpty);
    return;
  }
  const int keyLen = IndexKeyLen(f, keyNr);
  const PageBuffer* root = FetchIndexPage(f, keyNr, ki.Root);
  if (root == nullptr) return;
  const uint32_t rootCount = PageItemCount(root->Data);
  const bool leaf = PageLeftChild(root->Data) == 0;
  const uint32_t m = leaf ? 0 : AssumedFill(ki);
  const auto t16 = static_cast<uint16_t>((m + 1) * (rootCount + 1));
  const uint32_t q = t16 / scale;
  auto x = static_cast<uint16_t>((static_cast<uint32_t>(t16) * pos) / (scale + 1u) + q - q / 2);
  if (x >= t16) x = static_cast<uint16_t>(t16 - 1);
  const uint32_t a = x / (m + 1);
  const uint32_t b = x % (m + 1);
  if (leaf || b == 0) {
    if (a == 0) {
      key.Clear();
      ref = 0;
    } else {
      ItemToKey(PageItem(root->Data, keyLen, static_cast<int>(a)), keyLen, ref, key);
    }
    EngineLeave(f);
    return;
  }
  const PageBuffer* c =
      FetchIndexPage(f, keyNr, PageChildAt(root->Data, keyLen, static_cast<int>(a)));
  if (c == nullptr) return;
  const uint32_t childCount = PageItemCount(c->Data);
  uint16_t j = 2;
  if (!(b == 2 && a == 0)) {
    const uint32_t t = (b * childCount * 2) / m;
    j = static_cast<uint16_t>(t - t / 2);
  }
  if (j < 1) j = 1;
  // Never past the page's last item, even on a page with fewer items than the arithmetic expects.
  if (j > childCount) j = static_cast<uint16_t>(childCount);
  if (j == 0) {
    SetEngineError(kErrShortRead);
    return;
  }
  ItemToKey(PageItem(c->Data, keyLen, j), keyLen, ref, key);
  EngineLeave(f);
}
