// The event loop on the Win32 message queue of the program's one thread. The
// rules are the loop's (event_loop.h); this backend gives:
// - the clock: the local time of day at start, then the performance counter;
// - sleeps in MsgWaitForMultipleObjectsEx that dispatch the thread's window
//   messages as they come (at the nesting bound it sleeps without taking
//   them, since a window message cannot wait in a queue of ours);
// - the wake-up the loop asks for, as a message or a timer of a message-only
//   window, so that it also comes inside the system's modal loops (a menu, a
//   message box, a window being dragged).
//
// Every handler runs inside RunHandler, so that a handler that ends the
// program unwinds through no system frame; the window procedures of the
// program's own windows do the same.
#pragma once

#include "core/event_loop.h"

namespace rovanta {

class Win32LoopBackend : public LoopBackend {
 public:
  Win32LoopBackend();
  ~Win32LoopBackend() override;
  Win32LoopBackend(const Win32LoopBackend&) = delete;
  Win32LoopBackend& operator=(const Win32LoopBackend&) = delete;

  Millis Now() override;
  void Sleep(Millis until) override;
  void Interrupt() override { interrupted_ = true; }
  void Pump() override;
  void ArmWake(Millis when) override;
  // The client's windows change in another process, with no message to this
  // thread: a wait tests its condition at least this often.
  Millis ConditionPoll() const override { return 10; }

  struct Proc;

 protected:
  EventLoop* loop_ = nullptr;

 private:
  bool HandleOne();  // false when the queue is empty
  void StopWakeTimer();

  void* window_ = nullptr;  // HWND of the message-only window
  long long start_tod_ = 0;
  long long start_count_ = 0;
  long long frequency_ = 1;
  bool interrupted_ = false;
  bool wake_posted_ = false;
  bool wake_timer_ = false;  // the wake-up timer stands (set, and not killed yet)
  // It fired and was not set again since: it stands, and would fire again.
  bool wake_timer_spent_ = false;
};

// Marks a menu's own loop while it runs (around TrackPopupMenu): nothing of
// the program runs inside it; what falls due meanwhile waits till it closes.
class MenuLoop {
 public:
  MenuLoop();
  ~MenuLoop();
  MenuLoop(const MenuLoop&) = delete;
  MenuLoop& operator=(const MenuLoop&) = delete;
};

class Win32EventLoop final : private Win32LoopBackend, public EventLoop {
 public:
  static constexpr Millis kPollSlice = 10;

  Win32EventLoop();
  ~Win32EventLoop() override;

  using EventLoop::Now;
};

}  // namespace rovanta
