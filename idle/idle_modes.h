// The four idle modes. Each is on while its timer is enabled; its on command,
// every tick and its off command post a block of lines with pauses between
// them. The blocks and the commands are tables walked by one routine, and
// every line is built at the moment it is sent.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "client/client_ops.h"
#include "idle/announcements.h"
#include "idle/idle_clock.h"
#include "platform/chat_scan.h"
#include "state/settings.h"

namespace rovanta {

class IdleModes {
 public:
  // One timer per mode: regular, message, link, message/link idle.
  using Timers = std::array<EventLoop::TimerId, 4>;

  IdleModes(ClientOps& client, Announcements& announce, SettingsStore& settings, IdleClock& clock,
            ChatScan& scan, const Timers& timers);

  // Runs the command of that menu item; gives false if it is no idle command.
  bool RunCommand(std::string_view item);
  // The tick of mode 0 to 3.
  void Tick(int mode);

  enum class Line { Banner, Banner2, LimitBanner, OffBanner, OffBanner2, Reason, Reason2, Link, IdleTime, Trigger };
  struct Step {
    bool pause;
    Line line;  // when not a pause
    int seconds;  // when a pause
  };

 private:
  void PostBlock(std::span<const Step> block);
  std::string Compose(Line line);

  ClientOps& client_;
  Announcements& announce_;
  SettingsStore& settings_;
  IdleClock& clock_;
  ChatScan& scan_;
  EventLoop& loop_;
  Timers timers_;
};

}  // namespace rovanta
