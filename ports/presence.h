// The presence port: whether the user is at the machine. It tells how long
// ago the user last pressed a key or moved the mouse anywhere on the desktop
// (Rovanta's own windows included) and when the session is locked or
// unlocked. The program asks for the last input only when it wants to know
// (at the moment its user could first have been gone long enough), so a
// source costs nothing while it waits; only the first input after a
// WatchInput is told as it comes.
//
// Adapters: SimPresence (world/sim_presence.h: the simulator's script moves
// it), the X11 source of the desktop program (qt/x11_presence.h: the
// screen-saver extension's idle time and the session's lock signal over
// D-Bus) and the Win32 source (GetLastInputInfo and the session's lock
// notices).
#pragma once

#include <functional>
#include <string>

#include "core/event_loop.h"

namespace rovanta {

enum class PresenceChange { Input, Lock, Unlock };

class Presence {
 public:
  virtual ~Presence() = default;

  // Empty where the source can tell; otherwise, in a few plain words, why it
  // cannot (no idle time on this desktop), for the setting to say so.
  virtual std::string Unavailable() const { return {}; }
  // Whether it can tell a lock from the session (otherwise only the idle
  // time counts).
  virtual bool SeesLocks() const { return true; }

  // The loop's time (EventLoop::Now) of the user's last input; never later
  // than now.
  virtual Millis LastInput() = 0;
  virtual bool Locked() const = 0;

  // Called from the loop's thread as the source learns of it (perhaps inside
  // another handler, as the user's click is one): at every lock and unlock,
  // and at the first input after WatchInput(true) (then the watch is over:
  // watch again for the next).
  using Listener = std::function<void(PresenceChange)>;
  virtual void SetListener(Listener listener) = 0;
  // A source that can only poll for input polls only while it watches.
  virtual void WatchInput(bool watch) = 0;
};

}  // namespace rovanta
