// The event-loop port: the program's one window thread. It owns the clock, the
// timers, the queue of posted events, and the waits that keep events running.
//
// Adapters: VirtualLoop (virtual time; tests and the simulator), the Qt loop of
// the desktop program and the Win32 loop of the Windows build.
//
// Rules every adapter keeps:
// - Handlers run one at a time on one thread. A wait runs other handlers
//   nested inside the waiting one; the depth of nesting is bounded (kMaxDepth):
//   a wait at the bound runs no events, they wait for a shallower step.
// - A timer never re-enters its own handler: a tick that falls due while its
//   handler is still running is skipped, and the schedule goes on.
// - Enabling an enabled timer keeps its schedule. A timer enabled at E falls
//   due at E + k * interval.
// - No wait spins: it sleeps until the next event or its deadline.
// - Once the program has ended (EndProgram), every wait throws ProgramEnded
//   instead of returning, so that no interrupted handler resumes. Whoever
//   calls into the program catches it (RunHandler).
#pragma once

#include <cstdint>
#include <functional>

namespace rovanta {

// Milliseconds of local time since midnight of the day the program started.
// The clock is continuous: it goes on past 24 hours instead of wrapping.
using Millis = std::int64_t;

inline constexpr int kMaxDepth = 64;

struct ProgramEnded {};

class EventLoop {
 public:
  using Handler = std::function<void()>;
  using TimerId = int;

  virtual ~EventLoop() = default;

  virtual Millis Now() = 0;

  // Timers start disabled.
  virtual TimerId AddTimer(Millis interval, Handler on_tick) = 0;
  virtual void EnableTimer(TimerId timer, bool enabled) = 0;
  virtual bool TimerEnabled(TimerId timer) const = 0;

  // Queues an event for the next step, after those already queued.
  virtual void Post(Handler event) = 0;

  // Runs `event` at `when`, after the posted events and timer ticks due then.
  virtual void ScheduleAt(Millis when, Handler event) = 0;

  // The step that runs every pending event, then returns.
  virtual void RunPending() = 0;

  // Runs events until `deadline`, or until `done` (tested after each step)
  // holds. The clock is tested first: at or past the deadline it returns
  // without running anything. Gives whether `done` held.
  virtual bool WaitUntil(Millis deadline, const std::function<bool()>& done) = 0;
  void WaitUntil(Millis deadline) { WaitUntil(deadline, {}); }

  // Ends the program: no further event runs, and waits throw ProgramEnded.
  virtual void EndProgram() = 0;
  virtual bool Ended() const = 0;
};

// Runs one handler of the program on behalf of an adapter; a handler that ended
// the program unwinds to here.
template <class F>
void RunHandler(F&& handler) {
  try {
    handler();
  } catch (const ProgramEnded&) {
  }
}

// Keeps a nesting counter raised for as long as a scope runs, exceptions
// included: the loops count the depth of their handlers with it.
class ScopedDepth {
 public:
  explicit ScopedDepth(int& depth) : depth_(depth) { ++depth_; }
  ~ScopedDepth() { --depth_; }
  ScopedDepth(const ScopedDepth&) = delete;
  ScopedDepth& operator=(const ScopedDepth&) = delete;

 private:
  int& depth_;
};

// The start of a Pause: the time taken to the nearest whole second, an exact
// half to the even one.
Millis RoundToEvenSecond(Millis t);

}  // namespace rovanta
