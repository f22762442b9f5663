// How the stand-in clients (the simulated one and the Win32 program) treat the
// texts they are given, so that both behave alike.
#pragma once

#include <algorithm>
#include <string>

namespace rovanta {

// A real client shows a line as one line: breaks in it become blanks, so that
// no text can pass itself off as another member's line.
inline std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\r', ' ');
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// The keyword box's text without leading and trailing blanks.
inline std::string Trim(const std::string& text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace rovanta
