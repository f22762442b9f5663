// The event loop on Qt, for the desktop program. The rules are the loop's
// (event_loop.h); this backend gives:
// - the clock: the local time of day at start, then the steady clock, so it
//   never wraps or jumps;
// - one precise single-shot QTimer for the wake-up the loop asks for, which
//   Qt delivers in any of its loops (a menu, a message box), so the program's
//   timers go on there; the program's timers, posted and scheduled events
//   never become Qt events of their own;
// - sleeps in a nested QEventLoop, where Qt keeps painting and delivering
//   input (its handlers reach the program through Dispatch, which holds them
//   back at the nesting bound);
// - the end: every nested loop quits, then the handler set with
//   SetEndedHandler runs.
//
// Does not: quit the application by itself (the program's main decides, through
// SetEndedHandler), or make Qt's own event delivery (paint, input) wait its turn.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <vector>

#include "core/event_loop.h"

class QEventLoop;

namespace rovanta {

class QtLoopBackend : public LoopBackend {
 public:
  QtLoopBackend();
  ~QtLoopBackend() override;

  Millis Now() override;
  void Sleep(Millis until) override;
  void Interrupt() override;
  void Pump() override;
  void ArmWake(Millis when) override;
  // Steps are tested as they end; the slow poll catches a change that came
  // about outside the program's handlers.
  Millis ConditionPoll() const override { return 15; }
  void OnEnded() override;

 protected:
  EventLoop* loop_ = nullptr;
  std::function<void()> on_ended_;

 private:
  std::chrono::steady_clock::time_point start_;
  Millis start_time_of_day_ = 0;
  QTimer wake_;
  std::vector<QEventLoop*> sleeps_;  // innermost last
};

// Needs a QCoreApplication. The clock starts at the local time of day.
class QtLoop final : private QtLoopBackend, public EventLoop {
 public:
  QtLoop();
  ~QtLoop() override;

  using EventLoop::Now;

  // Called once when the program ends, after the nested loops were told to quit.
  void SetEndedHandler(std::function<void()> on_ended) { on_ended_ = std::move(on_ended); }
};

}  // namespace rovanta
