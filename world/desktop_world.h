// The simulated desktop of a test or a run with no program on it, assembled
// once: the loop in virtual time, the simulated desktop, whose hangs hold the
// loop up, and the stand-in client on it (not started: Start it with the
// set-up wanted). sim/program_world.h puts the program on it.
#pragma once

#include "world/sim_desktop.h"
#include "world/standin_client.h"
#include "world/virtual_loop.h"

namespace rovanta {

class DesktopWorld {
 public:
  // The client tells nobody what it does until given an observer
  // (client.SetObserver).
  explicit DesktopWorld(Millis start_time_of_day = 12 * 3600 * 1000)
      : loop(start_time_of_day),
        desktop(loop, [this](Millis t) { loop.BlockUntil(t); }),
        client(desktop, nullptr) {}
  DesktopWorld(const DesktopWorld&) = delete;
  DesktopWorld& operator=(const DesktopWorld&) = delete;

  // Runs the loop at the top level until `ms` from now, or until `when`.
  // Something due then keeps the loop from jumping past it to the next tick.
  void RunFor(Millis ms) { RunUntil(loop.Now() + ms); }
  void RunUntil(Millis when) {
    loop.ScheduleAction(when, [] {});
    loop.Run([&] { return loop.Now() >= when; });
  }
  // Runs the loop until nothing is left to do.
  void RunOut() {
    loop.Run([&] { return !loop.ActionsLeft() && !loop.PostedLeft() && !loop.ScheduledLeft(); });
  }

  VirtualLoop loop;
  SimDesktop desktop;
  StandinClient client;
};

}  // namespace rovanta
