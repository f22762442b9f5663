// How the stand-in clients (the simulated one and the Win32 program) treat the
// texts they are given, so that both behave alike.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace rovanta {

// A real client shows a line as one line: breaks in it become blanks, so that
// no text can pass itself off as another member's line. A NUL becomes a blank
// too: the pane is set as a C string, where a NUL would cut the line end off
// and glue the next line on.
inline void BlankBreaks(char* p, std::size_t n) {
  std::size_t i = 0;
  // Eight bytes at a time past those with no byte below 14.
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (((w - kOnes * 14) & ~w & (kOnes * 0x80)) != 0) break;
  }
  for (; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    // One test for nearly every character: all three are below 14.
    if (c < 14 && (c == '\r' || c == '\n' || c == '\0')) p[i] = ' ';
  }
}

inline void BlankBreaks(std::string& text, std::size_t from) {
  BlankBreaks(text.data() + from, text.size() - from);
}

inline std::string OneLine(std::string text) {
  BlankBreaks(text, 0);
  return text;
}

// How the client shows a member's name in front of a line. A pane line is
// NAME + ":" + tab + TEXT, and a reader takes the name up to the first ":" and
// tab; so the name is kept on one line (as OneLine) and a tab right after a
// colon in it becomes a blank. No name can then end early or start a line of
// its own, and nobody can pose as another member. Every other character,
// blanks, colons and tabs elsewhere included, stands as chosen.
// ShowName makes `line` from `from` on so; ShownName gives the name so.
inline void ShowName(char* p, std::size_t n) {
  BlankBreaks(p, n);
  for (std::size_t i = 1; i < n; ++i) {
    if (p[i] == '\t' && p[i - 1] == ':') p[i] = ' ';
  }
}

inline void ShowName(std::string& line, std::size_t from) {
  ShowName(line.data() + from, line.size() - from);
}

inline std::string ShownName(std::string name) {
  ShowName(name, 0);
  return name;
}

// A member's line as the client's chat and conversation panes hold it,
// added at the end of `line`.
inline void AppendPaneLine(std::string& line, std::string_view name, std::string_view text) {
  // Sized once and written in place: a line is made for every line said.
  const std::size_t start = line.size();
  line.resize(start + name.size() + text.size() + 4);
  char* p = line.data() + start;
  if (!name.empty()) std::memcpy(p, name.data(), name.size());
  ShowName(p, name.size());
  p += name.size();
  *p++ = ':';
  *p++ = '\t';
  if (!text.empty()) std::memcpy(p, text.data(), text.size());
  BlankBreaks(p, text.size());
  p += text.size();
  *p++ = '\r';
  *p = '\n';
}

inline std::string PaneLine(const std::string& name, const std::string& text) {
  std::string line;
  AppendPaneLine(line, name, text);
  return line;
}

// The keyword box's text without leading and trailing blanks.
inline std::string Trim(const std::string& text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// How much of a chat pane's top goes when `added` bytes come at its end,
// capped as a real client caps its scrollback: while the pane is longer than
// `limit` characters (bytes, in the client's code page), whole lines go from
// its top; the new line always stays, alone if it is longer than the limit.
// A limit of 0 keeps everything. Costs what goes, not the pane's length.
inline std::size_t CappedCut(std::string_view pane, std::size_t added, std::size_t limit) {
  const std::size_t total = pane.size() + added;
  if (limit == 0 || total <= limit) return 0;
  std::size_t cut = 0;
  while (total - cut > limit && cut < pane.size()) {
    const std::size_t end = pane.find("\r\n", cut);
    // What is left of the old text ends in no line end: it goes as one line.
    cut = end == std::string_view::npos ? pane.size() : end + 2;
  }
  return cut;
}

// A chat pane with `line` added, capped as CappedCut says.
inline std::string WithCappedLine(std::string pane, std::string_view line, std::size_t limit) {
  const std::size_t cut = CappedCut(pane, line.size(), limit);
  pane.append(line);
  pane.erase(0, cut);
  return pane;
}

}  // namespace rovanta
