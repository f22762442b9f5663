// Away by itself: after the set minutes without input, or at a lock, Rovanta
// turns on the modes chosen (as their menu items do, blocks and all), leaving
// alone those on already; at the first input after that, or at the unlock, it
// turns off again only what it turned on, tells the user in a notification
// how long they were gone and what the log took meanwhile, and marks those
// entries in the log as new.
//
// Waiting costs one wake-up at the moment the user could first have been
// gone long enough (the last input plus the minutes), not a poll: a wake
// that finds input since waits again, from that input. A back that comes
// while the modes are still being turned on (inside their on blocks) waits
// until they are on, and a lock while the modes are being turned off goes
// away again once they are off, so that one block never runs inside the
// other's.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/event_loop.h"
#include "ports/presence.h"
#include "ports/user_interface.h"
#include "program/messages/log_window.h"
#include "program/state/away_setting.h"

namespace rovanta {

class Away {
 public:
  // How the program's menu items are run and told on; the program's own.
  struct Commands {
    std::function<void(std::string_view item)> run;
    std::function<bool(std::string_view on_item)> is_on;
  };

  // `presence` may be null: then nothing tells of the user, and the setting
  // cannot work.
  Away(EventLoop& loop, Presence* presence, UserInterface& ui, LogWindow& log, Commands commands);
  ~Away();
  Away(const Away&) = delete;
  Away& operator=(const Away&) = delete;

  const AwaySetting& Setting() const { return setting_; }
  // A new setting (off: 0 minutes). Turned off while away, it brings the
  // user back as an input would.
  void Set(AwaySetting setting);
  // Empty where the setting can work; otherwise why it cannot here.
  std::string Unavailable() const;
  // Whether a lock is seen here (otherwise only the idle time counts).
  bool SeesLocks() const { return presence_ != nullptr && presence_->SeesLocks(); }
  bool IsAway() const { return state_ != State::Present; }

  // The entry the notification opens the log at: the first taken since the
  // user left (the log's end when none was).
  std::size_t FirstNewEntry() const;

  // The text of the notification for a stay of `ms` with so many entries.
  static std::string Summary(Millis ms, std::size_t messages, std::size_t ims);

 private:
  enum class State { Present, Going, Away, Returning };
  struct Back {
    Millis at = 0;
    std::size_t messages = 0;
    std::size_t ims = 0;
  };

  void Changed(PresenceChange change);
  // Waits for the moment the user could first be gone long enough.
  void Arm();
  void Hold(Millis until);
  void Due();
  void Start();
  // The user is back now: what the log took is counted at once, and the
  // modes are turned off in an event of their own.
  void SeenBack();
  void Return();

  EventLoop& loop_;
  Presence* presence_;
  UserInterface& ui_;
  LogWindow& log_;
  Commands commands_;
  EventLoop::TimerId timer_;
  AwaySetting setting_;
  State state_ = State::Present;
  Millis left_ = 0;              // the user's last input before going away
  Millis back_since_ = 0;        // the last return: the wait counts from it at the least
  std::uint64_t first_entry_ = 0;  // the log's place then, kept as the oldest leave
  std::vector<std::string_view> turned_on_;  // by this away, in order
  Back back_;
  bool back_pending_ = false;  // seen back while the modes were still being turned on
  bool away_pending_ = false;  // locked while the modes were still being turned off
  // Gone with this: the return on its way then does nothing.
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace rovanta
