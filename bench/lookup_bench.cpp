// The two lookups that run most often: the sender test of every chat line
// while message idle is on, against a long log, and the answering machine's
// search for an IM window every 9 ms, over many inner windows.
#include <benchmark/benchmark.h>

#include <string>

#include "program/client/client_ops.h"
#include "program/messages/capture.h"
#include "program/messages/log_window.h"
#include "world/sim_desktop.h"
#include "world/virtual_loop.h"

namespace {

namespace cls = rovanta::client_class;

// A log of n entries, each from its own sender; the log holds at most
// MessageLog::kCapacity (100 000), and a full one refuses without looking.
rovanta::MessageLog LogOf(std::int64_t n) {
  rovanta::MessageLog log;
  for (std::int64_t i = 0; i < n; ++i) {
    log.Add("member " + std::to_string(i), "trigger here a message", rovanta::kChatroomSource);
  }
  return log;
}

// A sender who stands in the log: found among its older part, refused.
void BM_SenderTest_Present(benchmark::State& state) {
  const rovanta::MessageLog log = LogOf(state.range(0));
  const std::string sender = "member " + std::to_string(state.range(0) / 2);
  for (auto _ : state) benchmark::DoNotOptimize(rovanta::Capture::Refused(log, sender, 3));
}
// A newcomer: stands nowhere, taken.
void BM_SenderTest_Newcomer(benchmark::State& state) {
  const rovanta::MessageLog log = LogOf(state.range(0));
  const std::string sender = "somebody new";
  for (auto _ : state) benchmark::DoNotOptimize(rovanta::Capture::Refused(log, sender, 3));
}
BENCHMARK(BM_SenderTest_Present)->Arg(1000)->Arg(99999)->Arg(100000);
BENCHMARK(BM_SenderTest_Newcomer)->Arg(1000)->Arg(99999)->Arg(100000);

// A client with n inner windows, none of them an IM window, so every call
// walks them all and reads every caption; the IM window, when there is one,
// is the last.
void FindOver(benchmark::State& state, bool with_im) {
  rovanta::VirtualLoop loop;
  rovanta::SimDesktop desktop(loop, [&](rovanta::Millis t) { loop.BlockUntil(t); });
  const rovanta::Hwnd frame = desktop.Create(0, cls::Frame, "America  Online", nullptr);
  const rovanta::Hwnd mdi = desktop.Create(frame, cls::MdiClient, "", nullptr);
  desktop.Create(frame, cls::Toolbar, "", nullptr);
  for (std::int64_t i = with_im ? 1 : 0; i < state.range(0); ++i) {
    desktop.Create(mdi, cls::Child, "Town Square - Lobby " + std::to_string(i), nullptr);
  }
  // A new child goes to the bottom: made last, the IM window is found last.
  if (with_im) desktop.Create(mdi, cls::Child, ">Instant Message From: Bob", nullptr);
  rovanta::ClientOps ops(desktop, loop);
  for (auto _ : state) benchmark::DoNotOptimize(ops.FindInstantMessage());
  state.counters["per_window"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void BM_FindInstantMessage_None(benchmark::State& state) { FindOver(state, false); }
void BM_FindInstantMessage_Last(benchmark::State& state) { FindOver(state, true); }
BENCHMARK(BM_FindInstantMessage_None)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_FindInstantMessage_Last)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
