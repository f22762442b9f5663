// The event loop in virtual time, for tests and the simulator: deterministic,
// and instant, since a wait jumps the clock to the next event or its deadline.
// The rules are the loop's (event_loop.h); this backend gives only the clock.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/event_loop.h"

namespace rovanta {

class VirtualClock : public LoopBackend {
 public:
  explicit VirtualClock(Millis start) : now_(start) {}
  Millis Now() override { return now_; }
  void Sleep(Millis until) override {
    // A sleep that moves the clock is a wake-up a real loop would take.
    if (until > now_) ++wakes_;
    now_ = std::max(now_, until);
  }
  std::uint64_t Wakes() const { return wakes_; }

 private:
  Millis now_;
  std::uint64_t wakes_ = 0;
};

// The clock comes first, so that it is there for the loop built on it.
class VirtualLoop : private VirtualClock, public EventLoop {
 public:
  static constexpr Millis kNever = rovanta::kNever;

  // The time of day at the start, in milliseconds since midnight.
  explicit VirtualLoop(Millis start_time_of_day = 12 * 3600 * 1000)
      : VirtualClock(start_time_of_day), EventLoop(static_cast<VirtualClock&>(*this)),
        start_(start_time_of_day) {}

  using EventLoop::Now;
  using VirtualClock::Wakes;
  Millis Elapsed() { return Now() - start_; }

  // The program is blocked until `when`: the clock moves and nothing runs.
  void BlockUntil(Millis when) { VirtualClock::Sleep(when); }
  // Runs a handler now, as the loop would run an event.
  void RunNow(const Handler& handler) { Dispatch(handler); }

 protected:
  bool Instant() const override { return true; }

 private:
  Millis start_;
};

}  // namespace rovanta
