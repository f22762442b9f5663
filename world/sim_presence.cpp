#include "world/sim_presence.h"

namespace rovanta {

void SimPresence::Input() {
  last_input_ = loop_.Now();
  if (!watching_) return;
  watching_ = false;
  Tell(PresenceChange::Input);
}

void SimPresence::SetLocked(bool locked) {
  // A second lock (or unlock) in a row changes nothing.
  if (locked == locked_) return;
  locked_ = locked;
  Tell(locked ? PresenceChange::Lock : PresenceChange::Unlock);
}

void SimPresence::Tell(PresenceChange change) {
  if (listener_) listener_(change);
}

}  // namespace rovanta
