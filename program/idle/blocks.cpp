#include "program/idle/blocks.h"

#include <algorithm>

#include "core/text.h"
#include "rovanta_config.h"

namespace rovanta {

void BlockPoster::PostTickBlock(int mode, std::span<const Step> block) {
  // One BeginTick serves the whole block, so its lines share a serial; the call also drops an
  // older, unstarted block of this mode from the queue before the first new line is built.
  PostBlock(block, announce_.outbox().BeginTick(mode));
}

void BlockPoster::PostBlock(std::span<const Step> block, BlockTag tag) {
  // Every block is one to the outbox, which keeps its pauses between lines
  // that had to wait for the client; a block of a table of which a newer one
  // waits is worth nothing (an advertisement chosen twice).
  if (tag.serial == 0) tag = announce_.outbox().BeginBlock(block.data());
  int pause = -1;  // the seconds paused since the line before, if there was one
  for (const Step& step : block) {
    if (step.pause) {
      client_.Pause(step.seconds);
      pause = std::max(pause, 0) + step.seconds;
    } else {
      // Built now, from the settings and the clock of this moment.
      const std::string text = Compose(step.line);
      announce_.Announce(text, tag, pause);
      pause = -1;
    }
  }
}

std::string BlockPoster::Compose(Line line) {
  const std::string d1(kDecoration), d2(kDecoration2);
  const std::string banner(kBanner);
  switch (line) {
    case Line::Banner: return d1 + banner;
    case Line::Banner2: return d2 + banner;
    case Line::LimitBanner:
      return d1 + banner + " limit [" + settings_.Read(Setting::MessageLimit) + "]";
    case Line::OffBanner: return d1 + banner + " [off]";
    case Line::OffBanner2: return d2 + banner + " [off]";
    case Line::Reason: return d1 + "[" + settings_.Read(Setting::IdleReason) + "]";
    case Line::Reason2: return d2 + "[" + settings_.Read(Setting::IdleReason) + "]";
    case Line::Link: {
      std::string text = d1 + "< a href=" + settings_.Read(Setting::LinkUrl) + ">";
      return text + settings_.Read(Setting::LinkDescription) + "</a>";
    }
    // The clock's line already opens with the one-space decoration, so d1 is not added here.
    case Line::IdleTime: return clock_.IdleTimeLine();
    case Line::Trigger:
      return d1 + "type [" + settings_.Read(Setting::MessageTrigger) + "] + a message";
    case Line::ByLine: return d1 + "by Kestrin";
    case Line::ByLine2: return d2 + "by Kestrin";
    case Line::Loaded: return d1 + "loaded · " + LowerLatin1(client_.GetScreenName());
    case Line::Unloaded: return d1 + "unloaded · " + LowerLatin1(client_.GetScreenName());
    case Line::HomePage: return d1 + "get it < a href=" + kHomePageAddress + ">here</a>";
  }
  return {};
}

}  // namespace rovanta
