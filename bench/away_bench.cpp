// What waiting to go away by itself costs: the loop's wake-ups per simulated
// hour while the user types every 61 seconds, side by side in one run with
// the setting off (today's waiting), on (ten minutes), and, for scale, the
// same run with a once-a-second poll of the idle time added, as a waiting
// built on a poll would take. The program is the whole one, in virtual time,
// so the figures are counts, not timings, and the same on any machine.
//
//   build/.../bench/away_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include "sim/program_world.h"

namespace rovanta {
namespace {

constexpr Millis kHour = 3600 * 1000;
constexpr int kHours = 8;

enum Waiting { kOff, kOn, kOnWithPoll };

void BM_WaitingToGoAway(benchmark::State& state) {
  const auto waiting = static_cast<Waiting>(state.range(0));
  double wakes_per_hour = 0;
  for (auto _ : state) {
    ProgramWorld world;
    world.client.Start({});
    world.Load();
    if (waiting != kOff) {
      world.Do([&] {
        AwaySetting setting;
        setting.minutes = 10;
        setting.modes = {"messageidleon"};
        world.program().SetAwayAfter(setting);
      });
    }
    if (waiting == kOnWithPoll) {
      const auto poll = world.loop.AddTimer(1000, [&world] { (void)world.presence.LastInput(); });
      world.loop.EnableTimer(poll, true);
    }
    const Millis start = world.loop.Now();
    for (Millis t = start + 61000; t < start + kHours * kHour; t += 61000) {
      world.loop.ScheduleAction(t, [&world] { world.presence.Input(); });
    }
    const std::uint64_t before = world.loop.Wakes();
    world.RunUntil(start + kHours * kHour);
    wakes_per_hour = static_cast<double>(world.loop.Wakes() - before) / kHours;
  }
  state.counters["wakes_per_hour"] = wakes_per_hour;
}
BENCHMARK(BM_WaitingToGoAway)->ArgName("off0_on1_poll2")->Arg(kOff)->Arg(kOn)->Arg(kOnWithPoll)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rovanta
