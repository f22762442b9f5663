// The idle clock: minutes, hours and days, shown on the main window, moved
// only by idle ticks. Each tick adds a minute before its block is posted and
// makes the carries after it, so a tick's line shows 1 to 59 minutes and an
// hour of the clock takes 59 ticks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace rovanta {

class IdleClock {
 public:
  // Called whenever a counter changes, so that the window can show it.
  explicit IdleClock(std::function<void()> changed = {}) : changed_(std::move(changed)) {}

  std::int64_t Minutes() const { return minutes_; }
  std::int64_t Hours() const { return hours_; }
  std::int64_t Days() const { return days_; }

  void AdvanceClock();
  void CarryClock();
  void ResetClock();
  std::string IdleTimeLine() const;

 private:
  void CarryMinutes();
  void Changed() {
    if (changed_) changed_();
  }

  std::int64_t minutes_ = 0;
  std::int64_t hours_ = 0;
  std::int64_t days_ = 0;
  std::function<void()> changed_;
};

}  // namespace rovanta
