// The event-loop port on the Win32 message queue of the program's one thread.
// Timers are SetTimer timers of a message-only window; posted events are
// window messages too, so they keep their order with everything else the
// queue holds; waits sleep in MsgWaitForMultipleObjectsEx.
//
// Every handler runs inside RunHandler, also when a modal loop of the system
// (a menu, a message box, a window being dragged) dispatches the loop's
// messages, so that a handler that ends the program unwinds through no system
// frame; the window procedures of the program's own windows do the same.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <utility>

#include "platform/event_loop.h"

namespace rovanta {

class Win32EventLoop : public EventLoop {
 public:
  // A wait with a condition tests it at least this often: the client's
  // windows change in another process, with no message to this thread.
  static constexpr Millis kPollSlice = 10;

  Win32EventLoop();
  ~Win32EventLoop() override;
  Win32EventLoop(const Win32EventLoop&) = delete;
  Win32EventLoop& operator=(const Win32EventLoop&) = delete;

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

  // The top level: handles messages until the program ends, or until `stop`
  // holds between two of them.
  void Run(const std::function<bool()>& stop = {});

  int Depth() const { return depth_; }

  struct Impl;

 private:
  struct Timer {
    Millis interval = 0;
    Handler on_tick;
    bool enabled = false;
    bool running = false;
  };

  bool HandleOne();  // false when the queue is empty
  void Dispatch(const Handler& handler);
  void FireTimer(TimerId id);
  void RunScheduled();
  void ArmSchedule();
  void Sleep(Millis at_most);

  void* window_ = nullptr;  // HWND of the message-only window
  long long start_tod_ = 0;
  long long start_count_ = 0;
  long long frequency_ = 1;
  std::deque<Timer> timers_;
  std::deque<Handler> posted_;
  std::multimap<std::pair<Millis, long>, Handler> scheduled_;
  long seq_ = 0;
  bool ended_ = false;
  int depth_ = 0;
};

}  // namespace rovanta
