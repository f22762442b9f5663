// The Qt event loop against the port's rules, in real time.
#include "platform/qt/qt_loop.h"

#include <QCoreApplication>
#include <QTime>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>

#include "client/client_ops.h"
#include "platform/sim_desktop.h"

namespace rovanta {
namespace {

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
  EXPECT_GE(ticks, 12);
  EXPECT_LT(cpu, 50.0) << "a 2-second pause cost " << cpu << " ms of CPU";
}

TEST(QtLoop, EnablingAnEnabledTimerKeepsItsSchedule) {
  QtLoop loop;
  std::vector<Millis> ticks;
  const auto timer = loop.AddTimer(400, [&] { ticks.push_back(loop.Now()); });
  const Millis enabled_at = loop.Now();
  loop.EnableTimer(timer, true);
  // Restarting at +200 would move the ticks to +600 and +1000.
  loop.ScheduleAt(enabled_at + 200, [&] { loop.EnableTimer(timer, true); });
  loop.Dispatch([&] { loop.WaitUntil(enabled_at + 1000); });
  ASSERT_EQ(ticks.size(), 2u);
  EXPECT_GE(ticks[0], enabled_at + 400);
  EXPECT_LT(ticks[0], enabled_at + 600);
  EXPECT_GE(ticks[1], enabled_at + 800);
}

TEST(QtLoop, TimerSkipsTicksWhileItsHandlerWaits) {
  QtLoop loop;
  int running = 0, most = 0, ticks = 0;
  Millis first = 0, second = 0;
  EventLoop::TimerId timer = -1;
  timer = loop.AddTimer(20, [&] {
    ++ticks;
    (ticks == 1 ? first : second) = loop.Now();
    most = std::max(most, ++running);
    if (ticks == 1) loop.WaitUntil(loop.Now() + 200);
    else loop.EnableTimer(timer, false);
    --running;
  });
  const Millis base = loop.Now();
  loop.EnableTimer(timer, true);
  loop.Dispatch([&] { loop.WaitUntil(base + 400); });
  EXPECT_EQ(most, 1);
  EXPECT_EQ(ticks, 2);
  // The second tick keeps to the schedule of the first: base + k * 20.
  EXPECT_GE(second, first + 200);
  EXPECT_LT(second - (first + 200), 150);
}

TEST(QtLoop, WaitPastItsDeadlineRunsNothing) {
  QtLoop loop;
  int ran = 0;
  loop.Post([&] { ++ran; });
  bool held = true;
  loop.Dispatch([&] { held = loop.WaitUntil(loop.Now() - 1, [] { return false; }); });
  EXPECT_FALSE(held);
  EXPECT_EQ(ran, 0);
  loop.Dispatch([&] { loop.WaitUntil(loop.Now() + 50); });
  EXPECT_EQ(ran, 1);
}

TEST(QtLoop, WaitEndsWhenItsConditionHolds) {
  QtLoop loop;
  bool flag = false;
  const Millis start = loop.Now();
  loop.ScheduleAt(start + 100, [&] { flag = true; });
  bool held = false;
  loop.Dispatch([&] { held = loop.WaitUntil(start + 5000, [&] { return flag; }); });
  EXPECT_TRUE(held);
  EXPECT_GE(loop.Now() - start, 100);
  EXPECT_LT(loop.Now() - start, 1000);
}

TEST(QtLoop, EndingTheProgramUnwindsEveryWait) {
  QtLoop loop;
  bool resumed = false, later_ran = false, ended_handler = false;
  loop.SetEndedHandler([&] { ended_handler = true; });
  const Millis start = loop.Now();
  loop.ScheduleAt(start + 50, [&] {
    loop.Post([&] { later_ran = true; });
    loop.EndProgram();
  });
  loop.Dispatch([&] {
    loop.Dispatch([&] {  // a handler inside a handler, both waiting
      loop.WaitUntil(start + 5000);
      resumed = true;
    });
    loop.WaitUntil(start + 5000);
    resumed = true;
  });
  EXPECT_FALSE(resumed);
  EXPECT_TRUE(ended_handler);
  EXPECT_LT(loop.Now() - start, 1000);
  EXPECT_THROW(loop.WaitUntil(loop.Now() + 10), ProgramEnded);
  QCoreApplication::processEvents();
  EXPECT_FALSE(later_ran);
}

TEST(QtLoop, NestingStopsAtTheBound) {
  QtLoop loop;
  int budget = kMaxDepth + 4;
  std::function<void()> nest = [&] {
    if (budget-- <= 0) return;
    loop.Post(nest);
    loop.WaitUntil(loop.Now() + 30);
  };
  const Millis start = loop.Now();
  loop.Post(nest);
  loop.Dispatch([&] { loop.WaitUntil(start + 200, [&] { return budget <= 0 && loop.Depth() == 1; }); });
  EXPECT_EQ(loop.DeepestNesting(), kMaxDepth);
}

}  // namespace
}  // namespace rovanta
