/*
 * Reads and writes lines made of bare words and quoted strings. SplitControlLine cuts a line into
 * its parts, ClientEventLine lets through only verbs the script's table marks as client events,
 * and EventLine builds a line with Quote.
 */
#include "sim/control_line.h"

#include "world/trace.h"

namespace rovanta {

std::optional<std::vector<std::string>> SplitControlLine(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  for (;;) {
    while (i < line.size() && blank(line[i])) ++i;
    if (i == line.size()) return words;
    std::string word;
    // Only a quote at the start of a word opens a string; inside a bare word it is an ordinary
    // character.
    if (line[i] != '"') {
      while (i < line.size() && !blank(line[i])) word += line[i++];
      words.push_back(std::move(word));
      continue;
    }
    if (!Unquote(line, i, word).empty()) return std::nullopt;
    // A string must end at a blank or the line's end: "a"b is refused.
    if (i < line.size() && !blank(line[i])) return std::nullopt;
    words.push_back(std::move(word));
  }
}

std::optional<ScriptAction> ClientEventLine(std::string_view line, std::string& error) {
  error.clear();
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  std::size_t end = i;
  while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
  const VerbInfo* verb = FindVerb(line.substr(i, end - i));
  if (verb == nullptr || !verb->client_event) return std::nullopt;
  return ParseAction(line, error);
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
