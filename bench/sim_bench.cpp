// One simulated day in rovanta-sim's engine: all four idle modes and the
// answering machine on, 9.6 million polls (bench/sim_day.scn). The trace is
// written to a stream that keeps nothing.
#include <benchmark/benchmark.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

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

// A script made here, run whole each iteration.
void RunScript(benchmark::State& state, const std::string& text) {
  std::istringstream in(text);
  rovanta::ScriptError error;
  const auto script = rovanta::ParseScript(in, error);
  if (!script) {
    state.SkipWithError("the script does not read");
    return;
  }
  NullBuffer nothing;
  std::ostream out(&nothing);
  for (auto _ : state) benchmark::DoNotOptimize(rovanta::RunSimulation(*script, out));
}

// IM windows that nobody answers, all arriving at once while the chat scan
// runs: each one's cost should not grow with those already open.
void BM_WaitingIms(benchmark::State& state) {
  std::string text = "1 menu messageidleon\n";
  for (int i = 0; i < state.range(0); ++i) text += "2 im \"P" + std::to_string(i) + "\" \"hi\"\n";
  text += "10 end\n";
  RunScript(state, text);
  state.counters["per_im"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WaitingIms)->Arg(1000)->Arg(3000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Chat lines into the top room with message idle and the answering machine on,
// the client keeping the last N characters of the pane (0: all of it). The
// cost per line should not grow with what the client keeps.
void BM_ChatLines(benchmark::State& state) {
  constexpr int kLines = 20000;
  std::string text;
  if (state.range(0) > 0) text += "pane-limit " + std::to_string(state.range(0)) + "\n";
  text += "1 menu messageidleon\n1 menu imansweron\n";
  static const char* const names[] = {"Ann", "Bob", "Cy", "Dee"};
  for (int i = 0; i < kLines; ++i) {
    const int s = 2 + i / 100, ms = i % 100 * 10;
    text += std::to_string(s) + (ms < 10 ? ".00" : ms < 100 ? ".0" : ".") + std::to_string(ms) + " say \"" +
            names[i % 4] + "\" \"hello number " + std::to_string(i) + " of the day\"\n";
  }
  text += std::to_string(3 + kLines / 100) + " end\n";
  RunScript(state, text);
  state.counters["per_line"] = benchmark::Counter(
      kLines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChatLines)->Arg(1024)->Arg(65536)->Arg(262144)->Arg(0)->Unit(benchmark::kMillisecond);

// The simulator's own reading of a streamed script: its lines read and
// checked one at a time (what a run does with each line past the first
// megabytes of a pipe), a day's chat lines as bench/sim_stream.sh makes them.
void BM_ReadScriptLines(benchmark::State& state) {
  constexpr int kLines = 100000;
  std::string text = "pane-limit 65536\n1 menu messageidleon\n1 menu imansweron\n";
  static const char* const names[] = {"Ann", "Bob", "Cy", "Dee"};
  for (int i = 0; i < kLines; ++i) {
    const int s = 2 + i / 100, ms = i % 100 * 10;
    text += std::to_string(s) + (ms < 10 ? ".00" : ms < 100 ? ".0" : ".") + std::to_string(ms) + " say \"" +
            names[i % 4] + "\" \"hello number " + std::to_string(s * 100 + i % 100) + " of the day\"\n";
  }
  rovanta::ScriptAction action;
  for (auto _ : state) {
    state.PauseTiming();  // the text as if read already
    std::string ahead = text;
    state.ResumeTiming();
    rovanta::FileLines lines(std::move(ahead), nullptr);
    rovanta::ScriptReader reader(lines);
    rovanta::ScriptSetup setup;
    if (!reader.ReadSetup(setup)) {
      state.SkipWithError("the script does not read");
      return;
    }
    std::size_t read = 0;
    while (reader.NextInto(action)) ++read;
    benchmark::DoNotOptimize(read);
  }
  state.counters["per_line"] = benchmark::Counter(
      kLines + 2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadScriptLines)->Unit(benchmark::kMillisecond);

}  // namespace
