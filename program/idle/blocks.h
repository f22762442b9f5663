// Blocks of lines: everything the program posts in the room in more than one
// line is a table of steps, each a line to post or a pause, walked by one
// routine. The idle modes' blocks (program/idle/idle_modes.cpp) and the greeting,
// farewell and advertisement (program/shell/program.cpp) are such tables. A line is
// named, not written out, and built at the moment it is sent, from the
// settings, the clock and the client of that moment.
#pragma once

#include <span>
#include <string>

#include "program/client/announcements.h"
#include "program/client/client_ops.h"
#include "program/idle/idle_clock.h"
#include "program/state/settings.h"

namespace rovanta {

enum class Line {
  Banner,       // the banner, after the one-space decoration
  Banner2,      // the banner, after the two-space decoration
  LimitBanner,  // the banner with the message limit
  OffBanner,
  OffBanner2,
  Reason,
  Reason2,
  Link,
  IdleTime,
  Trigger,
  ByLine,
  ByLine2,
  Loaded,    // "loaded" and the user's screen name
  Unloaded,  // "unloaded" and the user's screen name
  HomePage,  // where to get the program
};

struct Step {
  bool pause;
  Line line;    // when not a pause
  int seconds;  // when a pause
};

constexpr Step Post(Line line) { return {false, line, 0}; }
constexpr Step Wait(int seconds) { return {true, Line::Banner, seconds}; }

class BlockPoster {
 public:
  BlockPoster(ClientOps& client, Announcements& announce, SettingsStore& settings,
              const IdleClock& clock)
      : client_(client), announce_(announce), settings_(settings), clock_(clock) {}

  // Posts the block's lines in order, pausing between them as it says.
  void PostBlock(std::span<const Step> block, BlockTag tag = {});
  // An idle tick's block of mode 0 to 3: while lines wait for the client, it
  // takes the place of an older one of the mode that has not gone out yet.
  void PostTickBlock(int mode, std::span<const Step> block);

 private:
  std::string Compose(Line line);

  ClientOps& client_;
  Announcements& announce_;
  SettingsStore& settings_;
  const IdleClock& clock_;
};

}  // namespace rovanta
