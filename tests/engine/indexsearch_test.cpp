/*
 * Tests the search, walk and position operations of an index file through a fixture that creates a
 * unique index 1 and a duplicate-allowing index 2, both with key length 10. The helpers wrap each
 * operation so that its result reads as "KEY/REF" or, on failure, "#" and the error number, and
 * each expectation compares one string. Next, Prev and the pair searches take a key and Ref as the
 * caller's position, which the tests use to go on walking after the index changed. The cursor of
 * an index persists between calls, so the order of calls inside a test matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/indexfile.h"
#include "engine/recfile.h"
#include "tests/support/indexsupport.h"
#include "tests/support/testsupport.h"

namespace {

class IndexSearch : public EngineTest {
 protected:
  // Index 1: key length 10, unique. Index 2: key length 10, duplicates.
  void SetUp() override {
    EngineTest::SetUp();
    CreateIndexedFile(name_, {{10, false}, {10, true}});
    f_ = OpenIndexedFile(name_);
    ASSERT_NE(f_, nullptr);
  }
  void Insert(int k, int32_t ref, const std::string& key) {
    InsertIndexKey(f_, k, ref, Key(key));
    ASSERT_TRUE(EngineOK) << key << " " << EngineError;
  }
  // Runs a move and returns "KEY/REF" or "#error".
  template <typename Op>
  std::string Step(Op op, int32_t ref = 0, const std::string& key = "") {
    // The op works on copies of ref and key, so the returned text shows only what the operation
    // wrote.
    IFDKeyStr k = Key(key);
    op(ref, k);
    if (!EngineOK) return "#" + std::to_string(EngineError);
    return KeyText(k) + "/" + std::to_string(ref);
  }
  std::string Next(int k, int32_t ref = 0, const std::string& key = "") {
    return Step([&](int32_t& r, IFDKeyStr& s) { NextIndexKey(f_, k, r, s); }, ref, key);
  }
  std::string Prev(int k, int32_t ref = 0, const std::string& key = "") {
    return Step([&](int32_t& r, IFDKeyStr& s) { PrevIndexKey(f_, k, r, s); }, ref, key);
  }
  std::string Pair(int k, int32_t ref, const std::string& key, int direction) {
    return Step([&](int32_t& r, IFDKeyStr& s) { FindIndexPair(f_, k, r, direction, s); }, ref, key);
  }
  std::string Seek(int k, const std::string& key) {
    return Step([&](int32_t& r, IFDKeyStr& s) { SeekIndexKey(f_, k, r, s); }, 0, key);
  }
  std::string SeekPair(int k, int32_t ref, const std::string& key) {
    return Step([&](int32_t& r, IFDKeyStr& s) { SeekIndexPair(f_, k, r, s); }, ref, key);
  }
  std::string Find(int k, const std::string& key) {
    // No test inserts Ref -7, so a success that left ref untouched would show.
    int32_t ref = -7;
    FindIndexKey(f_, k, ref, Key(key));
    if (!EngineOK) return "#" + std::to_string(EngineError);
    return std::to_string(ref);
  }

  std::string name_ = dir_.File("SEARCH");
  EngineFile* f_ = nullptr;
};

TEST_F(IndexSearch, EmptyIndexReportsEachOperationsOwnNumber) {
  ResetCursor(f_, 1);
  EXPECT_EQ(Next(1), "#10250");
  EXPECT_EQ(Prev(1), "#10260");
  EXPECT_EQ(Find(1, "A"), "#10200");
  EXPECT_EQ(Seek(1, ""), "#10210");
  // A pair search reports the code of the direction it moves in; direction 0 has its own code.
  EXPECT_EQ(Pair(1, 1, "A", 1), "#10250");
  EXPECT_EQ(Pair(1, 1, "A", -1), "#10260");
  EXPECT_EQ(Pair(1, 1, "A", 0), "#10270");
  EXPECT_FALSE(IndexPairExists(f_, 1, 0, Key("A")));
  uint16_t pos = 0;
  IndexKeyPosition(f_, 1, pos, 0, Key("A"), 100);
  EXPECT_EQ(EngineError, 10285);
  int32_t ref = 0;
  IFDKeyStr key;
  IndexKeyAtPosition(f_, 1, 0, ref, key, 100);
  EXPECT_EQ(EngineError, 10280);
  EXPECT_EQ(IndexKeyCount(f_, 1), 0);
}

TEST_F(IndexSearch, DuplicatesAreOrderedByRefAndFoundFromTheFirst) {
  Insert(2, 5, "A");
  Insert(2, 2, "A");
  Insert(2, 1, "B");
  EXPECT_EQ(Find(2, "A"), "2");
  // Find left the cursor on A/2, so Next moves on from there.
  EXPECT_EQ(Next(2), "A/5");
  EXPECT_EQ(Next(2), "B/1");
  EXPECT_EQ(Next(2), "#10250");
  EXPECT_EQ(Next(2), "A/2");  // after the end the walk starts again at the first key
  EXPECT_EQ(Find(2, "B"), "1");
  EXPECT_EQ(Find(2, ""), "#10200");
  // Find needs the whole key: neither an empty key nor a longer one matches "A".
  EXPECT_EQ(Find(2, "AA"), "#10200");
  InsertIndexKey(f_, 2, 5, Key("A"));
  EXPECT_EQ(EngineError, kErrDuplicateKey);  // the same pair again
  Insert(2, 6, "A");                         // the same key with another Ref is fine
  EXPECT_TRUE(IndexPairExists(f_, 2, 6, Key("A")));
  EXPECT_TRUE(IndexPairExists(f_, 2, 0, Key("A")));  // Ref 0: any item with the key
  EXPECT_FALSE(IndexPairExists(f_, 2, 3, Key("A")));
}

TEST_F(IndexSearch, SeeksAndPairSearchesInAllDirections) {
  Insert(1, 10, "A");
  Insert(1, 20, "B");
  // Seek lands on the first key at or above the one given; "AB" sorts between "A" and "B".
  EXPECT_EQ(Seek(1, "AB"), "B/20");
  EXPECT_EQ(Seek(1, "A"), "A/10");
  EXPECT_EQ(Seek(1, ""), "A/10");
  EXPECT_EQ(Seek(1, "C"), "#10210");
  // Where Seek reports an error, SeekPair gives the last item when nothing is at or above.
  EXPECT_EQ(SeekPair(1, 0, "C"), "B/20");
  EXPECT_EQ(SeekPair(1, 0, "AB"), "B/20");
  // Without duplicates the key alone decides, whatever Ref is given.
  EXPECT_EQ(Pair(1, 99, "A", 0), "A/10");
  EXPECT_EQ(Pair(1, 0, "AB", 1), "B/20");
  EXPECT_EQ(Pair(1, 0, "AB", -1), "A/10");
  // Direction 0 asks for an exact match, and "AB" is not in the index.
  EXPECT_EQ(Pair(1, 0, "AB", 0), "#10270");
  EXPECT_EQ(Pair(1, 0, "0", -1), "#10260");
  EXPECT_EQ(Pair(1, 0, "C", 1), "#10250");

  Insert(2, 3, "K");
  Insert(2, 7, "K");
  // In index 2 the pair (K, 5) lies between (K, 3) and (K, 7), so the two directions give the
  // neighbour on each side.
  EXPECT_EQ(Pair(2, 5, "K", 1), "K/7");
  EXPECT_EQ(Pair(2, 5, "K", -1), "K/3");
  // (K, 2) is below every K item, so nothing lies before it.
  EXPECT_EQ(Pair(2, 2, "K", -1), "#10260");
  EXPECT_EQ(SeekPair(2, 8, "K"), "K/7");  // nothing at or above: the last item
  EXPECT_EQ(Prev(2), "K/3");              // the cursor stands on the last item
}

TEST_F(IndexSearch, NextAfterAChangeContinuesFromTheCallersPair) {
  for (const char* k : {"B", "D", "F"}) Insert(1, 1, k);
  EXPECT_EQ(Seek(1, "D"), "D/1");
  Insert(1, 1, "E");  // the cursor is invalid now
  // With the cursor invalid, Next starts from the caller's pair (D, 1) and finds the item after
  // it.
  EXPECT_EQ(Next(1, 1, "D"), "E/1");
  RemoveIndexKey(f_, 1, 1, Key("E"));
  ASSERT_TRUE(EngineOK);
  // The caller's pair is gone: Next goes on after it, Prev delivers the item before it.
  EXPECT_EQ(Next(1, 1, "E"), "F/1");
  Insert(1, 1, "C");
  // "CC" is not in the index; Prev gives the item before the place where it would sit.
  EXPECT_EQ(Prev(1, 1, "CC"), "C/1");
  EXPECT_EQ(Prev(1), "B/1");
  EXPECT_EQ(Prev(1), "#10260");
  EXPECT_EQ(Prev(1), "F/1");  // after the start the walk starts again at the last key
}

TEST_F(IndexSearch, KeysAreCutToFiftyCharactersAndComparedUnsigned) {
  CreateIndexedFile(dir_.File("LONG"), {{50, false}});
  EngineFile* g = OpenIndexedFile(dir_.File("LONG"));
  ASSERT_NE(g, nullptr);
  const std::string fifty(50, 'x');
  InsertIndexKey(g, 1, 4, Key(fifty));
  ASSERT_TRUE(EngineOK);
  IFDKeyStr longer = Key(fifty);
  longer.Len = 60;  // a length byte claiming more than fits
  int32_t ref = 0;
  // The length byte says 60, but the index keeps at most 50 key bytes; Find still matches the
  // stored key.
  FindIndexKey(g, 1, ref, longer);
  EXPECT_TRUE(EngineOK);
  EXPECT_EQ(ref, 4);

  // Bytes compare as unsigned values, so 0x80 and 0xFF sort after 0x7F rather than before it as
  // signed chars would. The empty key sorts first.
  Insert(1, 1, "\x7F");
  Insert(1, 2, "\x80");
  Insert(1, 3, "\xFF");
  Insert(1, 4, "");
  // The caller's pair ("", 0) lies below ("", 4), so Next from it delivers the empty key.
  EXPECT_EQ(Next(1, 0, ""), "/4");
  ResetCursor(f_, 1);
  EXPECT_EQ(Next(1), "/4");
  EXPECT_EQ(Next(1), "\x7F/1");
  EXPECT_EQ(Next(1), "\x80/2");
  EXPECT_EQ(Next(1), "\xFF/3");
}

TEST_F(IndexSearch, KeyLongerThanTheIndexIsRefused) {
  InsertIndexKey(f_, 1, 1, Key("ABCDEFGHIJK"));
  EXPECT_EQ(EngineError, kErrKeyTooLong);
  EXPECT_EQ(IndexKeyCount(f_, 1), 0);
  InsertIndexKey(f_, 3, 1, Key("A"));
  EXPECT_EQ(EngineError, kErrBadKeyNr);
}

TEST_F(IndexSearch, PositionsOnAScale) {
  for (int i = 1; i <= 10; ++i) Insert(1, i, std::string(1, static_cast<char>('A' + i - 1)));
  int32_t ref = -1;
  IFDKeyStr key = Key("junk");
  // Place 0 gives no item: ref 0 and an empty key replace the junk.
  IndexKeyAtPosition(f_, 1, 0, ref, key, 100);
  EXPECT_TRUE(EngineOK);
  EXPECT_EQ(ref, 0);
  EXPECT_EQ(key.Len, 0);
  // The top of the scale gives the last key.
  IndexKeyAtPosition(f_, 1, 100, ref, key, 100);
  EXPECT_EQ(KeyText(key), "J");
  IndexKeyAtPosition(f_, 1, 50, ref, key, 100);
  EXPECT_EQ(KeyText(key), "E");  // x = 11*50/101 = 5 -> item 5
  IndexKeyAtPosition(f_, 1, 101, ref, key, 100);
  EXPECT_EQ(EngineError, kErrAtPositionScale);

  // A one-page index: T = 48 * 11; item 5 -> P = 48 * 5, Pos = 240 * 101 / 528 = 45.
  uint16_t pos = 0;
  IndexKeyPosition(f_, 1, pos, 5, Key("E"), 100);
  EXPECT_TRUE(EngineOK);
  EXPECT_EQ(pos, 45);
  // With Ref 0 a key below every item gives the bottom of the scale, and "Z", above every item,
  // gives the place after the last one.
  IndexKeyPosition(f_, 1, pos, 0, Key("0"), 100);
  EXPECT_EQ(pos, 0);
  IndexKeyPosition(f_, 1, pos, 0, Key("Z"), 100);
  EXPECT_EQ(pos, 91);  // P = 480: 480 * 101 / 528
  IndexKeyPosition(f_, 1, pos, 0, Key("Z"), 0);
  EXPECT_EQ(EngineError, kErrPositionScale);
}

TEST_F(IndexSearch, PositionsOnATwoLevelTreeGrowWithTheKey) {
  // 500 keys overfill a 62-item page, so the index has more than one level.
  for (int i = 0; i < 500; ++i) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04d", i);
    Insert(1, i + 1, buf);
  }
  uint16_t last = 0;
  // Every seventh key, up to "0497": positions must not fall as the key grows and must stay within
  // the scale of 1000.
  for (int i = 0; i < 500; i += 7) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04d", i);
    uint16_t pos = 0;
    IndexKeyPosition(f_, 1, pos, 0, Key(buf), 1000);
    ASSERT_TRUE(EngineOK);
    EXPECT_GE(pos, last) << buf;
    EXPECT_LE(pos, 1000);
    last = pos;
  }
  EXPECT_GT(last, 900);
  // Every place of the scale gives an item, in key order.
  std::string previous;
  // Places 0, 10, ..., 1000 must each return an item, and the keys found must never fall.
  for (uint16_t p = 0; p <= 1000; p += 10) {
    int32_t ref = 0;
    IFDKeyStr key;
    IndexKeyAtPosition(f_, 1, p, ref, key, 1000);
    ASSERT_TRUE(EngineOK) << p;
    EXPECT_GE(KeyText(key), previous);
    previous = KeyText(key);
  }
  EXPECT_GT(previous, "0450");
}

}  // namespace
