// The window probe: one program of window-tree steps (made by the stand-in
// client, in whatever world it runs) and queries (made through the
// window-system port), one line of output per call. Run against the Win32
// stand-in on Wine's user32 and against the simulated desktop, its two
// outputs must agree line by line (tests/probe/window_probe.expected): the
// simulated desktop answers as user32 does. Handles are shown by the order
// they were first seen (w1, w2, ...), times rounded to half seconds, texts
// quoted with their bytes escaped. Where Wine is known to differ from
// Windows, a "note" line says so, and the expected line carries what Wine
// gives after " || wine: " (tests/probe/compare.sh takes it from Wine only).
#pragma once

#include <ostream>

#include "client_world.h"

namespace rovanta {

// Runs the probe in `world` (a new one: the probe starts its client) and
// writes its lines to `out`. Gives false where a step could not be made (the
// line says why); the lines up to it are written all the same.
bool RunWindowProbe(ClientWorld& world, std::ostream& out);

}  // namespace rovanta
