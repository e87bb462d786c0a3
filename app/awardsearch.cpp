/*
 * Searches the award file for a typed term, upper-cased once. Each award is first tested for an
 * exact substring in its name, the listed fields, its number or the first 255 characters of its
 * texts. Only when that fails and similar search is on is the best similarity score of the same
 * parts taken. Matches become fixed-width result lines in a sorted set. The grid shows them in
 * reverse, and the number is read back from characters 7 to 14.
 */
#include "app/awardsearch.h"

#include <cstdio>
#include <cstring>

#include "app/awardfiles.h"
#include "app/similarity.h"
#include "app/textfiles.h"
#include "app/uitext.h"
#include "base/textparse.h"
#include "base/userio.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"
#include "engine/strconv.h"

namespace {

// The data fields searched after the name, in this order.
constexpr StrField kSearchedFields[] = {diplom::DAusgeber, diplom::DAusschreibung, diplom::MVorname,
                                        diplom::MNachname, diplom::MLandKZ,        diplom::MPLZ,
                                        diplom::MOrt,      diplom::MStrasse,       diplom::MCall,
                                        diplom::Kurztext,  diplom::DPrefix};

std::string Upper(std::string_view s) {
  // Text goes through the same KeyUpcase as the term, so the substring tests compare like with
  // like.
  return std::string(KeyUpcase(s).View());
}

bool Contains(std::string_view text, std::string_view term) {
  return Upper(text).find(term) != std::string::npos;
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string First255Upper(TextSnapshot& texts, std::string_view reference, bool& empty) {
  std::string text;
  texts.Read(reference, text);
  // Emptiness is judged before the cut; an empty text never matches, even for an empty term.
  empty = text.empty();
  if (text.size() > 255) text.resize(255);
  return Upper(text);
}

// Does the text of a reference contain the (upper-cased) term? Only its first 255 characters
// count.
bool FindIn(TextSnapshot& texts, std::string_view reference, std::string_view term) {
  bool empty = false;
  const std::string text = First255Upper(texts, reference, empty);
  return !empty && text.find(term) != std::string::npos;
}

// Is the text of a reference similar to the term, and how much?
bool SimilarIn(TextSnapshot& texts, std::string_view reference, std::string_view term, int& score) {
  bool empty = false;
  const std::string text = First255Upper(texts, reference, empty);
  return !empty && Similar(term, text, score);
}

bool ExactMatch(std::string_view term, const DiplomRec& rec, const SearchOptions& o,
                TextSnapshot& texts) {
  if (Contains(rec.Get(diplom::DName), term)) return true;
  if (o.Fields) {
    for (const StrField f : kSearchedFields) {
      if (Contains(rec.Get(f), term)) return true;
    }
    long number = 0;
    // The number must equal the whole term: "12" finds award 12 but not 120, and an all-digit term
    // longer than ten is not tried as a number.
    if (AllDigits(term) && term.size() <= 10 && ParseWholeNumber(term, number) &&
        number == rec.GetInt(diplom::DipNr)) {
      return true;
    }
  }
  if (o.Text && FindIn(texts, rec.Get(diplom::DText), term)) return true;
  return o.Note && FindIn(texts, rec.Get(diplom::EText), term);
}

// The best similarity of the term to the searched parts of the award; 0 when none is similar.
int BestSimilarity(std::string_view term, const DiplomRec& rec, const SearchOptions& o,
                   TextSnapshot& texts) {
  int best = 0;
  int score = 0;
  // Similar's score counts only when it returns true, so a score left from an earlier call is
  // ignored.
  const auto consider = [&](bool similar) {
    if (similar && score > best) best = score;
  };
  if (o.Fields) {
    // Unlike the exact test, the name counts here only when Fields is on.
    consider(Similar(term, Upper(rec.Get(diplom::DName)), score));
    for (const StrField f : kSearchedFields) consider(Similar(term, Upper(rec.Get(f)), score));
  }
  if (o.Text) consider(SimilarIn(texts, rec.Get(diplom::DText), term, score));
  if (o.Note) consider(SimilarIn(texts, rec.Get(diplom::EText), term, score));
  return best;
}

}  // namespace

bool TestRecord(std::string_view typed, const DiplomRec& rec, const SearchOptions& options,
                TextSnapshot& texts, std::string& line) {
  const std::string term = Upper(typed);
  // An exact match shows "100%"; a similar one shows its score right-aligned in three places, e.g.
  // 87 gives " 87%".
  std::string hit = "100%";
  bool match = ExactMatch(term, rec, options, texts);
  if (!match && options.Similar) {
    const int best = BestSimilarity(term, rec, options, texts);
    match = best > 0;
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d%%", best);
    hit = match ? percent : "";
  }
  if (!match) return false;
  line = ResultLine(rec, options.Similar, hit);
  return true;
}

std::string ResultLine(const DiplomRec& rec, bool similarOn, std::string_view hit) {
  // "100%:  " and " 87%:  " are both seven characters, like the blanks used without similarity, so
  // the number always starts at character 7.
  std::string line = similarOn ? std::string(hit) + ":  " : std::string(7, ' ');
  line += FormatNumberPicture("########", rec.GetInt(diplom::DipNr)).View();
  line += " " + PadRight(rec.Get(diplom::DName), 50) + "   " + rec.Get(diplom::Kurztext);
  if (line.size() > 255) line.resize(255);
  return line;
}

bool TestRecord(std::string_view typed, const DiplomRec& rec, const SearchOptions& options,
                std::string& line) {
  TextSnapshot texts;
  return TestRecord(typed, rec, options, texts, line);
}

void SearchAwards(std::string_view typed, const SearchOptions& options, SearchResults& results,
                  const std::function<bool()>& stop) {
  // The text files stay as they are during the walk (the search dialog is modal), so they are
  // read once for all awards.
  TextSnapshot texts;
  // The callback returns false when stop asks, and true to go on to the next award.
  Awards().ForEachAward(kKeyDipNr, [&](const AwardRecord& rec) {
    User().ProcessMessages();
    if (stop && stop()) return false;
    std::string line;
    // The set drops a line equal to one already found and keeps them sorted; with similarity on,
    // lines sort by their hit column first.
    if (TestRecord(typed, rec, options, texts, line)) results.insert(line);
    return true;
  });
}

std::vector<std::string> GridOrder(const SearchResults& results) {
  // Reversing puts the best hits on top: " 87%" sorts before "100%" because a blank is below a
  // digit, and "  5%" before " 87%".
  return {results.rbegin(), results.rend()};
}

bool ResultCellNumber(std::string_view cell, int32_t& number) {
  long n = 0;
  if (TrimBlanks(cell).empty() || !ParseWholeNumber(cell, n)) return false;
  // The long is narrowed to int32_t without a range check.
  number = static_cast<int32_t>(n);
  return true;
}

std::optional<int32_t> ResultNumber(std::string_view line) {
  int32_t n = 0;
  // Characters 7 to 14 hold the eight-place number, so a line shorter than 15 has none.
  if (line.size() < 15 || !ResultCellNumber(line.substr(7, 8), n)) return std::nullopt;
  return n;
}

void DeleteFoundAwards(const std::vector<int32_t>& numbers) {
  Awards().DeleteAwards(numbers);
}
