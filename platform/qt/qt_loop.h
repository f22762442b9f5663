// The event-loop port on Qt, for the desktop program.
//
// Implements: the local time of day (anchored at start on the steady clock, so
// it never wraps or jumps), timers on single-shot precise QTimers that keep the
// E + k * interval schedule, posted and scheduled events, the pending-events
// step (processEvents) and waits in a nested QEventLoop that sleeps until the
// next event or the deadline. A wait at the nesting bound runs no events and
// just sleeps. EndProgram quits every nested loop; each wait then throws.
//
// Does not: quit the application by itself (the program's main decides, through
// SetEndedHandler), or make Qt's own event delivery (paint, input) wait its turn.
#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "platform/event_loop.h"

class QEventLoop;
class QTimer;

namespace rovanta {

class QtLoop final : public EventLoop {
 public:
  // Needs a QCoreApplication. The clock starts at the local time of day.
  QtLoop();
  ~QtLoop() override;
  QtLoop(const QtLoop&) = delete;
  QtLoop& operator=(const QtLoop&) = delete;

  Millis Now() override;

  TimerId AddTimer(Millis interval, Handler on_tick) override;
  void EnableTimer(TimerId timer, bool enabled) override;
  bool TimerEnabled(TimerId timer) const override;
  void Post(Handler event) override;
  void ScheduleAt(Millis when, Handler event) override;
  void RunPending() override;
  bool WaitUntil(Millis deadline, const std::function<bool()>& done) override;
  using EventLoop::WaitUntil;
  void EndProgram() override;
  bool Ended() const override { return ended_; }

  // Runs one handler of the program as an event: counted in the nesting depth,
  // skipped once the program has ended, and a ProgramEnded it throws stops here.
  // Every Qt slot that calls into the program goes through this.
  void Dispatch(const Handler& handler);

  // Called once when the program ends, after the nested loops were told to quit.
  void SetEndedHandler(std::function<void()> on_ended) { on_ended_ = std::move(on_ended); }

  int Depth() const { return depth_; }
  int DeepestNesting() const { return deepest_; }

 private:
  struct Timer;
  struct Wait {
    QEventLoop* loop;
    const std::function<bool()>* done;
    int depth;  // of the handler that waits
  };

  void Fire(TimerId id);
  void Arm(Timer& timer);
  void SleepUntil(Millis deadline);

  std::chrono::steady_clock::time_point start_;
  Millis start_time_of_day_ = 0;
  QObject context_;  // receiver of posted events; they die with the loop
  std::vector<std::unique_ptr<Timer>> timers_;
  std::vector<Wait> waits_;  // innermost last
  std::function<void()> on_ended_;
  bool ended_ = false;
  int depth_ = 0;
  int deepest_ = 0;
};

}  // namespace rovanta
