// A second matcher for the capture's pattern test, written for plainness
// rather than speed: a table over every (text position, pattern position),
// filled from the ends. The tests and the fuzz target hold WildcardMatch to
// it. Keep it in this form; do not make it clever.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "core/text.h"

namespace rovanta::testing {

inline std::vector<char32_t> DecodeAll(std::string_view utf8) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < utf8.size();) out.push_back(NextCodePoint(utf8, i));
  return out;
}

// Whether c is one of the list body[from, to): the characters between "["
// and "]", a leading "!" included.
inline bool ReferenceInList(const std::vector<char32_t>& p, std::size_t from,
                            std::size_t to, char32_t c) {
  bool negated = false;
  if (from < to && p[from] == U'!') {
    negated = true;
    ++from;
  }
  bool found = false;
  std::size_t k = from;
  while (k < to) {
    const bool is_range = k + 2 < to && p[k + 1] == U'-' &&
                          !(k == from && p[k] == U'-');
    if (is_range) {
      if (p[k] <= c && c <= p[k + 2]) found = true;
      k += 3;
    } else {
      if (p[k] == c) found = true;
      k += 1;
    }
  }
  return found != negated;
}

inline bool ReferenceWildcardMatch(std::string_view text_utf8,
                                   std::string_view pattern_utf8) {
  const std::vector<char32_t> t = DecodeAll(text_utf8);
  const std::vector<char32_t> p = DecodeAll(pattern_utf8);
  const std::size_t n = t.size();
  const std::size_t m = p.size();

  // ok(i, j): t[i..] matches p[j..].
  std::vector<char> table((n + 1) * (m + 1), 0);
  const auto ok = [&](std::size_t i, std::size_t j) -> char& { return table[i * (m + 1) + j]; };
  ok(n, m) = 1;
  for (std::size_t j = m; j-- > 0;) {
    for (std::size_t i = n + 1; i-- > 0;) {
      if (p[j] == U'*') {
        ok(i, j) = ok(i, j + 1) || (i < n && ok(i + 1, j));
        continue;
      }
      if (i == n) continue;  // everything else needs a character
      const char32_t c = t[i];
      if (p[j] == U'?') {
        ok(i, j) = ok(i + 1, j + 1);
      } else if (p[j] == U'#') {
        ok(i, j) = c >= U'0' && c <= U'9' && ok(i + 1, j + 1);
      } else if (p[j] == U'[') {
        std::size_t close = j + 1;
        while (close < m && p[close] != U']') ++close;
        if (close < m) {
          ok(i, j) = ReferenceInList(p, j + 1, close, c) && ok(i + 1, close + 1);
        } else {
          ok(i, j) = c == U'[' && ok(i + 1, j + 1);
        }
      } else {
        ok(i, j) = c == p[j] && ok(i + 1, j + 1);
      }
    }
  }
  return ok(0, 0);
}

}  // namespace rovanta::testing
