// The words of a line as the simulator's script and the world's events write
// them: bare words and strings in double quotes (core/quoted.h), apart by
// blanks and tabs; and the script's numbers of seconds.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/event_loop.h"

namespace rovanta {

struct Word {
  bool quoted = false;  // written as a string in double quotes
  std::string text;     // unquoted
};

// The words of `s`; nothing when one is malformed, and `error` says how.
std::optional<std::vector<Word>> SplitWords(std::string_view s, std::string& error);
// The same into `words`, whose strings are written over in place so that a
// reader of many lines keeps their room; false when one is malformed.
bool SplitWords(std::string_view s, std::vector<Word>& words, std::string& error);

// Whether words have a shape: one letter each, W a bare word and S a string,
// a trailing "?" making the last one optional ("SS", "WW?").
bool FitsShape(std::string_view shape, const std::vector<Word>& words);

// A decimal number of seconds with at most three decimals, as milliseconds.
std::optional<Millis> ParseSeconds(std::string_view s);

}  // namespace rovanta
