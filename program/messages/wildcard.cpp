#include "program/messages/wildcard.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/text.h"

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

// Greedy matching with one way back, to just after the last star seen. Every
// token but a star takes exactly one character, so a later star can always
// stand in for whatever an earlier one would have taken beyond its own choice:
// only the last star ever needs to take more. Plain triggers and texts that
// match at the first try cost one walk; only retries after a long tail make
// it costly, so it gives up after `budget` steps (nothing) and the machine
// below answers instead.
std::optional<bool> GreedyMatch(const Compiled& compiled, std::string_view text,
                                std::size_t budget) {
  const std::vector<Token>& tokens = compiled.tokens;
  const std::size_t n = tokens.size();
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::size_t t = 0;  // byte position in the text
  std::size_t p = 0;  // token position
  std::size_t star_p = kNone;  // token after the last star
  std::size_t star_t = 0;      // where that star's run ends so far

  while (t < text.size()) {
    if (budget-- == 0) return std::nullopt;
    if (p + 1 == n && tokens[p].kind == Kind::kStar) return true;  // the rest is the star's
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

// The pattern as a machine of states 0..m, state k meaning "the first k
// one-character tokens are matched": a character c moves state k to k + 1 when
// token k accepts it, and a star between tokens k - 1 and k lets state k take
// any character and stay. Stars never need a move without a character, so a
// step is, over the set of live states as bits,
//     live = ((live & accepts(c)) << 1) | (live & stars),
// one shift and three masks per 64 states: the cost is the text's length
// times ceil((m + 1) / 64), whatever the pattern. accepts(c) is the same for
// every character between two of the pattern's boundaries (its literals and
// the ends of its ranges); each class gets its mask the first time the text
// holds one of its characters.
class Machine {
 public:
  explicit Machine(const Compiled& compiled) : compiled_(compiled) {
    for (const Token& token : compiled.tokens) {
      if (token.kind == Kind::kStar) continue;
      steps_.push_back(&token);
      if (token.kind == Kind::kLiteral) {
        Boundary(token.cp);
        Boundary(token.cp + 1);
      } else if (token.kind == Kind::kList) {
        for (std::uint32_t r = token.first; r < token.first + token.count; ++r) {
          Boundary(compiled.ranges[r].lo);
          Boundary(compiled.ranges[r].hi + 1);
        }
      }
    }
    words_ = (steps_.size() + 1 + 63) / 64;
    stars_.assign(words_, 0);
    std::size_t state = 0;
    for (const Token& token : compiled.tokens) {
      if (token.kind == Kind::kStar) {
        stars_[state / 64] |= std::uint64_t{1} << (state % 64);
      } else {
        ++state;
      }
    }
    std::sort(bounds_.begin(), bounds_.end());
    bounds_.erase(std::unique(bounds_.begin(), bounds_.end()), bounds_.end());
    ascii_.fill(kUnset);
    slot_of_class_.assign(bounds_.size() + 1, kUnset);
  }

  bool Match(std::string_view text) {
    const std::size_t final_state = steps_.size();
    // With a star on the last state, reaching it settles the answer.
    const bool final_star = (stars_[final_state / 64] >> (final_state % 64)) & 1;
    if (words_ == 1) {
      // The everyday trigger: the whole machine in one word.
      const std::uint64_t stars = stars_[0];
      const std::uint64_t done = final_star ? std::uint64_t{1} << final_state : 0;
      std::uint64_t live = 1;
      for (std::size_t i = 0; i < text.size() && live != 0 && (live & done) == 0;) {
        const std::uint64_t* accepts = MaskOf(Next(text, i));
        live = ((live & accepts[0]) << 1) | (live & stars);
      }
      return (live >> final_state) & 1;
    }
    // Only the words from the lowest live state to one past the highest are
    // stepped: no state below the lowest live one can come alive again (a
    // state is entered only from the one below it or from itself), and the
    // highest rises by at most one state a character. A pattern without
    // stars thus costs a word or two a character, however long.
    std::vector<std::uint64_t> live(words_, 0), moved_words(words_, 0);
    live[0] = 1;
    std::uint64_t* __restrict const state = live.data();
    std::uint64_t* __restrict const moved = moved_words.data();
    const std::size_t words = words_;
    // Stars are few: the states they keep are set aside and put back, rather
    // than masked in every word.
    std::vector<std::size_t> star_words;
    for (std::size_t w = 0; w < words; ++w) {
      if (stars_[w] != 0) star_words.push_back(w);
    }
    std::vector<std::uint64_t> kept(star_words.size());
    std::size_t lo = 0, hi = 0;  // the lowest and highest words with live states
    std::size_t first_star = 0;  // the first of star_words at or above lo
    for (std::size_t i = 0, steps = 0; i < text.size(); ++steps) {
      const std::uint64_t* __restrict const accepts = MaskOf(Next(text, i));
      const std::size_t top = std::min(hi + 1, words - 1);
      std::size_t last_star = first_star;
      for (; last_star < star_words.size() && star_words[last_star] <= top; ++last_star) {
        kept[last_star] = state[star_words[last_star]] & stars_[star_words[last_star]];
      }
      // Two plain passes rather than one with a carry, so that the compiler
      // can do several words at once.
      for (std::size_t w = lo; w <= top; ++w) moved[w] = state[w] & accepts[w];
      state[lo] = moved[lo] << 1;
      for (std::size_t w = lo + 1; w <= top; ++w) state[w] = (moved[w] << 1) | (moved[w - 1] >> 63);
      for (std::size_t k = first_star; k < last_star; ++k) state[star_words[k]] |= kept[k];
      while (lo <= top && state[lo] == 0) ++lo;
      if (lo > top) return false;
      hi = top;
      while (state[hi] == 0) --hi;
      while (first_star < star_words.size() && star_words[first_star] < lo) ++first_star;
      if (final_star && steps % 64 == 63 &&
          ((state[final_state / 64] >> (final_state % 64)) & 1)) {
        return true;
      }
    }
    return (state[final_state / 64] >> (final_state % 64)) & 1;
  }

 private:
  static constexpr std::uint32_t kUnset = static_cast<std::uint32_t>(-1);

  void Boundary(char32_t cp) {
    if (cp >= 0x80) bounds_.push_back(cp);
  }

  // The mask of the tokens that take `cp`, made on first use.
  const std::uint64_t* MaskOf(char32_t cp) {
    std::uint32_t* slot;
    if (cp < 0x80) {
      slot = &ascii_[cp];
    } else {
      // Characters from one boundary up to the next are taken alike.
      const auto at = std::upper_bound(bounds_.begin(), bounds_.end(), cp) - bounds_.begin();
      slot = &slot_of_class_[static_cast<std::size_t>(at)];
    }
    if (*slot == kUnset) {
      *slot = static_cast<std::uint32_t>(masks_.size());
      masks_.resize(masks_.size() + words_, 0);
      std::uint64_t* mask = &masks_[*slot];
      for (std::size_t k = 0; k < steps_.size(); ++k) {
        if (Accepts(compiled_, *steps_[k], cp)) mask[k / 64] |= std::uint64_t{1} << (k % 64);
      }
    }
    return &masks_[*slot];
  }

  const Compiled& compiled_;
  std::vector<const Token*> steps_;  // the tokens that take one character
  std::size_t words_ = 1;
  std::vector<std::uint64_t> stars_;
  std::vector<char32_t> bounds_;  // class boundaries above ASCII, sorted
  std::array<std::uint32_t, 0x80> ascii_{};
  std::vector<std::uint32_t> slot_of_class_;
  std::vector<std::uint64_t> masks_;
};

}  // namespace

bool WildcardMatch(std::string_view text, std::string_view pattern) {
  // The same trigger is tested on every chat line: it is compiled once, again
  // only when it changes.
  thread_local std::string last_pattern;
  thread_local Compiled compiled;
  thread_local bool ready = false;
  if (!ready || pattern != last_pattern) {
    compiled = Compiled();
    Compile(pattern, compiled);
    last_pattern.assign(pattern);
    ready = true;
  }
  // A few walks' worth for the greedy matcher, then the machine: linear in
  // the text either way.
  const std::size_t budget = text.size() + 2 * compiled.tokens.size() + 64;
  if (const std::optional<bool> quick = GreedyMatch(compiled, text, budget)) return *quick;
  return Machine(compiled).Match(text);
}

bool WalkWildcardMatch(std::string_view text, std::string_view pattern) {
  Compiled compiled;
  Compile(pattern, compiled);
  return *GreedyMatch(compiled, text, static_cast<std::size_t>(-1));
}

bool MachineWildcardMatch(std::string_view text, std::string_view pattern) {
  Compiled compiled;
  Compile(pattern, compiled);
  return Machine(compiled).Match(text);
}

}  // namespace rovanta
