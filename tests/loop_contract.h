// The event loop's rules, one suite for every backend: virtual time, Qt and
// Win32 (under Wine). A backend's test file instantiates it with a world:
//
//   struct World {
//     static constexpr bool kExactClock;  // virtual time: times are exact
//     static constexpr Millis kUnit;      // a step of the tests, in ms
//     ConcreteLoop loop;
//     void BlockUntil(Millis t);          // the thread is busy until t
//   };
//
// In real time a test asserts orders and counts, and times only as far as a
// loaded machine keeps them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/event_loop.h"

namespace rovanta {

template <class World>
class LoopContract : public ::testing::Test {
 protected:
  static constexpr Millis u = World::kUnit;
  static constexpr bool exact = World::kExactClock;

  EventLoop& loop() { return world_.loop; }
  // Runs the loop from a handler of its own until `deadline`.
  void RunUntil(Millis deadline) {
    loop().Dispatch([&] { loop().WaitUntil(deadline); });
  }
  void BlockUntil(Millis t) { world_.BlockUntil(t); }
  // A time measured in real time may be late, never early.
  void ExpectAbout(Millis got, Millis want) {
    EXPECT_GE(got, want);
    if (exact) EXPECT_EQ(got, want);
    else EXPECT_LT(got, want + 4 * u) << "late by " << got - want << " ms";
  }

