// Strings in double quotes, escaped so that any byte survives a line-based
// file and a person can still read it: the simulator's script and trace, the
// stand-in's control channel and the files the program keeps.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rovanta {

// A string in double quotes with \" \\ \t \r \n, and \xHH for any other byte
// below 0x20 and for 0x7F.
std::string Quote(std::string_view text);
// Reads the string in double quotes that starts at s[i], undoing Quote's
// escapes (and \xHH for any byte), and moves i past its closing quote. Gives
// what is wrong with it, or an empty text when it is sound.
std::string Unquote(std::string_view s, std::size_t& i, std::string& out);

}  // namespace rovanta
