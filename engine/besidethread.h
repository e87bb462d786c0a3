// Two pieces of work that share nothing, done at once: one on a second thread, one on this one.
//
// Used where a long step has an independent half (the bulk build's sorts, the change report's text
// fingerprints beside the reading of the awards); the engine itself stays single-threaded.
//
// Invariants:
//   1. RunBeside returns only once both pieces are done; no thread outlives it.
//   2. An exception from either piece is raised on the calling thread after both have stopped
//      (that of `here` when both failed), as if both had run here.
//   3. Without a second thread to be had, both run here, `beside` first: same results, one after
//      the other.
#pragma once

#include <exception>
#include <system_error>
#include <thread>

template <typename Beside, typename Here>
void RunBeside(Beside&& beside, Here&& here) {
  std::exception_ptr besideFailed;
  const auto guarded = [&beside, &besideFailed] {
    try {
      beside();
    } catch (...) {
      besideFailed = std::current_exception();
    }
  };
  std::thread second;
  try {
    second = std::thread(guarded);
  } catch (const std::system_error&) {
    guarded();
  }
  std::exception_ptr hereFailed;
  try {
    here();
  } catch (...) {
    hereFailed = std::current_exception();
  }
  if (second.joinable()) second.join();
  if (hereFailed) std::rethrow_exception(hereFailed);
  if (besideFailed) std::rethrow_exception(besideFailed);
}
