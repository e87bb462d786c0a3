#include "userlog/entity.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr size_t kCallMax = 64;  // longer text is no call
constexpr int kPartsMax = 8;

// The parts that say how a station works, not where it is.
constexpr std::string_view kModifiers[] = {"P", "M", "QRP", "QRPP", "LH", "A", "R", "B", "BCN"};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsModifier(std::string_view part) {
  return std::find(std::begin(kModifiers), std::end(kModifiers), part) != std::end(kModifiers);
}

// A call upper-cased, its empty parts dropped (step 1), and split at its slashes.
class CallText {
 public:
  bool Read(std::string_view call) {
    while (!call.empty() && call.front() == ' ') call.remove_prefix(1);
    while (!call.empty() && call.back() == ' ') call.remove_suffix(1);
    if (call.size() > kCallMax) return false;
    for (const char c : call) {
      if (c == '/' && (len_ == 0 || text_[len_ - 1] == '/')) continue;
      text_[len_++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (len_ > 0 && text_[len_ - 1] == '/') --len_;
    return len_ > 0 && Split();
  }

  std::string_view Whole() const { return {text_, len_}; }
  int Count() const { return count_; }
  std::string_view Part(int i) const { return parts_[i]; }

  // Step 2: "/MM" or "/AM" after the call.
  bool AtSeaOrInTheAir() const {
    for (int i = 1; i < count_; ++i)
      if (parts_[i] == "MM" || parts_[i] == "AM") return true;
    return false;
  }

  // Step 4: keeps the first part and every later one that is no modifier.
  void DropModifiers() {
    int kept = 1;
    for (int i = 1; i < count_; ++i)
      if (!IsModifier(parts_[i])) parts_[kept++] = parts_[i];
    count_ = kept;
  }

 private:
  bool Split() {
    const std::string_view whole = Whole();
    for (size_t start = 0; start <= whole.size();) {
      if (count_ == kPartsMax) return false;
      const size_t slash = std::min(whole.find('/', start), whole.size());
      parts_[count_++] = whole.substr(start, slash - start);
      start = slash + 1;
    }
    return true;
  }

  char text_[kCallMax];
  size_t len_ = 0;
  std::string_view parts_[kPartsMax];
  int count_ = 0;
};

EntityInfo InfoOf(const CountryFile& cty, const CtyMatch* m) {
  EntityInfo info;
  if (m == nullptr) return info;
  const CtyEntity& credit = cty.Entity(cty.Entity(m->Entity).Credit);  // step 7
  info.Resolved = true;
  info.Dxcc = credit.Dxcc;
  info.Name = credit.Name;
  info.Cont = m->Cont;
  info.CqZone = m->CqZone;
  info.ItuZone = m->ItuZone;
  return info;
}

// A call on its own: listed exactly, else by its longest prefix.
EntityInfo ResolveBase(const CountryFile& cty, std::string_view call) {
  const CtyMatch* m = cty.FindExact(call);
  return InfoOf(cty, m != nullptr ? m : cty.FindLongestPrefix(call));
}

// Step 5: the call with its area digit (the last digit) replaced.
EntityInfo ResolveInArea(const CountryFile& cty, std::string_view call, char area) {
  char moved[kCallMax];
  std::copy(call.begin(), call.end(), moved);
  for (size_t i = call.size(); i-- > 0;) {
    if (IsDigit(moved[i])) {
      moved[i] = area;
      return InfoOf(cty, cty.FindLongestPrefix({moved, call.size()}));
    }
  }
  return ResolveBase(cty, call);
}

// Step 6: where the station is, named by `place`; the call's own entity when nothing matches it.
EntityInfo ResolveAt(const CountryFile& cty, std::string_view place, std::string_view call) {
  if (const CtyMatch* m = cty.FindLongestPrefix(place)) return InfoOf(cty, m);
  return ResolveBase(cty, call);
}

int LongestPart(const CallText& c) {
  int longest = 0;
  for (int i = 1; i < c.Count(); ++i)
    if (c.Part(i).size() >= c.Part(longest).size()) longest = i;
  return longest;
}

}  // namespace

EntityInfo ResolveCall(const CountryFile& cty, std::string_view call) {
  CallText c;
  if (cty.EntityCount() == 0 || !c.Read(call) || c.AtSeaOrInTheAir()) return {};
  if (const CtyMatch* m = cty.FindExact(c.Whole())) return InfoOf(cty, m);  // step 3
  c.DropModifiers();
  if (c.Count() == 1) return ResolveBase(cty, c.Part(0));
  const int base = LongestPart(c);
  if (base > 0) return ResolveAt(cty, c.Part(base - 1), c.Part(base));
  const std::string_view after = c.Part(1);
  if (after.size() == 1 && IsDigit(after[0])) return ResolveInArea(cty, c.Part(0), after[0]);
  return ResolveAt(cty, after, c.Part(0));
}
