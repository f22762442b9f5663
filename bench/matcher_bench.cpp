// The capture's pattern test on long lines and star-heavy patterns, beside
// the matcher it replaced (the greedy walk with one way back and no budget,
// line x pattern at worst, which the pattern test still tries first)
// and a plain backtracking matcher that shows what both avoid.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "program/messages/wildcard.h"

namespace {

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
  for (auto _ : state) benchmark::DoNotOptimize(rovanta::WalkWildcardMatch(text, pattern));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_Previous_Trigger(benchmark::State& state) {
  const std::string text = "msg " + std::string(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) benchmark::DoNotOptimize(rovanta::WalkWildcardMatch(text, "msg *"));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Previous_LongTail(benchmark::State& state) {
  const std::string text(static_cast<std::size_t>(state.range(0)), 'a');
  const std::string pattern = LongTail();
  for (auto _ : state) benchmark::DoNotOptimize(rovanta::WalkWildcardMatch(text, pattern));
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
