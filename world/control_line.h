// Lines of the Win32 stand-in's control channel, and of the events the tests
// compare: bare words and strings quoted as in the simulator's trace (Quote).
// The world's events come on it as the script writes them
// (ParseWorldEventLine, world/world_events.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovanta {

// Splits a line into its words and strings (unquoted); nothing when a string
// is malformed.
std::optional<std::vector<std::string>> SplitControlLine(std::string_view line);

// An event as a line: the kind and its fields quoted (`chat "Jo:\tHi"`).
std::string EventLine(std::string_view kind, const std::vector<std::string>& fields = {});

}  // namespace rovanta
