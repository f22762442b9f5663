/*
 * Splits control lines into words and builds event lines with quoted fields, keeping no state
 * between calls.
 */
#include "world/control_line.h"

#include "core/quoted.h"

namespace rovanta {

std::optional<std::vector<std::string>> SplitControlLine(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  for (;;) {
    while (i < line.size() && blank(line[i])) ++i;
    // A blank line gives an empty list, not nullopt.
    if (i == line.size()) return words;
    std::string word;
    // Only a leading quote counts: `a"b c` gives `a"b` and `c`.
    if (line[i] != '"') {
      while (i < line.size() && !blank(line[i])) word += line[i++];
      words.push_back(std::move(word));
      continue;
    }
    if (!Unquote(line, i, word).empty()) return std::nullopt;
    // Text right after a closing quote, as in `"a"b`, rejects the whole line.
    if (i < line.size() && !blank(line[i])) return std::nullopt;
    words.push_back(std::move(word));
  }
}

std::string EventLine(std::string_view kind, const std::vector<std::string>& fields) {
  std::string out(kind);
  for (const std::string& field : fields) {
    out += ' ';
    out += Quote(field);
  }
  return out;
}

}  // namespace rovanta
