// Similarity of a search term to a text: the share of the term's character n-grams (3-grams and,
// for longer terms, 5-grams, else 2-grams) that occur in the text.
#pragma once

#include <string>
#include <string_view>

// Normalises `text` in place for comparison: a-z upper-cased; control characters, blanks and most
// punctuation become blanks; the capital umlauts (OEM and Windows-1252) become the small ones.
// Returns the length + 1, or 0 for an empty text.
// Test seam: the program compares only through Similar.
int NormalizeTerm(std::string& text);

struct GramCount {
  int Matched = 0;  // characters in the pieces found in the text
  int Total = 0;    // characters in the pieces considered
};

// Counts the n-grams of the normalised `term` (l = NormalizeTerm's result for it) that occur in
// the normalised `text`. A piece that runs from one word into the next is skipped.
// Test seam: the program compares only through Similar.
GramCount CountGrams(std::string_view text, std::string_view term, int l, int n);

// True with `score` 0..100 when `term` is similar enough to `text` (at least 14 per cent).
bool Similar(std::string_view term, std::string_view text, int& score);
