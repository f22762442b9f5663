// The capture's pattern test on long lines and star-heavy patterns, beside
// the matcher it replaced (greedy with one way back, line x pattern at worst)
// and a plain backtracking matcher that shows what both avoid.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <string_view>

#include <cstdint>
#include <vector>

#include "messages/wildcard.h"
#include "platform/text.h"

namespace {

// The previous matcher, kept as it was for the side-by-side figures.
namespace previous {

using rovanta::NextCodePoint;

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

// Greedy matching with one way back, to just after the last star seen: each
// retry walks the tokens up to the next star, so a long tail after one star
// costs line x pattern.
bool PreviousMatch(std::string_view text, std::string_view pattern) {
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

}  // namespace previous

// The textbook recursive matcher ("?", "#", "*" and plain characters, bytes
// only): each star tries every split, so a failing match with k stars costs
// on the order of (text length)^k.
bool NaiveMatch(std::string_view t, std::string_view p) {
  if (p.empty()) return t.empty();
  if (p[0] == '*') {
    for (std::size_t k = 0; k <= t.size(); ++k) {
      if (NaiveMatch(t.substr(k), p.substr(1))) return true;
    }
    return false;
  }
  if (t.empty()) return false;
  const bool one = p[0] == '?' || (p[0] == '#' ? t[0] >= '0' && t[0] <= '9' : p[0] == t[0]);
  return one && NaiveMatch(t.substr(1), p.substr(1));
}

// 100 characters, half of them stars: "*a*a...*a*b". Against a run of "a" it
// never matches, and every star has many places to end.
std::string ManyStars() {
  std::string p;
  for (int k = 0; k < 49; ++k) p += "*a";
  return p + "*b";
}

// One star, then a long tail that fails only at its last character: the most
// work for the bounded matcher, a full walk of the tail at each retry.
std::string LongTail() { return "*" + std::string(98, 'a') + "b"; }

void BM_Bounded_ManyStars(benchmark::State& state) {
  const std::string text(static_cast<std::size_t>(state.range(0)), 'a');
  const std::string pattern = ManyStars();
  for (auto _ : state) benchmark::DoNotOptimize(rovanta::WildcardMatch(text, pattern));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Bounded_LongTail(benchmark::State& state) {
  const std::string text(static_cast<std::size_t>(state.range(0)), 'a');
  const std::string pattern = LongTail();
  for (auto _ : state) benchmark::DoNotOptimize(rovanta::WildcardMatch(text, pattern));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The everyday case: a plain trigger, a long line that carries it.
void BM_Bounded_Trigger(benchmark::State& state) {
  const std::string text = "msg " + std::string(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) benchmark::DoNotOptimize(rovanta::WildcardMatch(text, "msg *"));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// A megabyte line against "*" and a thousand letters that fail only at the
// last: the previous matcher retries the whole tail at every character.
std::string Megabyte() { return std::string(1 << 20, 'a'); }
std::string ThousandLetters() { return "*" + std::string(999, 'a') + "b"; }

void BM_Linear_StarThousandLetters(benchmark::State& state) {
  const std::string text = Megabyte();
  const std::string pattern = ThousandLetters();
  for (auto _ : state) benchmark::DoNotOptimize(rovanta::WildcardMatch(text, pattern));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_Previous_StarThousandLetters(benchmark::State& state) {
  const std::string text = Megabyte();
  const std::string pattern = ThousandLetters();
  for (auto _ : state) benchmark::DoNotOptimize(previous::PreviousMatch(text, pattern));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_Previous_Trigger(benchmark::State& state) {
  const std::string text = "msg " + std::string(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) benchmark::DoNotOptimize(previous::PreviousMatch(text, "msg *"));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Previous_LongTail(benchmark::State& state) {
  const std::string text(static_cast<std::size_t>(state.range(0)), 'a');
  const std::string pattern = LongTail();
  for (auto _ : state) benchmark::DoNotOptimize(previous::PreviousMatch(text, pattern));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Naive_ManyStars(benchmark::State& state) {
  const std::string text(static_cast<std::size_t>(state.range(0)), 'a');
  const std::string pattern = ManyStars();
  for (auto _ : state) benchmark::DoNotOptimize(NaiveMatch(text, pattern));
}

constexpr int kLine = 100 * 1024;

BENCHMARK(BM_Bounded_ManyStars)->Arg(kLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bounded_LongTail)->Arg(kLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bounded_Trigger)->Arg(kLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Previous_LongTail)->Arg(kLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Previous_Trigger)->Arg(kLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Linear_StarThousandLetters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Previous_StarThousandLetters)->Unit(benchmark::kMillisecond)->Iterations(2);
// The naive matcher only on short texts: each 4 more characters cost it about
// 16 times as much. The bounded one on the same texts, for comparison.
BENCHMARK(BM_Naive_ManyStars)->DenseRange(12, 24, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bounded_ManyStars)->DenseRange(12, 24, 4)->Unit(benchmark::kMicrosecond);

}  // namespace
