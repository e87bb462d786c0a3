// The standings counted on a thread of their own: the log is loaded there (when asked) and each
// award counted in turn, while the caller takes the lines counted so far whenever it likes. A
// window shows the awards at once and fills in their figures as they come, and its event loop
// never waits for the counting.
//
// Invariants:
//   1. The log belongs to the job's thread from the start until Done() answers true; only then
//      may the caller use it (Done() reads with acquire what the thread wrote before it ended).
//   2. Every award is counted once, in the order given; Take() hands each line out once.
//   3. The destructor stops the counting at the next award and waits for the thread; a load
//      under way is finished first (it cannot be cut short), and so is the chunk of awards that
//      the counting's second thread has under way (LoadedLog::AnswerEach).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "userlog/counting.h"
#include "userlog/logresult.h"
#include "userlog/standings.h"

class StandingsJob {
 public:
  struct Counted {
    size_t Index = 0;  // into the awards given
    AwardStanding Line;
  };

  // Starts counting `awards` over `log`; the log is loaded first when `loadLog`.
  StandingsJob(std::vector<AwardToCount> awards, std::shared_ptr<LoadedLog> log, bool loadLog);
  ~StandingsJob();
  StandingsJob(const StandingsJob&) = delete;
  StandingsJob& operator=(const StandingsJob&) = delete;

  // The lines counted since the last call.
  std::vector<Counted> Take();
  // True once every award is counted, or the load failed.
  bool Done() const { return done_.load(std::memory_order_acquire); }
  // Whether the log could be loaded; meaningful once Done().
  const LogResult& LoadResult() const { return loadResult_; }
  size_t Total() const { return awards_.size(); }
  const std::vector<AwardToCount>& Awards() const { return awards_; }

 private:
  void Run(bool loadLog);

  const std::vector<AwardToCount> awards_;
  std::shared_ptr<LoadedLog> log_;
  LogResult loadResult_;
  std::mutex mutex_;
  std::vector<Counted> ready_;  // guarded by mutex_
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::thread thread_;
};
