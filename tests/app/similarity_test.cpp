#include "app/similarity.h"

#include <gtest/gtest.h>

namespace {

TEST(Similarity, NormalizeTerm) {
  std::string s = "ab:c;<=>?[]z-1\x8E\x99\x9A\xC4\xD6\xDC\xDF@\\^_";
  EXPECT_EQ(NormalizeTerm(s), 26);
  EXPECT_EQ(s, "AB C       Z 1\x84\x94\x81\xE4\xF6\xFC\xDF@\\^_");
  std::string empty;
  EXPECT_EQ(NormalizeTerm(empty), 0);
}

TEST(Similarity, ScoresOfKnownPairs) {
  static const std::string kTooLong(251, 'M');
  const struct {
    const char* term;
    const char* text;
    bool similar;
    int score;
  } cases[] = {
      {"DIPLON", "DIPLOM", true, 64},                 // 100 * (9 + 5) / (12 + 10)
      {"BERLIN AWARD", "AWARD OF BERLIN", true, 85},  // a piece into the next word is skipped
      {"KASSEL", "BREMEN", false, 0},
      {"A", "A", false, 0},                     // too short for any piece
      {"diplom", "Diplom", true, 100},          // case does not matter
      {"MUNCHEN", kTooLong.c_str(), false, 0},  // text too long
  };
  for (const auto& c : cases) {
    int score = -1;
    EXPECT_EQ(Similar(c.term, c.text, score), c.similar) << c.term << " / " << c.text;
    if (c.similar) {
      EXPECT_EQ(score, c.score) << c.term;
    }
  }
}

TEST(Similarity, GramCountsOfTheWordBoundaryCase) {
  std::string term = "BERLIN AWARD";
  const int l = NormalizeTerm(term);
  std::string text = " AWARD OF BERLIN";
  NormalizeTerm(text);
  const GramCount g3 = CountGrams(text, term, l, 3);
  EXPECT_EQ(g3.Total, 27);
  EXPECT_EQ(g3.Matched, 24);
  const GramCount g5 = CountGrams(text, term, l, 5);
  EXPECT_EQ(g5.Total, 25);
  EXPECT_EQ(g5.Matched, 20);
}

TEST(Similarity, FiveCharacterTermsUseBigrams) {
  // "ABCDE" (5 characters) uses 3-grams and 2-grams: against "ABXDE" none of the 3 trigrams and
  // 2 of the 4 bigrams are found: 100 * (0 + 4) / (9 + 8) = 23.5.
  int score = 0;
  EXPECT_TRUE(Similar("ABCDE", "ABXDE", score));
  EXPECT_EQ(score, 24);
  // Six characters switch to 5-grams: "ABCDEF" against "ABCDEX" finds 3 of 4 trigrams and 1 of 2
  // five-character pieces: 100 * (9 + 5) / (12 + 10).
  EXPECT_TRUE(Similar("ABCDEF", "ABCDEX", score));
  EXPECT_EQ(score, 64);
}

}  // namespace
