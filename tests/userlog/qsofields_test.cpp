#include "userlog/qsofields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Names and values of every length class the buffer writes: no byte, one length byte, the last
// length of one byte and the first of two, of three; each reads back whole and in order.
TEST(QsoFields, EveryLengthReadsBackInOrder) {
  const std::vector<AdifField> fields = {
      {"A", ""},
      {"NAME", "Jürgen"},
      {std::string(64, 'N'), std::string(127, 'v')},
      {std::string(127, 'M'), std::string(128, 'w')},
      {std::string(128, 'L'), std::string(16383, 'x')},
      {"LAST", std::string(16384, 'y')},
      {"AFTER", "z"},
  };
  QsoFields packed(fields);
  EXPECT_EQ(packed, fields);
  EXPECT_EQ(packed.size(), fields.size());
  std::vector<AdifField> back(packed.begin(), packed.end());
  EXPECT_EQ(back, fields);
  std::string_view value;
  ASSERT_TRUE(packed.Find("LAST", value));
  EXPECT_EQ(value, fields[5].Value);
  EXPECT_FALSE(packed.Find("LAS", value));
  EXPECT_FALSE(QsoFields() == fields);
  EXPECT_TRUE(QsoFields().empty());
}

// A name may occur twice: Set changes the first, IndexOf takes the field at the hint when it has
// the name, and a value that grows past one length byte keeps the fields after it whole.
TEST(QsoFields, ChangesKeepTheOtherFields) {
  QsoFields f{{"A", "1"}, {"B", "2"}, {"A", "3"}, {"C", ""}};
  EXPECT_EQ(f.IndexOf("A", 2), 2u);
  EXPECT_EQ(f.IndexOf("A", 1), 0u);
  EXPECT_EQ(f.IndexOf("A", std::string_view::npos), 0u);
  EXPECT_EQ(f.IndexOf("C", 0), 3u);
  EXPECT_EQ(f.IndexOf("D", 1), std::string_view::npos);

  f.Set("A", "x");
  f.Set("D", "new");
  EXPECT_EQ(f,
            (std::vector<AdifField>{{"A", "x"}, {"B", "2"}, {"A", "3"}, {"C", ""}, {"D", "new"}}));

  const std::string longValue(300, 'q');
  f.SetAt(1, longValue);
  f.SetAt(3, "c");
  EXPECT_EQ(f.ValueAt(1), longValue);
  EXPECT_EQ(f, (std::vector<AdifField>{
                   {"A", "x"}, {"B", longValue}, {"A", "3"}, {"C", "c"}, {"D", "new"}}));

  f.Remove("A");
  f.Remove("nothing");
  EXPECT_EQ(f, (std::vector<AdifField>{{"B", longValue}, {"C", "c"}, {"D", "new"}}));
  f.SetAt(0, "");
  EXPECT_EQ(f, (std::vector<AdifField>{{"B", ""}, {"C", "c"}, {"D", "new"}}));
}

}  // namespace
