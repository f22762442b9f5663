/*
 * Turns menu items and timer ticks into operations on timers, the chat scan, blocks and the clock.
 * RunCommand finds the item in kCommands and performs its steps in the listed order; Tick posts a
 * mode's tick block between the clock's advance and its carry. The mode number ties the tables
 * together: it picks the blocks in kModes, the timer in timers_ and the tag of a tick's lines. The
 * modes share one clock, which on commands leave as it stands and off commands set to zero.
 */
#include "program/idle/idle_modes.h"

#include <span>
#include <vector>

namespace rovanta {
namespace {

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
constexpr Step kMessageLinkTick[] = {Post(Line::Banner),   Wait(1), Post(Line::Link), Wait(0),
                                     Post(Line::IdleTime), Wait(1), Post(Line::Trigger)};
constexpr Step kOff[] = {Post(Line::OffBanner), Wait(1), Post(Line::IdleTime)};

struct Mode {
  std::span<const Step> on, tick, off;
};

// Indexed by mode number, so the rows must keep the order of timers_ and of the mode numbers in
// kCommands. Modes 1 and 2 post the same block on a tick as when turned on.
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

std::vector<std::string_view> IdleModes::CommandItems() {
  std::vector<std::string_view> items;
  for (const Command& command : kCommands) items.push_back(command.item);
  return items;
}

bool IdleModes::RunCommand(std::string_view item) {
  for (const Command& command : kCommands) {
    if (command.item != item) continue;
    const Mode& mode = kModes[command.mode];
    const EventLoop::TimerId timer = timers_[static_cast<std::size_t>(command.mode)];
    for (Action action : command.steps) {
      switch (action) {
        case Action::EnableTimer: loop_.EnableTimer(timer, true); break;
        case Action::DisableTimer: loop_.EnableTimer(timer, false); break;
        case Action::StartScan: scan_.StartScan(); break;
        case Action::StopScan: scan_.StopScan(); break;
        // Posted with the default tag, mode -1, so a later tick's block does not push these lines
        // out of the queue.
        case Action::OnBlock: blocks_.PostBlock(mode.on); break;
        case Action::OffBlock: blocks_.PostBlock(mode.off); break;
        // Last in each off command: the off block builds its idle time line while posting, and
        // after a reset that line would show zeros.
        case Action::ResetClock: clock_.ResetClock(); break;
      }
    }
    return true;
  }
  return false;
}

// With the minutes at 58, the advance makes them 59, the block is posted, and the carry then sets
// them to 0 and adds an hour. The mode must be 0 to 3, since it indexes kModes directly.
void IdleModes::Tick(int mode) {
  clock_.AdvanceClock();
  blocks_.PostTickBlock(mode, kModes[mode].tick);
  clock_.CarryClock();
}

}  // namespace rovanta
