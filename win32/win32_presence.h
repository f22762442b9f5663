// The presence port on Windows: the last input is GetLastInputInfo's (the
// system's, for the whole session, whichever program had the keyboard), read
// only when the program asks; a lock and an unlock are the session's
// WM_WTSSESSION_CHANGE notices, to a message-only window of its own
// (WTSRegisterSessionNotification).
//
// Does not: tell the first input as it comes (nothing tells of input to other
// programs without a hook): while it watches for it, it reads the last input
// once a second.
#pragma once

#include <string>

#include "ports/presence.h"

namespace rovanta {

class Win32Presence final : public Presence {
 public:
  static constexpr Millis kWatchPoll = 1000;

  explicit Win32Presence(EventLoop& loop);
  ~Win32Presence() override;
  Win32Presence(const Win32Presence&) = delete;
  Win32Presence& operator=(const Win32Presence&) = delete;

  bool SeesLocks() const override { return sees_locks_; }
  Millis LastInput() override;
  bool Locked() const override { return locked_; }
  void SetListener(Listener listener) override { listener_ = std::move(listener); }
  void WatchInput(bool watch) override;

  // A session notice (WM_WTSSESSION_CHANGE's wParam), from the window.
  void SessionChanged(unsigned long what);

 private:
  void Poll();

  EventLoop& loop_;
  void* window_ = nullptr;  // HWND of the notices
  bool sees_locks_ = false;
  bool locked_ = false;
  Listener listener_;
  EventLoop::TimerId poll_;
  Millis watched_from_ = 0;
};

}  // namespace rovanta
