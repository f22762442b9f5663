// The Qt event loop: the loop's rules in real time, and what only this
// backend has (the wall clock, sleeping without CPU).
#include "qt/qt_loop.h"

#include <QCoreApplication>
#include <QTime>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>

#include <thread>

#include "program/client/client_ops.h"
#include "tests/loop_contract.h"
#include "world/sim_desktop.h"

namespace rovanta {

// Plugs a real QtLoop into the typed LoopContract suite, with BlockUntil sleeping the thread so
// that no events run meanwhile. The tests after it compare the loop's clock with QTime and measure
// a pause's processor time between two CpuMillis readings.
struct QtWorld {
  static constexpr bool kExactClock = false;
  static constexpr Millis kUnit = 25;
  QtLoop loop;
  void BlockUntil(Millis t) {
    // Now() is read again after each sleep, so one that ends early by the loop's clock is followed
    // by another.
    for (Millis left = t - loop.Now(); left > 0; left = t - loop.Now())
      std::this_thread::sleep_for(std::chrono::milliseconds(left));
  }
};

INSTANTIATE_TYPED_TEST_SUITE_P(QtLoop, LoopContract, ::testing::Types<QtWorld>);

namespace {

// User plus system time of the whole process, so work on other threads counts too.
double CpuMillis() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

TEST(QtLoop, ClockIsTheLocalTimeOfDayAndNeverGoesBack) {
  QtLoop loop;
  const Millis wall = QTime::currentTime().msecsSinceStartOfDay();
  Millis last = loop.Now();
  EXPECT_NEAR(static_cast<double>(last), static_cast<double>(wall), 50.0);
  for (int i = 0; i < 1000; ++i) {
    const Millis now = loop.Now();
    ASSERT_GE(now, last);
    last = now;
  }
}

TEST(QtLoop, PauseKeepsOtherTimersFiringAndCostsNextToNoCpu) {
  QtLoop loop;
  SimDesktop desktop(loop, [](Millis) {});
  ClientOps ops(desktop, loop);
  int ticks = 0;
  const auto timer = loop.AddTimer(100, [&] { ++ticks; });
  loop.EnableTimer(timer, true);

  const double cpu_before = CpuMillis();
  const Millis start = loop.Now();
  loop.Dispatch([&] { ops.Pause(2); });
  const Millis took = loop.Now() - start;
  const double cpu = CpuMillis() - cpu_before;

  EXPECT_GE(took, 1500);
  EXPECT_LE(took, 2700);
  // A 100 ms timer fits about 20 ticks into two seconds; 12 leaves room for delays.
  EXPECT_GE(ticks, 12);
  // Waiting in a busy loop would cost close to 2000 ms.
  EXPECT_LT(cpu, 50.0) << "a 2-second pause cost " << cpu << " ms of CPU";
}

}  // namespace
}  // namespace rovanta
