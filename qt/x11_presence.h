// The presence port on an X11 desktop, for the desktop program: the idle time
// is the screen-saver extension's (the X server counts every key and pointer
// event, whichever window it went to, Rovanta's own included), read through
// libxcb only when the program asks; a lock is the session's signal over
// D-Bus where the session offers one: org.freedesktop.ScreenSaver (and
// GNOME's org.gnome.ScreenSaver) ActiveChanged on the session bus, and the
// login manager's Lock and Unlock on the system bus.
//
// Does not: see input on Wayland (no idle time is offered to programs
// there; Unavailable says so), or see a lock on a session with none of those
// services (the idle time still counts). While it watches for the first
// input it reads the idle time once a second: the X server tells of no
// single input without a grab.
#pragma once

#include <QObject>

#include <cstdint>
#include <string>

#include "ports/presence.h"

namespace rovanta {

class X11Presence final : public QObject, public Presence {
  Q_OBJECT

 public:
  // How often the idle time is read while the first input is awaited.
  static constexpr Millis kWatchPoll = 1000;

  // Needs the QGuiApplication; works on the xcb platform only.
  explicit X11Presence(EventLoop& loop);
  ~X11Presence() override;

  std::string Unavailable() const override { return unavailable_; }
  bool SeesLocks() const override { return sees_locks_; }
  Millis LastInput() override;
  bool Locked() const override { return locked_; }
  void SetListener(Listener listener) override { listener_ = std::move(listener); }
  void WatchInput(bool watch) override;

 private slots:
  void ScreenSaverActive(bool active);
  void SessionLocked();
  void SessionUnlocked();

 private:
  void ConnectLockSignals();
  void SetLocked(bool locked);
  void Poll();
  // The milliseconds since the last input, as the server counts them; -1
  // where it did not answer.
  std::int64_t IdleMs() const;

  EventLoop& loop_;
  void* connection_ = nullptr;  // xcb_connection_t, Qt's own
  std::uint32_t root_ = 0;
  std::string unavailable_;
  bool sees_locks_ = false;
  bool locked_ = false;
  Listener listener_;
  EventLoop::TimerId poll_;
  Millis watched_from_ = 0;  // the last input when the watch began
};

}  // namespace rovanta