  World world_;
};

TYPED_TEST_SUITE_P(LoopContract);

TYPED_TEST_P(LoopContract, ThingsDueTogetherRunInTheirOrder) {
  EventLoop& loop = this->loop();
  const Millis u = this->u;
  std::vector<std::string> ran;
  const auto t2 = loop.AddTimer(4 * u, [&] { ran.push_back("timer2"); });
  const auto t1 = loop.AddTimer(2 * u, [&] { ran.push_back("timer1"); });
  const Millis start = loop.Now();
  loop.EnableTimer(t2, true);
  loop.EnableTimer(t1, true);
  // Enabled within the same millisecond or not, both fall due at `due`
  // when the clock is exact; in real time the first tick is taken apart.
  const Millis due = start + 4 * u;
  loop.ScheduleAt(due, [&] {
    ran.push_back("scheduled");
    // What comes after is not this case's: a loop held up past the next
    // ticks (a busy machine, in real time) would otherwise add them.
    loop.EnableTimer(t1, false);
    loop.EnableTimer(t2, false);
  });
  loop.ScheduleAction(due, [&] {
    ran.push_back("action");
    loop.Post([&] { ran.push_back("posted"); });
  });
  loop.ScheduleAction(due, [&] { ran.push_back("action2"); });
  if (this->exact) {
    this->RunUntil(due + u);
    const std::vector<std::string> want = {"timer1", "action", "action2", "posted",
                                           "timer2", "timer1", "scheduled"};
    EXPECT_EQ(ran, want);
  } else {
    // The clock does not stop for the enabling, so let it all fall due
    // before the loop looks: timer1's two ticks then come as one.
    this->BlockUntil(due + 1);
    // Counted from when the block ends: a wait whose end has passed runs
    // nothing, and a loaded machine can keep the thread past due + u.
    this->RunUntil(loop.Now() + u);
    const std::vector<std::string> want = {"action", "action2", "posted",
                                           "timer2", "timer1", "scheduled"};
    EXPECT_EQ(ran, want);
  }
}

TYPED_TEST_P(LoopContract, TicksDueWhileBlockedComeAsOne) {
  EventLoop& loop = this->loop();
  const Millis u = this->u;
  std::vector<Millis> ticks;
  const auto t = loop.AddTimer(4 * u, [&] { ticks.push_back(loop.Now()); });
  const Millis start = loop.Now();
  loop.EnableTimer(t, true);
  loop.ScheduleAt(start + u, [&] { this->BlockUntil(start + 19 * u); });
  this->RunUntil(start + 22 * u);
  ASSERT_EQ(ticks.size(), 2u);
  this->ExpectAbout(ticks[0], start + 19 * u);
  this->ExpectAbout(ticks[1], start + 20 * u);
}

TYPED_TEST_P(LoopContract, TimersKeepTheirScheduleWhenEnabledAgain) {
  EventLoop& loop = this->loop();
  const Millis u = this->u;
  std::vector<Millis> ticks;
  const auto t = loop.AddTimer(10 * u, [&] { ticks.push_back(loop.Now()); });
  const Millis start = loop.Now();
  loop.EnableTimer(t, true);
  loop.ScheduleAt(start + 5 * u, [&] { loop.EnableTimer(t, true); });     // keeps it
  loop.ScheduleAt(start + 25 * u, [&] { loop.EnableTimer(t, false); });
  loop.ScheduleAt(start + 27 * u, [&] { loop.EnableTimer(t, true); });    // anew from here
  this->RunUntil(start + 39 * u);
  ASSERT_EQ(ticks.size(), 3u);
  this->ExpectAbout(ticks[0], start + 10 * u);
  this->ExpectAbout(ticks[1], start + 20 * u);
  this->ExpectAbout(ticks[2], start + 37 * u);
}

TYPED_TEST_P(LoopContract, ATimerNeverReentersItsOwnHandlerAndRunsAtTheTieOfItsEnd) {
  EventLoop& loop = this->loop();
  const Millis u = this->u;
  int running = 0, deepest = 0;
  std::vector<Millis> ticks;
  EventLoop::TimerId t = -1;
  const Millis start = loop.Now();
  t = loop.AddTimer(2 * u, [&] {
    ticks.push_back(loop.Now());
    deepest = std::max(deepest, ++running);
    // The first tick waits until a tick of its own schedule: the ticks due
    // meanwhile are skipped, the one due as it returns is not.
    if (ticks.size() == 1) loop.WaitUntil(start + 8 * u);
    if (ticks.size() == 2) loop.EnableTimer(t, false);
    --running;
  });
  loop.EnableTimer(t, true);
  this->RunUntil(start + 14 * u);
  EXPECT_EQ(deepest, 1);
  ASSERT_EQ(ticks.size(), 2u);
  this->ExpectAbout(ticks[0], start + 2 * u);
  // In real time the wait ends in that millisecond or later; then the tick
  // is the next one of the schedule.
  if (this->exact) EXPECT_EQ(ticks[1], start + 8 * u);
  else this->ExpectAbout(ticks[1], start + 8 * u);
}

TYPED_TEST_P(LoopContract, AWaitTestsTheClockFirst) {
  EventLoop& loop = this->loop();
  int ran = 0;
  bool held = true;
  loop.Dispatch([&] {
    loop.Post([&] { ++ran; });
    held = loop.WaitUntil(loop.Now() - 1, [] { return false; });
    EXPECT_EQ(ran, 0);  // past its deadline: nothing ran
    loop.RunPending();
    EXPECT_EQ(ran, 1);
  });
  EXPECT_FALSE(held);
}

TYPED_TEST_P(LoopContract, AWaitEndsWhenItsConditionHolds) {
  EventLoop& loop = this->loop();
  const Millis u = this->u;
  bool flag = false, held = false;
  const Millis start = loop.Now();
  loop.ScheduleAt(start + 3 * u, [&] { flag = true; });
  loop.Dispatch([&] { held = loop.WaitUntil(start + 100 * u, [&] { return flag; }); });
  EXPECT_TRUE(held);
  this->ExpectAbout(loop.Now(), start + 3 * u);
  bool never = true;
  loop.Dispatch([&] { never = loop.WaitUntil(loop.Now() + u, [] { return false; }); });
  EXPECT_FALSE(never);
}

TYPED_TEST_P(LoopContract, NestingIsBoundedAndNothingIsDropped) {
  EventLoop& loop = this->loop();
  const Millis u = this->u;
  int arrived = 0;
  const int count = kMaxDepth + 16;
  // Each event waits, and the next is already there.
  std::function<void()> nest = [&] {
    ++arrived;
    loop.WaitUntil(loop.Now() + u);
  };
  const Millis start = loop.Now();
  for (int i = 0; i < count; ++i) loop.Post(nest);
  loop.Dispatch([&] { loop.WaitUntil(start + 200 * u, [&] { return arrived == count; }); });
  EXPECT_EQ(arrived, count);
  EXPECT_EQ(loop.DeepestNesting(), kMaxDepth);
}

TYPED_TEST_P(LoopContract, TheFarewellRunsAtOnceWhateverTheDepth) {
  EventLoop& loop = this->loop();
  const Millis u = this->u;
  // Every event waits long; they fill the nesting to its bound.
  std::function<void()> nest = [&] { loop.WaitUntil(loop.Now() + 1000 * u); };
  const Millis start = loop.Now();
  for (int i = 0; i < kMaxDepth + 16; ++i) loop.ScheduleAction(start, nest);
  Millis farewell = 0, ended = 0;
  int depth = 0;
  loop.ScheduleAction(start + 2 * u, [&] {
    farewell = loop.Now();
    depth = loop.Depth();
    loop.WaitUntil(loop.Now() + u);  // its own pause runs nothing else
    ended = loop.Now();
    loop.EndProgram();
  }, Urgency::EndsProgram);
  loop.Dispatch([&] { loop.WaitUntil(start + 1000 * u); });
  EXPECT_TRUE(loop.Ended());
  this->ExpectAbout(farewell, start + 2 * u);
  this->ExpectAbout(ended, start + 3 * u);
  EXPECT_EQ(depth, kMaxDepth + 1);
}

TYPED_TEST_P(LoopContract, AtTheBoundOnlyTheFarewellIsDispatchedAtOnce) {
  EventLoop& loop = this->loop();
  bool normal = false, farewell = false;
  int farewell_depth = 0;
  std::function<void()> down = [&] {
    if (loop.Depth() < kMaxDepth) {
      loop.Dispatch(down);  // a toolkit's event inside a handler, and so on
      return;
    }
    loop.Dispatch([&] { normal = true; });
    EXPECT_FALSE(normal) << "ran beyond the bound";
    loop.Dispatch([&] {
      farewell = true;
      farewell_depth = loop.Depth();
    }, Urgency::EndsProgram);
    EXPECT_TRUE(farewell);
  };
  loop.Dispatch(down);
  EXPECT_EQ(farewell_depth, kMaxDepth + 1);
  EXPECT_FALSE(normal);
  loop.Dispatch([&] { loop.RunPending(); });  // the held one runs once shallower
  EXPECT_TRUE(normal);
}

TYPED_TEST_P(LoopContract, AfterTheEndNoWaitReturnsAndNothingRuns) {
  EventLoop& loop = this->loop();
  const Millis u = this->u;
  std::vector<std::string> ran;
  const Millis start = loop.Now();
  loop.ScheduleAt(start + u, [&] {
    ran.push_back("end");
    loop.Post([&] { ran.push_back("posted"); });
    loop.EndProgram();
  });
  loop.ScheduleAt(start + 2 * u, [&] { ran.push_back("later"); });
  loop.Dispatch([&] {
    ran.push_back("outer");
    loop.Dispatch([&] {  // a handler inside a handler, both waiting
      loop.WaitUntil(start + 50 * u);
      ran.push_back("inner resumed");
    });
    loop.WaitUntil(start + 50 * u);
    ran.push_back("outer resumed");
  });
  const std::vector<std::string> want = {"outer", "end"};
  EXPECT_EQ(ran, want);
  EXPECT_LT(loop.Now(), start + 20 * u);
  EXPECT_THROW(loop.WaitUntil(loop.Now() + 1), ProgramEnded);
  EXPECT_THROW(loop.RunPending(), ProgramEnded);
  loop.Dispatch([&] { ran.push_back("dispatched"); });
  EXPECT_EQ(ran, want);
}

TYPED_TEST_P(LoopContract, AHeldTimerSkipsItsTicksUntilReleased) {
  EventLoop& loop = this->loop();
  const Millis u = this->u;
  std::vector<Millis> ticks;
  bool held_after_backup = true;
  EventLoop::TimerId t = -1;
  t = loop.AddTimer(2 * u, [&] {
    ticks.push_back(loop.Now());
    if (ticks.size() < 2) return;
    held_after_backup = loop.TimerHeld(t);
    loop.EnableTimer(t, false);
  });
  const Millis start = loop.Now();
  loop.EnableTimer(t, true);
  loop.HoldTimer(t);
  EXPECT_TRUE(loop.TimerEnabled(t));
  // Released at 7u: the tick at 8u is the next not passed.
  loop.ScheduleAt(start + 7 * u, [&] { loop.ReleaseTimer(t); });
  loop.ScheduleAt(start + 9 * u, [&] { loop.HoldTimer(t, start + 15 * u); });
  this->RunUntil(start + 24 * u);
  // Held again at 9u with a back-up at 15u: the tick at 16u runs, and the
  // timer is released by it.
  std::string seen;
  for (Millis tick : ticks) seen += " " + std::to_string(tick - start);
  ASSERT_EQ(ticks.size(), 2u) << "ticks at" << seen;
  this->ExpectAbout(ticks[0], start + 8 * u);
  this->ExpectAbout(ticks[1], start + 16 * u);
  EXPECT_FALSE(held_after_backup);
}

TYPED_TEST_P(LoopContract, ABadTimerIdThrows) {
  EventLoop& loop = this->loop();
  loop.AddTimer(10, [] {});
  EXPECT_THROW(loop.EnableTimer(1, true), std::out_of_range);
  EXPECT_THROW(loop.TimerEnabled(-1), std::out_of_range);
  EXPECT_THROW(loop.HoldTimer(7), std::out_of_range);
}

REGISTER_TYPED_TEST_SUITE_P(LoopContract, ThingsDueTogetherRunInTheirOrder,
                            TicksDueWhileBlockedComeAsOne,
                            TimersKeepTheirScheduleWhenEnabledAgain,
                            ATimerNeverReentersItsOwnHandlerAndRunsAtTheTieOfItsEnd,
                            AWaitTestsTheClockFirst, AWaitEndsWhenItsConditionHolds,
                            NestingIsBoundedAndNothingIsDropped,
                            TheFarewellRunsAtOnceWhateverTheDepth,
                            AtTheBoundOnlyTheFarewellIsDispatchedAtOnce,
                            AfterTheEndNoWaitReturnsAndNothingRuns,
                            AHeldTimerSkipsItsTicksUntilReleased, ABadTimerIdThrows);

}  // namespace rovanta
