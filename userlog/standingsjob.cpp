#include "userlog/standingsjob.h"

#include <sys/resource.h>
#include <unistd.h>

#include <utility>

namespace {

// The counting gives way to the window: on a machine with few cores its threads (this one and
// those it starts, which inherit the value) would otherwise take turns with the window's
// thread, and the window would wait for a core while the user types or scrolls. Lowering a
// thread's own priority needs no rights; should it fail, the counting merely runs as it is.
void GiveWayToTheWindow() {
  constexpr int kNice = 10;
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kNice);
}

}  // namespace

StandingsJob::StandingsJob(std::vector<AwardToCount> awards, std::shared_ptr<LoadedLog> log,
                           bool loadLog)
    : awards_(std::move(awards)), log_(std::move(log)) {
  thread_ = std::thread([this, loadLog] { Run(loadLog); });
}

StandingsJob::~StandingsJob() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

std::vector<StandingsJob::Counted> StandingsJob::Take() {
  std::vector<Counted> out;
  std::lock_guard<std::mutex> lock(mutex_);
  out.swap(ready_);
  return out;
}

// Lines are handed over in small groups: the lock is taken once per group, not per award. The
// awards are counted together (LoadedLog::AnswerEach), each line handed on as soon as it is
// counted.
void StandingsJob::Run(bool loadLog) {
  GiveWayToTheWindow();
  if (loadLog) loadResult_ = log_->Load();
  if (loadResult_.Ok()) {
    constexpr size_t kGroup = 16;
    std::vector<const AwardRule*> rules;
    rules.reserve(awards_.size());
    for (const AwardToCount& a : awards_) rules.push_back(&a.Rule);
    std::vector<Counted> group;
    log_->AnswerEach(rules, [&](size_t i, const AwardAnswer& answer) {
      group.push_back({i, CountedLine(awards_[i], answer)});
      if (group.size() < kGroup && i + 1 < awards_.size()) return !stop_.load();
      std::lock_guard<std::mutex> lock(mutex_);
      for (Counted& c : group) ready_.push_back(std::move(c));
      group.clear();
      return !stop_.load();
    });
  }
  done_.store(true, std::memory_order_release);
}
