// Lines of the Win32 stand-in's control channel, and of the events the tests
// compare: bare words and strings quoted as in the simulator's trace (Quote).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/script.h"
#include "world/trace.h"

namespace rovanta {

// Splits a line into its words and strings (unquoted); nothing when a string
// is malformed.
std::optional<std::vector<std::string>> SplitControlLine(std::string_view line);

// The client's world events in the script's own words, by the script's verb
// table (`say "Ann" "hi"`, `client-hang 1.5`, `client-notice`): the event,
// when the line's verb is one. When the verb is but the rest is wrong, nothing
// and `error` says why; when the verb is none, nothing and no error.
std::optional<ScriptAction> ClientEventLine(std::string_view line, std::string& error);

// An event as a line: the kind and its fields quoted (`chat "Jo:\tHi"`).
std::string EventLine(std::string_view kind, const std::vector<std::string>& fields = {});

}  // namespace rovanta
