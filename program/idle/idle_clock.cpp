#include "program/idle/idle_clock.h"

#include "program/client/announcements.h"

namespace rovanta {

void IdleClock::AdvanceClock() {
  // The minutes stand at 59 here only when another tick brought them there
  // and is still posting its block (ticks of two modes overlap). Its carry is
  // made now, as if that tick had ended first; its own carry test then finds
  // the new minute and leaves it. Without this the minutes would pass 59 and
  // never carry again.
  if (minutes_ >= 59) CarryMinutes();
  ++minutes_;
  Changed();
}

void IdleClock::CarryClock() {
  if (minutes_ >= 59) CarryMinutes();
  Changed();
}

void IdleClock::CarryMinutes() {
  minutes_ = 0;
  ++hours_;
  if (hours_ >= 24) {
    minutes_ = 0;
    hours_ = 0;
    ++days_;
  }
}

void IdleClock::ResetClock() {
  minutes_ = 0;
  hours_ = 0;
  days_ = 0;
  Changed();
}

std::string IdleClock::IdleTimeLine() const {
  std::string line(kDecoration);
  line.append("[").append(std::to_string(days_));
  line.append("] days [").append(std::to_string(hours_));
  line.append("] hrs [").append(std::to_string(minutes_));
  line.append("] mins ");
  return line;
}

}  // namespace rovanta
