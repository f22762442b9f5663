// One simulated day in rovanta-sim's engine: all four idle modes and the
// answering machine on, 9.6 million polls (bench/sim_day.scn). The trace is
// written to a stream that keeps nothing.
#include <benchmark/benchmark.h>

#include <fstream>
#include <ostream>
#include <streambuf>

#include "sim/script_reader.h"
#include "sim/simulator.h"

namespace {

struct NullBuffer : std::streambuf {
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void BM_SimulatedDay(benchmark::State& state) {
  std::ifstream in(ROVANTA_BENCH_DIR "/sim_day.scn");
  rovanta::ScriptError error;
  const auto script = rovanta::ParseScript(in, error);
  if (!script) {
    state.SkipWithError("bench/sim_day.scn does not read");
    return;
  }
  NullBuffer nothing;
  std::ostream out(&nothing);
  for (auto _ : state) benchmark::DoNotOptimize(rovanta::RunSimulation(*script, out));
  state.counters["polls"] = 86406.0 / 0.009;
  state.counters["ns_per_poll"] = benchmark::Counter(
      86406.0 / 0.009, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SimulatedDay)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
