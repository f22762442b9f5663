// The event loop in virtual time, for tests and the simulator: deterministic,
// and instant, since a wait jumps the clock to the next event or its deadline.
//
// Things due at the same time run in this order: external actions (the
// simulator's script) in the order they were scheduled; then posted events
// (messages and reported chat lines) first in, first out; then timer ticks in
// the order the timers were added; then what the program scheduled, in order.
#pragma once

#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/event_loop.h"

namespace rovanta {

class VirtualLoop : public EventLoop {
 public:
  static constexpr Millis kNever = std::numeric_limits<Millis>::max();

  // The time of day at the start, in milliseconds since midnight.
  explicit VirtualLoop(Millis start_time_of_day = 12 * 3600 * 1000);

  Millis Now() override { return now_; }
  Millis Elapsed() const { return now_ - start_; }

  TimerId AddTimer(Millis interval, Handler on_tick) override;
  void EnableTimer(TimerId timer, bool enabled) override;
  bool TimerEnabled(TimerId timer) const override;
  void Post(Handler event) override;
  void ScheduleAt(Millis when, Handler event) override;
  void RunPending() override;
  bool WaitUntil(Millis deadline, const std::function<bool()>& done) override;
  using EventLoop::WaitUntil;
  void EndProgram() override { ended_ = true; }
  bool Ended() const override { return ended_; }

  // An event from outside the program (a click, a chat line), at `when`.
  void ScheduleAction(Millis when, Handler action);
  // The program is blocked until `when`: the clock moves and nothing runs.
  void BlockUntil(Millis when);
  // Runs a handler now, as the loop would run an event.
  void RunNow(const Handler& handler);
  // Runs events at the top level until `stop` holds between two of them, the
  // program ends, or nothing is left to run.
  void Run(const std::function<bool()>& stop);

  bool ActionsLeft() const { return !actions_.empty(); }
  bool PostedLeft() const { return !posted_.empty(); }
  bool ScheduledLeft() const { return !scheduled_.empty(); }
  int Depth() const { return depth_; }
  int DeepestNesting() const { return deepest_; }

 private:
  struct Timer {
    Millis interval = 0;
    Handler on_tick;
    bool enabled = false;
    bool running = false;
    Millis base = 0;
    Millis next = 0;
  };
  using Queue = std::multimap<std::pair<Millis, long>, Handler>;

  Millis NextDue() const;
  bool RunOneDue();  // false when nothing is due now
  void RunDue();
  void Dispatch(const Handler& handler);
  void FireTimer(Timer& timer);
  static Millis NextTick(const Timer& timer, Millis after);

  Millis start_;
  Millis now_;
  long seq_ = 0;
  Queue actions_;
  std::deque<Handler> posted_;
  // Each timer stays put while a handler adds another; the list of them is
  // walked at every step, so it is kept contiguous.
  std::vector<std::unique_ptr<Timer>> timers_;
  Queue scheduled_;
  bool ended_ = false;
  int depth_ = 0;
  int deepest_ = 0;
};

}  // namespace rovanta
