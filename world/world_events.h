// The events of the client's world, the things a member of a room or the
// client itself can do: a member speaks, an instant message arrives, a room
// opens or closes, the user signs off or on, the client hangs, answers the
// next Send with a notice box, or ignores keywords. Each is one row of
// WorldEventRows(): its name, what it takes, its usage and what it does. The
// simulator's script writes them as timed actions and the Win32 stand-in's
// control channel takes them, both in these words and by this table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/event_loop.h"
#include "core/words.h"
#include "world/client_model.h"

namespace rovanta {

enum class WorldEventKind : std::uint8_t {
  kSay,
  kIm,
  kRoomOpen,
  kRoomClose,
  kSignOff,
  kSignOn,
  kClientHang,
  kClientNotice,
  kClientIgnoreKeywords,
};

struct WorldEventRow {
  std::string_view name;
  WorldEventKind kind;
  std::string_view args;  // the words it takes, as FitsShape reads them
  std::string_view usage;
  std::string_view what;
};

struct WorldEvent {
  WorldEventKind kind = WorldEventKind::kSay;
  std::string name;     // the member, the room, the screen name
  std::string text;     // say, im
  Millis duration = 0;  // client-hang
};

std::span<const WorldEventRow> WorldEventRows();
const WorldEventRow* FindWorldEvent(std::string_view name);

// The event of `row` with these words after its name; nothing when they do
// not fit it, and `error` says why.
std::optional<WorldEvent> ParseWorldEvent(const WorldEventRow& row, const std::vector<Word>& words,
                                          std::string& error);
// The same into `event`, written over in place; false when they do not fit.
bool ParseWorldEvent(const WorldEventRow& row, const std::vector<Word>& words, WorldEvent& event,
                     std::string& error);

// An event as a line (`say "Ann" "hi"`, `client-hang 1.5`): the event, when
// the line's first word names one. When it does but the rest is wrong,
// nothing and `error` says why; when it names none, nothing and no error.
std::optional<WorldEvent> ParseWorldEventLine(std::string_view line, std::string& error);

// Makes the client do what the event says.
void PerformWorldEvent(ClientModel& client, const WorldEvent& event);

}  // namespace rovanta
