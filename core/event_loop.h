// The event loop: the program's one window thread. It owns the clock, the
// timers, the queue of posted events, and the waits that keep events running.
//
// One concrete loop (EventLoop) keeps every rule below; a backend gives only
// what differs between platforms: the clock, a sleep that delivers the
// toolkit's own events (paint, input) until it is woken, and a call back at a
// time asked for, also from inside the toolkit's own modal loops. Backends:
// VirtualLoop (virtual time; tests and the simulator), QtLoop (the desktop
// program) and Win32EventLoop (the Windows build).
//
// Rules:
// - Handlers run one at a time on one thread. A wait runs other handlers
//   nested inside the waiting one; the depth of nesting is bounded (kMaxDepth):
//   a wait at the bound runs no events, they wait for a shallower step. The
//   one exception is an event that ends the program (the farewell): it runs at
//   once, one level beyond the bound if need be.
// - Things due at the same time run in this order: external actions in the
//   order they were scheduled; then posted events, first in, first out; then
//   timer ticks in the order the timers were added; then what the program
//   scheduled, in order.
// - A timer enabled at E falls due at E + k * interval. Enabling an enabled
//   timer keeps its schedule. Ticks that fall due while the loop could not run
//   them (a blocked thread, a late wake-up) come as one.
// - A timer never re-enters its own handler: a tick that falls due while its
//   handler is still running is skipped. A tick due at the very time its
//   handler returns is not skipped: it runs next.
// - A held timer stays enabled and keeps its schedule, but skips its ticks as
//   if each ran and did nothing, until it is released (or, held with a
//   deadline, until the first tick at or after the deadline). Released, it
//   runs at its next tick, as if it had never been held: at once if a tick
//   fell due while the loop was busy (ticks that came as one), else at the
//   next tick of its schedule.
// - No wait spins: it sleeps until the next event or its deadline.
// - Once the program has ended (EndProgram), every wait throws ProgramEnded
//   instead of returning, so that no interrupted handler resumes. Whoever
//   calls into the program catches it (RunHandler, Dispatch).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace rovanta {

// Milliseconds of local time since midnight of the day the program started.
// The clock is continuous: it goes on past 24 hours instead of wrapping.
using Millis = std::int64_t;

inline constexpr int kMaxDepth = 64;
inline constexpr Millis kNever = std::numeric_limits<Millis>::max();

struct ProgramEnded {};

// Whether an event is the farewell, which runs whatever the depth.
enum class Urgency { Normal, EndsProgram };

// What a platform gives the loop. Every call comes from the loop's thread.
class LoopBackend {
 public:
  virtual ~LoopBackend() = default;

  virtual Millis Now() = 0;

  // Sleeps until `until` at the latest, or until Interrupt, delivering the
  // toolkit's own events meanwhile (whose handlers come back through
  // EventLoop::Dispatch). `until` is always finite. A backend may return
  // early; the loop sleeps again as needed.
  virtual void Sleep(Millis until) = 0;
  // Makes the innermost Sleep return as soon as it can (at once if it is
  // about to begin).
  virtual void Interrupt() {}
  // Delivers the toolkit's pending events without sleeping.
  virtual void Pump() {}
  // Asks for a call of EventLoop::Wake at `when` (kNever: none), also while
  // a loop of the toolkit's own runs (a menu, a message box). Replaces the
  // time asked for before.
  virtual void ArmWake(Millis when) { (void)when; }
  // How often a wait tests its condition besides after each event; kNever
  // where only the loop's own events can change what it waits for.
  virtual Millis ConditionPoll() const { return kNever; }
  // The program has ended: stop the toolkit's nested loops.
  virtual void OnEnded() {}
};

class EventLoop {
 public:
  using Handler = std::function<void()>;
  using TimerId = int;

  explicit EventLoop(LoopBackend& backend);
  virtual ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  Millis Now() { return backend_.Now(); }

  // Timers start disabled. A timer id that AddTimer did not give throws
  // std::out_of_range.
  TimerId AddTimer(Millis interval, Handler on_tick);
  void EnableTimer(TimerId timer, bool enabled);
  bool TimerEnabled(TimerId timer) const;
  // Holding and releasing a disabled timer changes nothing but its next
  // enabled run. Disabling a timer releases it.
  void HoldTimer(TimerId timer, Millis until = kNever);
  void ReleaseTimer(TimerId timer);
  bool TimerHeld(TimerId timer) const;

  // Queues an event for the next step, after those already queued.
  void Post(Handler event);

  // Runs `event` at `when`, after the posted events and timer ticks due then.
  void ScheduleAt(Millis when, Handler event);

