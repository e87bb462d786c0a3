/*
 * Similar normalises the term and the text with NormalizeTerm and puts a blank before the text, so
 * that a piece starting with a blank can also match the text's first word. It then counts the
 * term's 3-grams and a second gram size with CountGrams. The score is the share of the pieces'
 * characters that were found. Texts longer than 250 characters after normalising, and shares under
 * 14, are rejected.
 */
#include "app/similarity.h"

#include <cmath>

namespace {

unsigned char NormalizeChar(unsigned char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
  if (c <= 0x2F) return ' ';
  switch (c) {
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '[':
    case ']':
      return ' ';
    case 0x8E:
      return 0x84;  // OEM capitals to OEM small umlauts
    case 0x99:
      return 0x94;
    case 0x9A:
      return 0x81;
    case 0xC4:
      return 0xE4;  // Windows-1252 capitals to small umlauts
    case 0xD6:
      return 0xF6;
    case 0xDC:
      return 0xFC;
    default:
      return c;
  }
}

constexpr int kLongestText = 250;
constexpr double kLeastSimilarity = 14.0;

}  // namespace

int NormalizeTerm(std::string& text) {
  for (char& c : text) c = static_cast<char>(NormalizeChar(static_cast<unsigned char>(c)));
  return text.empty() ? 0 : static_cast<int>(text.size()) + 1;
}

GramCount CountGrams(std::string_view text, std::string_view term, int l, int n) {
  GramCount g;
  int found = 0;
  // Positions are counted from 1; the piece at i is term[i-1 .. i+n-2].
  for (int i = 1; i <= l - n;) {
    const std::string_view piece = term.substr(static_cast<size_t>(i - 1), static_cast<size_t>(n));
    if (piece.size() < static_cast<size_t>(n)) break;
    // A piece whose second-to-last character is a blank and whose first is not runs into the next
    // word. For n = 3 and "AB CD", "B C" is skipped, while "AB " and " CD" count.
    if (n >= 2 && piece[n - 2] == ' ' && piece[0] != ' ') {
      i += n - 2 > 1 ? n - 2 : 1;
      continue;
    }
    g.Total += n;
    if (text.find(piece) != std::string_view::npos) ++found;
    ++i;
  }
  g.Matched = found * n;
  return g;
}

bool Similar(std::string_view term, std::string_view text, int& score) {
  std::string t(term);
  const int l = NormalizeTerm(t);
  // l >= 7 means a term of at least six characters after normalising.
  const int n2 = l >= 7 ? 5 : 2;
  std::string s(text);
  NormalizeTerm(s);
  if (static_cast<int>(s.size()) > kLongestText) return false;
  s.insert(s.begin(), ' ');
  const GramCount g3 = CountGrams(s, t, l, 3);
  const GramCount g2 = CountGrams(s, t, l, n2);
  const int total = g3.Total + g2.Total;
  // Term "ABCD", text "XABCY": the 3-gram "ABC" is found and "BCD" is not (3 of 6), and the
  // 2-grams "AB" and "BC" are found and "CD" is not (4 of 6), so 100 * 7 / 12 = 58.3 and the score
  // is 58.
  const double similarity = total > 0 ? 100.0 * (g3.Matched + g2.Matched) / total : 0.0;
  if (similarity < kLeastSimilarity) return false;
  score = static_cast<int>(std::nearbyint(similarity));  // halves to even
  return true;
}
