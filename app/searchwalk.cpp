#include "app/searchwalk.h"

#include <cstring>

#include "app/awardfiles.h"
#include "app/awardlistactions.h"
#include "engine/dbobject.h"
#include "engine/opframe.h"
#include "engine/strconv.h"

namespace {

// Characters of the text files loaded in one step: a fraction of a millisecond's work.
constexpr size_t kTextPiece = size_t{256} << 10;

}  // namespace

AwardSearchWalk::AwardSearchWalk(std::string_view typed, const SearchOptions& options)
    : typed_(typed), options_(options) {}

bool AwardSearchWalk::Start() {
  pending_ = false;
  IFDFile* f = Awards().DiplomFile();
  if (f == nullptr || EngineBusy()) return false;
  f->FirstRec(kKeyDipNr);
  if (IFDResult == 0) Remember();
  return pending_;
}

void AwardSearchWalk::Remember() {
  pending_ = true;
  ref_ = Awards().DiplomFile()->GetCurrentRef();
  key_ = LongToKey(Awards().DiplomCurrent().GetInt(diplom::DipNr));
}

void AwardSearchWalk::Step(SearchResults& results) {
  if (!pending_) return;
  // Reading the text files takes longer than the window may wait, so they are loaded in pieces,
  // one piece per step, before the first award is tested.
  if ((options_.Text || options_.Note) && !texts_.LoadSome(kTextPiece)) return;
  if (!BackInPlace()) return;
  std::string line;
  if (TestRecord(typed_, Awards().DiplomCurrent(), options_, texts_, line)) results.insert(line);
  ++tested_;
  pending_ = false;
  Awards().DiplomFile()->NextRec(kKeyDipNr);
  if (IFDResult == 0) Remember();
}

// Someone may have read another award since the last step: then the waiting award is read again,
// or the award after it when it has gone meanwhile (that one has not been tested yet either).
bool AwardSearchWalk::BackInPlace() {
  IFDFile* f = Awards().DiplomFile();
  if (f == nullptr) {
    pending_ = false;
    return false;
  }
  if (f->GetCurrentRef() == ref_) return true;
  IFDBookmark place{kKeyDipNr, ref_, key_, f};
  f->GotoBookmark(place, BookmarkMode::kForward);
  if (IFDResult != 0) {
    pending_ = false;
    return false;
  }
  Remember();
  return true;
}

bool MessagePacer::Due() {
  const Clock::time_point now = Clock::now();
  if (started_ && now - last_ < interval_) return false;
  started_ = true;
  last_ = now;
  return true;
}

int RunSearchWalk(AwardSearchWalk& walk, SearchResults& results, MessagePacer& pacer,
                  const std::function<void()>& processMessages, bool& stopRequest) {
  const int before = walk.Tested();
  while (walk.Pending()) {
    if (pacer.Due() && processMessages) processMessages();
    if (stopRequest) {
      stopRequest = false;
      break;
    }
    walk.Step(results);
  }
  return walk.Tested() - before;
}

std::array<std::string, 4> ResultColumns(std::string_view line) {
  const auto part = [line](size_t from, size_t n) {
    return from < line.size() ? std::string(line.substr(from, n)) : std::string();
  };
  return {part(0, 7), part(7, 8), part(16, 50), part(69, std::string_view::npos)};
}

std::string ResultCountText(int count) {
  if (count == 1) return "1 Eintrag";
  return std::string(FormatNumberPicture("######", count).View()) + " Eintr\xE4ge";
}

bool GoToFoundAward(AwardListPanel& list, int32_t number) {
  AwardRecord award;
  if (!Awards().FindAward(number, award)) return false;
  IFDKeyStr key;
  Awards().DiplomFile()->BuildKey(award.Bytes(), list.GetKeyNr(), key);
  list.GotoKey(key, Awards().DiplomFile()->GetCurrentRef());
  return true;
}
