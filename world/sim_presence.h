// The user's presence in the simulated world: the script's `user-input`,
// `screen-lock` and `screen-unlock` (and the user's actions on Rovanta's own
// windows, which the simulator counts as input) move it. At the start the
// user's last input is at the start. It tells of a change at once, inside
// the action that made it.
#pragma once

#include "ports/presence.h"

namespace rovanta {

class SimPresence : public Presence {
 public:
  explicit SimPresence(EventLoop& loop) : loop_(loop), last_input_(loop.Now()) {}

  // The user pressed a key or moved the mouse.
  void Input();
  void Lock() { SetLocked(true); }
  void Unlock() { SetLocked(false); }

  Millis LastInput() override { return last_input_; }
  bool Locked() const override { return locked_; }
  void SetListener(Listener listener) override { listener_ = std::move(listener); }
  void WatchInput(bool watch) override { watching_ = watch; }

 private:
  void SetLocked(bool locked);
  void Tell(PresenceChange change);

  EventLoop& loop_;
  Millis last_input_;
  bool locked_ = false;
  bool watching_ = false;
  Listener listener_;
};

}  // namespace rovanta
