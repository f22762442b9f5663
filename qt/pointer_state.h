// Whether the left mouse button is held now, as the display server has it,
// not as the queue of events still to be handled says.
#pragma once

namespace rovanta {

// On X, asks the server (a press and its release can both be queued before
// the press is handled); elsewhere true, for the press being handled.
bool LeftButtonHeld();

}  // namespace rovanta
