// Strings in double quotes, escaped so that any byte survives a line-based
// file and a person can still read it: the simulator's script and trace, the
// stand-in's control channel and the files the program keeps.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rovanta {

// A string in double quotes with \" \\ \t \r \n, and \xHH for any other byte
// below 0x20, for 0x7F and for any byte that is not part of a valid UTF-8
// character; valid characters stand as themselves, so the result is UTF-8.
std::string Quote(std::string_view text);
// Quote's result appended to `out`.
void AppendQuote(std::string& out, std::string_view text);
// Quote for a message to a person: C1 controls, bidirectional marks,
// overrides and isolates, and the line and paragraph separators are \xHH per
// byte as well, so that what follows them reads as written.
std::string QuoteForMessage(std::string_view text);
// Reads the string in double quotes that starts at s[i], undoing Quote's
// escapes (and \xHH for any byte), and moves i past its closing quote. Gives
// what is wrong with it, or an empty text when it is sound.
std::string Unquote(std::string_view s, std::size_t& i, std::string& out);
// Where the first quote or backslash at or after `i` stands (the end where
// none does): where a string that starts before `i` ends, if it holds no escape.
std::size_t NextSpecial(std::string_view s, std::size_t i);

}  // namespace rovanta
