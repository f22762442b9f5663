/*
 * Turns menu item names into timer, scan, clock and chat actions. RunCommand finds the item in the
 * command table and carries out its steps in order; Tick moves the clock around one posted block.
 * Both hand their block to PostBlock, which has Compose build each line and passes it to the
 * announcements. The mode number ties a command, its row of blocks and its timer together.
 */
#include "idle/idle_modes.h"

#include <span>
#include <vector>

namespace rovanta {
namespace {

using Line = IdleModes::Line;
using Step = IdleModes::Step;

// A step fills only the field its kind uses: PostBlock tests pause first, so the 0 here and the
// Banner in a wait are never read.
constexpr Step Post(Line line) { return {false, line, 0}; }
constexpr Step Wait(int seconds) { return {true, Line::Banner, seconds}; }

// The blocks, line by line.
constexpr Step kRegularOn[] = {Post(Line::Banner), Wait(1), Post(Line::Reason), Wait(0),
                               Post(Line::IdleTime)};
constexpr Step kRegularTick[] = {Post(Line::Banner2), Wait(1), Post(Line::Reason2), Wait(0),
                                 Post(Line::IdleTime)};
constexpr Step kRegularOff[] = {Post(Line::OffBanner2), Wait(1), Post(Line::IdleTime)};
constexpr Step kMessageOn[] = {Post(Line::LimitBanner), Wait(1), Post(Line::Reason), Wait(0),
                               Post(Line::IdleTime),    Wait(1), Post(Line::Trigger)};
constexpr Step kLinkOn[] = {Post(Line::Banner), Wait(1), Post(Line::Link), Wait(0),
                            Post(Line::IdleTime)};
constexpr Step kMessageLinkOn[] = {Post(Line::LimitBanner), Wait(1), Post(Line::Link), Wait(0),
                                   Post(Line::IdleTime),    Wait(1), Post(Line::Trigger)};
// Unlike the on block, the tick opens with the plain banner, so the message limit is named only
// when this mode is turned on.
constexpr Step kMessageLinkTick[] = {Post(Line::Banner),   Wait(1), Post(Line::Link), Wait(0),
                                     Post(Line::IdleTime), Wait(1), Post(Line::Trigger)};
constexpr Step kOff[] = {Post(Line::OffBanner), Wait(1), Post(Line::IdleTime)};

struct Mode {
  std::span<const Step> on, tick, off;
};

// Indexed by mode with no range check, in the order of timers_; a row moved here must move there
// and in the mode numbers of kCommands. Modes 1 and 2 repeat their on block at each tick.
constexpr Mode kModes[] = {
    {kRegularOn, kRegularTick, kRegularOff},
    {kMessageOn, kMessageOn, kOff},
    {kLinkOn, kLinkOn, kOff},
    {kMessageLinkOn, kMessageLinkTick, kOff},
};

enum class Action { EnableTimer, DisableTimer, StartScan, StopScan, OnBlock, OffBlock, ResetClock };

struct Command {
  std::string_view item;
  int mode;
  // Run left to right. In the off commands ResetClock stands last, because the idle time line of
  // the off block is still built from the clock; reset earlier, it would report the fresh clock.
  std::vector<Action> steps;
};

// The order of the timer and the scan differs between the two message modes.
const Command kCommands[] = {
    {"regularidleon", 0, {Action::EnableTimer, Action::OnBlock}},
    {"messageidleon", 1, {Action::StartScan, Action::EnableTimer, Action::OnBlock}},
    {"linkidleon", 2, {Action::EnableTimer, Action::OnBlock}},
    {"messagelinkidleon", 3, {Action::EnableTimer, Action::StartScan, Action::OnBlock}},
    {"regularidleoff", 0, {Action::DisableTimer, Action::OffBlock, Action::ResetClock}},
    {"messageidleoff", 1,
     {Action::StopScan, Action::DisableTimer, Action::OffBlock, Action::ResetClock}},
    {"linkidleoff", 2, {Action::DisableTimer, Action::OffBlock, Action::ResetClock}},
    {"messagelinkidleoff", 3,
     {Action::DisableTimer, Action::StopScan, Action::OffBlock, Action::ResetClock}},
};

}  // namespace

// The references are kept, so what they name must outlive this object; the timer ids must come
// from the client's own loop.
IdleModes::IdleModes(ClientOps& client, Announcements& announce, SettingsStore& settings,
                     IdleClock& clock, ChatScan& scan, const Timers& timers)
    : client_(client),
      announce_(announce),
      settings_(settings),
      clock_(clock),
      scan_(scan),
      loop_(client.loop()),
      timers_(timers) {}

bool IdleModes::RunCommand(std::string_view item) {
  for (const Command& command : kCommands) {
    if (command.item != item) continue;
    const Mode& mode = kModes[command.mode];
    const EventLoop::TimerId timer = timers_[static_cast<std::size_t>(command.mode)];
    for (Action action : command.steps) {
      switch (action) {
        // An enabled timer keeps its schedule, so repeating an on command posts the block again
        // without moving the next tick.
        case Action::EnableTimer: loop_.EnableTimer(timer, true); break;
        case Action::DisableTimer: loop_.EnableTimer(timer, false); break;
        case Action::StartScan: scan_.StartScan(); break;
        case Action::StopScan: scan_.StopScan(); break;
        case Action::OnBlock: PostBlock(mode.on); break;
        case Action::OffBlock: PostBlock(mode.off); break;
        case Action::ResetClock: clock_.ResetClock(); break;
      }
    }
    return true;
  }
  return false;
}

// The clock moves before the block so that the idle time line is built from the advanced clock,
// and CarryClock waits until that line is out.
void IdleModes::Tick(int mode) {
  clock_.AdvanceClock();
  PostBlock(kModes[mode].tick);
  clock_.CarryClock();
}

void IdleModes::PostBlock(std::span<const Step> block) {
  for (const Step& step : block) {
    if (step.pause) {
      client_.Pause(step.seconds);
    } else {
      // Built now, from the settings and the clock of this moment.
      const std::string text = Compose(step.line);
      announce_.Announce(text);
    }
  }
}

std::string IdleModes::Compose(Line line) {
  const std::string d1(kDecoration), d2(kDecoration2);
  switch (line) {
    case Line::Banner: return d1 + "Rovanta ²·º";
    case Line::Banner2: return d2 + "Rovanta ²·º";
    case Line::LimitBanner:
      return d1 + "Rovanta ²·º limit [" + settings_.Read(Setting::MessageLimit) + "]";
    case Line::OffBanner: return d1 + "Rovanta ²·º [off]";
    case Line::OffBanner2: return d2 + "Rovanta ²·º [off]";
    case Line::Reason: return d1 + "[" + settings_.Read(Setting::IdleReason) + "]";
    case Line::Reason2: return d2 + "[" + settings_.Read(Setting::IdleReason) + "]";
    case Line::Link: {
      std::string text = d1 + "< a href=" + settings_.Read(Setting::LinkUrl) + ">";
      return text + settings_.Read(Setting::LinkDescription) + "</a>";
    }
    case Line::IdleTime: return clock_.IdleTimeLine();
    case Line::Trigger:
      return d1 + "type [" + settings_.Read(Setting::MessageTrigger) + "] + a message";
  }
  // Each Line value returns above; only a value outside the enum gets here.
  return {};
}

}  // namespace rovanta
