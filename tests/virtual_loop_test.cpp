// The virtual loop: the order of things due at the same time, timers, waits,
// the nesting bound and the end of the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/virtual_loop.h"

namespace rovanta {
namespace {

TEST(VirtualLoopTest, ThingsDueTogetherRunInTheirOrder) {
  VirtualLoop loop(0);
  std::vector<std::string> ran;
  const auto t2 = loop.AddTimer(1000, [&] { ran.push_back("timer2"); });
  const auto t1 = loop.AddTimer(500, [&] { ran.push_back("timer1"); });
  loop.EnableTimer(t2, true);
  loop.EnableTimer(t1, true);
  loop.ScheduleAt(1000, [&] { ran.push_back("scheduled"); });
  loop.ScheduleAction(1000, [&] {
    ran.push_back("action");
    loop.Post([&] { ran.push_back("posted"); });
  });
  loop.ScheduleAction(1000, [&] { ran.push_back("action2"); });
  loop.Run([&] { return loop.Now() > 1000; });
  const std::vector<std::string> want = {"timer1", "action", "action2", "posted",
                                         "timer2", "timer1", "scheduled"};
  EXPECT_EQ(ran, want);
}

TEST(VirtualLoopTest, TimersKeepTheirScheduleWhenEnabledAgain) {
  VirtualLoop loop(0);
  std::vector<Millis> ticks;
  const auto t = loop.AddTimer(60000, [&] { ticks.push_back(loop.Now()); });
  loop.EnableTimer(t, true);
  loop.ScheduleAction(30000, [&] { loop.EnableTimer(t, true); });
  loop.ScheduleAction(150000, [&] { loop.EnableTimer(t, false); });
  loop.ScheduleAction(170000, [&] { loop.EnableTimer(t, true); });
  loop.Run([&] { return loop.Now() >= 240000; });
  const std::vector<Millis> want = {60000, 120000, 230000};
  EXPECT_EQ(ticks, want);
}

TEST(VirtualLoopTest, ATimerNeverReentersItsOwnHandler) {
  VirtualLoop loop(0);
  int running = 0, deepest = 0, count = 0;
  const auto t = loop.AddTimer(9, [&] {
    ++running;
    ++count;
    deepest = std::max(deepest, running);
    loop.WaitUntil(loop.Now() + 100);
    --running;
  });
  loop.EnableTimer(t, true);
  loop.Run([&] { return loop.Now() >= 1000; });
  EXPECT_EQ(deepest, 1);
  // Ticks due while it ran were skipped: one tick per 100 ms wait, and a bit.
  EXPECT_GE(count, 9);
  EXPECT_LE(count, 11);
}

TEST(VirtualLoopTest, TicksDueWhileBlockedComeAsOne) {
  VirtualLoop loop(0);
  std::vector<Millis> ticks;
  const auto t = loop.AddTimer(1000, [&] { ticks.push_back(loop.Now()); });
  loop.EnableTimer(t, true);
  loop.ScheduleAction(500, [&] { loop.BlockUntil(5500); });
  loop.Run([&] { return loop.Now() > 7000; });
  const std::vector<Millis> want = {5500, 6000, 7000};
  EXPECT_EQ(ticks, want);
}

TEST(VirtualLoopTest, AWaitJumpsToItsDeadlineAndTestsTheClockFirst) {
  VirtualLoop loop(0);
  bool ran = false;
  loop.ScheduleAction(2000, [&] { ran = true; });
  loop.WaitUntil(2000);
  EXPECT_EQ(loop.Now(), 2000);
  EXPECT_FALSE(ran);  // due at the very end: after the wait
  loop.WaitUntil(2000);
  EXPECT_FALSE(ran);
  loop.RunPending();
  EXPECT_TRUE(ran);
}

TEST(VirtualLoopTest, AWaitEndsWhenItsConditionHolds) {
  VirtualLoop loop(0);
  bool flag = false;
  loop.ScheduleAction(300, [&] { flag = true; });
  EXPECT_TRUE(loop.WaitUntil(10000, [&] { return flag; }));
  EXPECT_EQ(loop.Now(), 300);
  EXPECT_FALSE(loop.WaitUntil(loop.Now() + 50, [] { return false; }));
  EXPECT_EQ(loop.Now(), 350);
}

TEST(VirtualLoopTest, NestingIsBoundedAndNothingIsDropped) {
  VirtualLoop loop(0);
  int arrived = 0;
  // Every event waits a second and a new one arrives every millisecond.
  std::function<void()> nested = [&] {
    ++arrived;
    loop.WaitUntil(loop.Now() + 1000);
  };
  for (int i = 0; i < 200; ++i) loop.ScheduleAction(i, nested);
  loop.Run({});
  EXPECT_EQ(arrived, 200);
  EXPECT_LE(loop.DeepestNesting(), kMaxDepth);
}

TEST(VirtualLoopTest, AfterTheEndNoWaitReturns) {
  VirtualLoop loop(0);
  std::vector<std::string> ran;
  loop.ScheduleAction(0, [&] {
    ran.push_back("outer");
    loop.WaitUntil(5000);
    ran.push_back("outer resumed");
  });
  loop.ScheduleAction(100, [&] {
    ran.push_back("end");
    loop.EndProgram();
    throw ProgramEnded{};
  });
  loop.ScheduleAction(200, [&] { ran.push_back("later"); });
  loop.Run({});
  const std::vector<std::string> want = {"outer", "end"};
  EXPECT_EQ(ran, want);
  EXPECT_THROW(loop.WaitUntil(loop.Now() + 1), ProgramEnded);
}

TEST(RoundToEvenSecondTest, HalvesGoToTheEvenSecond) {
  EXPECT_EQ(RoundToEvenSecond(0), 0);
  EXPECT_EQ(RoundToEvenSecond(499), 0);
  EXPECT_EQ(RoundToEvenSecond(500), 0);
  EXPECT_EQ(RoundToEvenSecond(501), 1000);
  EXPECT_EQ(RoundToEvenSecond(1500), 2000);
  EXPECT_EQ(RoundToEvenSecond(2500), 2000);
  EXPECT_EQ(RoundToEvenSecond(-500), 0);
  EXPECT_EQ(RoundToEvenSecond(-1500), -2000);
}

}  // namespace
}  // namespace rovanta
