#include "messages/wildcard.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/text.h"

// Lists, in the corner cases:
// - "[]" is an empty list and matches no character; "[!]" matches any one.
// - The list ends at the first "]" after its "[", so "[]]" is the empty list
//   followed by a plain "]".
// - "-" as the first item or the last one stands for itself; so does a "-"
//   right after a range ("[a-c-e]" is a to c, "-" and "e").
// - A range whose end lies below its start ("z-a") matches nothing.
// - Malformed UTF-8 in either string reads as U+FFFD, byte by byte, and is
//   compared as such.

namespace rovanta {
namespace {

enum class Kind : std::uint8_t { kLiteral, kAny, kDigit, kList, kStar };

struct Range {
  char32_t lo;
  char32_t hi;
};

struct Token {
  Kind kind;
  bool negated = false;
  char32_t cp = 0;           // kLiteral
  std::uint32_t first = 0;   // kList: its ranges in Compiled::ranges
  std::uint32_t count = 0;
};

struct Compiled {
  std::vector<Token> tokens;
  std::vector<Range> ranges;
};

void CompileList(std::string_view body, Compiled& out) {
  Token token{Kind::kList};
  std::size_t k = 0;
  if (!body.empty() && body[0] == '!') {
    token.negated = true;
    k = 1;
  }
  token.first = static_cast<std::uint32_t>(out.ranges.size());
  bool first_item = true;
  while (k < body.size()) {
    const char32_t lo = NextCodePoint(body, k);
    char32_t hi = lo;
    const bool leading_dash = first_item && lo == '-';
    if (!leading_dash && k + 1 < body.size() && body[k] == '-') {
      ++k;
      hi = NextCodePoint(body, k);
    }
    first_item = false;
    if (lo <= hi) out.ranges.push_back({lo, hi});
  }
  token.count = static_cast<std::uint32_t>(out.ranges.size()) - token.first;
  out.tokens.push_back(token);
}

// One pass over the pattern. A run of "*" becomes one token, so no two stars
// stand side by side.
void Compile(std::string_view pattern, Compiled& out) {
  out.tokens.reserve(pattern.size());
  out.ranges.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    if (c == '*') {
      if (out.tokens.empty() || out.tokens.back().kind != Kind::kStar) {
        out.tokens.push_back(Token{Kind::kStar});
      }
      ++i;
    } else if (c == '?') {
      out.tokens.push_back(Token{Kind::kAny});
      ++i;
    } else if (c == '#') {
      out.tokens.push_back(Token{Kind::kDigit});
      ++i;
    } else if (c == '[' && pattern.find(']', i + 1) != std::string_view::npos) {
      // "]" is ASCII, so a byte search finds the same "]" that decoding
      // would: no UTF-8 sequence, well-formed or not, swallows an ASCII byte.
      const std::size_t close = pattern.find(']', i + 1);
      CompileList(pattern.substr(i + 1, close - i - 1), out);
      i = close + 1;
    } else {
      Token token{Kind::kLiteral};
      token.cp = NextCodePoint(pattern, i);
      out.tokens.push_back(token);
    }
  }
}

// NextCodePoint with the ASCII case kept inline: nearly every chat byte.
inline char32_t Next(std::string_view s, std::size_t& i) {
  const unsigned char b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    ++i;
    return b;
  }
  return NextCodePoint(s, i);
}

bool Accepts(const Compiled& compiled, const Token& token, char32_t cp) {
  switch (token.kind) {
    case Kind::kLiteral:
      return cp == token.cp;
    case Kind::kAny:
      return true;
    case Kind::kDigit:
      return cp >= '0' && cp <= '9';
    case Kind::kList: {
      bool in = false;
      for (std::uint32_t r = token.first; r < token.first + token.count; ++r) {
        const Range& range = compiled.ranges[r];
        if (cp >= range.lo && cp <= range.hi) {
          in = true;
          break;
        }
      }
      return in != token.negated;
    }
    case Kind::kStar:
      break;
  }
  return false;
}

}  // namespace

// Greedy matching with one way back, to just after the last star seen. Every
// token but a star takes exactly one character, so a later star can always
// stand in for whatever an earlier one would have taken beyond its own choice:
// only the last star ever needs to take more. Each retry moves that star's
// start one character on and walks at most the tokens up to the next star, so
// the whole costs at most (text length + pattern length) x pattern length.
bool WildcardMatch(std::string_view text, std::string_view pattern) {
  Compiled compiled;
  Compile(pattern, compiled);
  const std::vector<Token>& tokens = compiled.tokens;
  const std::size_t n = tokens.size();
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::size_t t = 0;  // byte position in the text
  std::size_t p = 0;  // token position
  std::size_t star_p = kNone;  // token after the last star
  std::size_t star_t = 0;      // where that star's run ends so far

  while (t < text.size()) {
    if (p < n && tokens[p].kind == Kind::kStar) {
      star_p = ++p;
      star_t = t;
      continue;
    }
    if (p < n) {
      std::size_t next = t;
      const char32_t cp = Next(text, next);
      if (Accepts(compiled, tokens[p], cp)) {
        t = next;
        ++p;
        continue;
      }
    }
    if (star_p == kNone) return false;
    Next(text, star_t);  // the star takes one more character
    t = star_t;
    p = star_p;
  }
  while (p < n && tokens[p].kind == Kind::kStar) ++p;
  return p == n;
}

}  // namespace rovanta
