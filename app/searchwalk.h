// The extended search as its window runs it: the walk over the award file in single steps, so
// that the window can handle its messages between two awards, the loop that lets them through
// and honours a stop request, and the small rules of the result grid (its columns, the count
// text, the award number of a row, going to the award taken over).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/awardsearch.h"
#include "app/textfiles.h"
#include "engine/keystr.h"

class AwardListPanel;

// Tests the awards of the award file one at a time in award-number order. The walk keeps its own
// place (number key and reference of the award last read), so a read of another award between two
// steps does not move it: it goes back to its place, or to the next award when its own is gone.
class AwardSearchWalk {
 public:
  AwardSearchWalk(std::string_view typed, const SearchOptions& options);

  // Reads the first award. False when there is none, the award file is not open, or the engine
  // is inside an operation (the search was started from one of its callbacks).
  bool Start();
  // An award has been read and waits to be tested.
  bool Pending() const { return pending_; }
  // One piece of work: while the text files that the search needs are not loaded yet, a piece of
  // them; then the test of the waiting award (its result line goes into `results`) and the
  // reading of the next one.
  void Step(SearchResults& results);
  int Tested() const { return tested_; }

 private:
  void Remember();
  bool BackInPlace();

  std::string typed_;
  SearchOptions options_;
  TextSnapshot texts_;
  bool pending_ = false;
  int tested_ = 0;
  int32_t ref_ = 0;
  IFDKeyStr key_;
};

// Decides when a long loop lets the window handle its messages: at the first turn, then whenever
// the interval has passed since the last time. A call to process messages costs a few
// microseconds, as much as testing an award, so it is not made for every award.
class MessagePacer {
 public:
  using Clock = std::chrono::steady_clock;
  explicit MessagePacer(Clock::duration interval) : interval_(interval) {}
  bool Due();

 private:
  Clock::duration interval_;
  Clock::time_point last_{};
  bool started_ = false;
};

// How long the search lets the window wait at most before it handles its messages.
inline constexpr std::chrono::milliseconds kSearchMessageInterval{10};

// Runs the walk to its end: before each award the window may handle its messages (when the pacer
// says so); a stop request set meanwhile is cleared and ends the walk before the next award.
// Returns the number of awards tested.
int RunSearchWalk(AwardSearchWalk& walk, SearchResults& results, MessagePacer& pacer,
                  const std::function<void()>& processMessages, bool& stopRequest);

// The four grid columns of a result line: hit (positions 1-7), number (8 characters from 8),
// name (50 from 17) and short text (the rest from 70).
std::array<std::string, 4> ResultColumns(std::string_view line);

// The result count label: "1 Eintrag", otherwise the count in 6 characters and " Einträge".
std::string ResultCountText(int count);

// Puts the list on the award with this number: the award itself, not merely the first award with
// the same key in the list's order (two awards may share a name). False, with the list left
// where it was, when there is no such award.
bool GoToFoundAward(AwardListPanel& list, int32_t number);