  // An event from outside the program (a click, a chat line), at `when`.
  void ScheduleAction(Millis when, Handler action, Urgency urgency = Urgency::Normal);

  // The step that runs every pending event, then returns.
  void RunPending();

  // Runs events until `deadline`, or until `done` (tested after each step)
  // holds. The clock is tested first: at or past the deadline it returns
  // without running anything. Gives whether `done` held.
  bool WaitUntil(Millis deadline, const std::function<bool()>& done);
  void WaitUntil(Millis deadline) { WaitUntil(deadline, {}); }

  // Ends the program: no further event runs, and waits throw ProgramEnded.
  void EndProgram();
  bool Ended() const { return ended_; }

  // Runs one handler of the program now, as an event: counted in the depth,
  // skipped once the program has ended, and a ProgramEnded it throws stops
  // here. At the nesting bound it is queued as a posted event instead, unless
  // it ends the program. The toolkit's callbacks into the program go through
  // this.
  void Dispatch(const Handler& handler, Urgency urgency = Urgency::Normal);

  // Delivers one of the toolkit's own events (a window message) one level
  // deeper, whatever the depth: for backends whose toolkit events cannot be
  // held back.
  void Deliver(const Handler& toolkit_event);

  // The backend's call at the time the loop asked for.
  void Wake();

  // The top level: runs events until `stop` holds between two of them, the
  // program ends, or (in virtual time) nothing is left to run.
  void Run(const std::function<bool()>& stop = {});

  // How often a top level with a stop condition tests it, in real time.
  static constexpr Millis kStopPoll = 10;

  bool ActionsLeft() const { return !actions_.empty(); }
  bool PostedLeft() const { return !posted_.empty(); }
  bool ScheduledLeft() const { return !scheduled_.empty(); }
  int Depth() const { return depth_; }
  int DeepestNesting() const { return deepest_; }

 protected:
  // Whether a sleep until the next thing due may jump there at once (virtual
  // time): the top level then stops when nothing is left.
  virtual bool Instant() const { return false; }

 private:
  struct Timer {
    Millis interval = 0;
    Handler on_tick;
    bool enabled = false;
    bool running = false;
    bool held = false;
    Millis hold_until = kNever;
    Millis base = 0;
    Millis next = 0;
  };
  struct Action {
    Handler run;
    Urgency urgency;
  };
  using Queue = std::multimap<std::pair<Millis, long>, Handler>;

  Timer& Get(TimerId id);
  const Timer& Get(TimerId id) const;
  // The first tick of the timer's schedule later than `after`.
  static Millis NextTick(const Timer& timer, Millis after);
  // Whether events (other than the farewell) may run at this depth.
  bool MayRun() const { return depth_ < kMaxDepth; }
  bool MayRunUrgent() const { return depth_ <= kMaxDepth; }
  Millis NextDue(Millis now) const;
  bool RunOneDue(Millis now);  // false when nothing is due now
  void RunDue();
  void RunEvent(const Handler& handler);
  void FireTimer(Timer& timer, Millis now);
  void AfterOutsideEvent();
  // Asks the backend for a wake-up at `when` if that is sooner than the one
  // asked for; Rearm asks for the one the queues need now.
  void Sooner(Millis when);
  void Rearm();
  void SleepUntil(Millis until);
  void PassHeldTicks(Millis end);

  LoopBackend& backend_;
  long seq_ = 0;
  using Actions = std::multimap<std::pair<Millis, long>, Action>;
  Actions actions_;
  // Nodes of actions run, kept for the next ones: a script of many actions
  // then costs no allocation each.
  static constexpr std::size_t kSpareActions = 16;
  std::vector<Actions::node_type> spare_actions_;
  int urgent_actions_ = 0;
  std::deque<Handler> posted_;
  // Each timer stays put while a handler adds another; the list of them is
  // walked at every step, so it is kept contiguous.
  std::vector<std::unique_ptr<Timer>> timers_;
  Queue scheduled_;
  // The sleeps under way, innermost last: until when, and at which depth.
  struct Sleeping {
    Millis until;
    int depth;
  };
  std::vector<Sleeping> sleeps_;
  Millis armed_ = kNever;
  bool ended_ = false;
  int depth_ = 0;
  int deepest_ = 0;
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
// included.
class ScopedDepth {
 public:
  explicit ScopedDepth(int& depth) : depth_(depth) { ++depth_; }
  ~ScopedDepth() { --depth_; }
  ScopedDepth(const ScopedDepth&) = delete;
  ScopedDepth& operator=(const ScopedDepth&) = delete;

 private:
  int& depth_;
};

}  // namespace rovanta
