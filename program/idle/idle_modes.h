// The four idle modes. Each is on while its timer is enabled; its on command,
// every tick and its off command post a block of lines with pauses between
// them. The blocks and the commands are tables; the blocks are walked by the
// routine that walks every block (program/idle/blocks.h).
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "program/client/client_ops.h"
#include "program/idle/blocks.h"
#include "program/idle/idle_clock.h"
#include "ports/chat_scan.h"

namespace rovanta {

class IdleModes {
 public:
  // One timer per mode: regular, message, link, message/link idle.
  using Timers = std::array<EventLoop::TimerId, 4>;

  IdleModes(EventLoop& loop, BlockPoster& blocks, IdleClock& clock, ChatScan& scan,
            const Timers& timers)
      : loop_(loop), blocks_(blocks), clock_(clock), scan_(scan), timers_(timers) {}

  // The menu items of the idle commands, in the table's order.
  static std::vector<std::string_view> CommandItems();
  // Runs the command of that menu item; gives false if it is no idle command.
  bool RunCommand(std::string_view item);
  // The tick of mode 0 to 3.
  void Tick(int mode);

 private:
  EventLoop& loop_;
  BlockPoster& blocks_;
  IdleClock& clock_;
  ChatScan& scan_;
  Timers timers_;
};

}  // namespace rovanta
