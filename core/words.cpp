#include "core/words.h"

#include <cctype>

#include "core/quoted.h"

namespace rovanta {

std::optional<std::vector<Word>> SplitWords(std::string_view s, std::string& error) {
  std::vector<Word> words;
  if (!SplitWords(s, words, error)) return std::nullopt;
  return words;
}

bool SplitWords(std::string_view s, std::vector<Word>& words, std::string& error) {
  // Words filled by this call; entries beyond it are left from an earlier one, and the resize at
  // either exit drops them.
  std::size_t count = 0;
  const auto next = [&]() -> Word& {
    if (count == words.size()) words.emplace_back();
    return words[count++];
  };
  const auto fail = [&](std::string why) {
    words.resize(count);
    error = std::move(why);
    return false;
  };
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
        if (s[end] == '"') return fail("a quote inside a word");
        ++end;
      }
      Word& word = next();
      word.quoted = false;
      word.text.assign(s.data() + i, end - i);
      i = end;
      continue;
    }
    Word& word = next();
    word.quoted = true;
    if (std::string wrong = Unquote(s, i, word.text); !wrong.empty()) return fail(std::move(wrong));
    // Refuses "a"b, which would otherwise split into two words.
    if (i < s.size() && !blank(s[i])) return fail("no blank after a string");
  }
  words.resize(count);
  return true;
}

bool FitsShape(std::string_view shape, const std::vector<Word>& words) {
  std::size_t least = shape.size();
  if (shape.ends_with('?')) {
    shape.remove_suffix(1);
    // "WW?" becomes "WW" with least 1, so one or two words fit.
    least = shape.size() - 1;
  }
  bool fits = words.size() >= least && words.size() <= shape.size();
  for (std::size_t k = 0; fits && k < words.size(); ++k) fits = words[k].quoted == (shape[k] == 'S');
  return fits;
}

std::optional<Millis> ParseSeconds(std::string_view s) {
  // Plain ASCII digits, tested here rather than through the C locale's
  // tables: every timed line of a script has its time read.
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (s.empty()) return std::nullopt;
  Millis whole = 0;
  std::size_t i = 0;
  while (i < s.size() && digit(s[i])) {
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
    while (i < s.size() && digit(s[i])) {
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
