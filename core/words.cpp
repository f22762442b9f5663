#include "core/words.h"

#include <cctype>

#include "core/quoted.h"

namespace rovanta {

std::optional<std::vector<Word>> SplitWords(std::string_view s, std::string& error) {
  std::vector<Word> words;
  std::size_t i = 0;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (i < s.size()) {
    if (blank(s[i])) {
      ++i;
      continue;
    }
    if (s[i] != '"') {
      std::size_t end = i;
      while (end < s.size() && !blank(s[end])) {
        if (s[end] == '"') {
          error = "a quote inside a word";
          return std::nullopt;
        }
        ++end;
      }
      words.push_back({false, std::string(s.substr(i, end - i))});
      i = end;
      continue;
    }
    std::string text;
    if (std::string wrong = Unquote(s, i, text); !wrong.empty()) {
      error = std::move(wrong);
      return std::nullopt;
    }
    if (i < s.size() && !blank(s[i])) {
      error = "no blank after a string";
      return std::nullopt;
    }
    words.push_back({true, std::move(text)});
  }
  return words;
}

bool FitsShape(std::string_view shape, const std::vector<Word>& words) {
  std::size_t least = shape.size();
  if (shape.ends_with('?')) {
    shape.remove_suffix(1);
    least = shape.size() - 1;
  }
  bool fits = words.size() >= least && words.size() <= shape.size();
  for (std::size_t k = 0; fits && k < words.size(); ++k) fits = words[k].quoted == (shape[k] == 'S');
  return fits;
}

std::optional<Millis> ParseSeconds(std::string_view s) {
  if (s.empty()) return std::nullopt;
  Millis whole = 0;
  std::size_t i = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    if (whole > 1'000'000'000'000LL) return std::nullopt;
    whole = whole * 10 + (s[i] - '0');
    ++i;
  }
  if (i == 0) return std::nullopt;
  Millis frac = 0;
  if (i < s.size()) {
    if (s[i] != '.') return std::nullopt;
    ++i;
    int digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      if (++digits > 3) return std::nullopt;
      frac = frac * 10 + (s[i] - '0');
      ++i;
    }
    if (digits == 0 || i != s.size()) return std::nullopt;
    while (digits++ < 3) frac *= 10;
  }
  return whole * 1000 + frac;
}

}  // namespace rovanta
