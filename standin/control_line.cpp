/*
 * Splits a line into words and joins fields back into one. Quoted words use the escapes that Quote
 * writes, so a field written by EventLine comes back from SplitControlLine unchanged.
 */
#include "standin/control_line.h"

#include "sim/trace.h"

namespace rovanta {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// A blank line gives an empty list, while nullopt means a malformed one: an unclosed quote, an
// unknown escape or a bad hex pair.
std::optional<std::vector<std::string>> SplitControlLine(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  for (;;) {
    while (i < line.size() && blank(line[i])) ++i;
    if (i == line.size()) return words;
    std::string word;
    // Only a word that begins with a quote is unescaped; in a bare word, backslashes and later
    // quotes are ordinary characters.
    if (line[i] != '"') {
      while (i < line.size() && !blank(line[i])) word += line[i++];
      words.push_back(std::move(word));
      continue;
    }
    ++i;
    for (;;) {
      if (i == line.size()) return std::nullopt;
      const char c = line[i++];
      if (c == '"') break;
      if (c != '\\') {
        word += c;
        continue;
      }
      if (i == line.size()) return std::nullopt;
      const char e = line[i++];
      switch (e) {
        case '"': word += '"'; break;
        case '\\': word += '\\'; break;
        case 't': word += '\t'; break;
        case 'r': word += '\r'; break;
        case 'n': word += '\n'; break;
        case 'x': {
          if (i + 2 > line.size()) return std::nullopt;
          const int hi = HexValue(line[i]), lo = HexValue(line[i + 1]);
          if (hi < 0 || lo < 0) return std::nullopt;
          word += static_cast<char>(hi * 16 + lo);
          i += 2;
          break;
        }
        default: return std::nullopt;
      }
    }
    // A closing quote must end the word, so "a"b is refused, not read as two words.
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
