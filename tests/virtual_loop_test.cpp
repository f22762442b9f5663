// The loop's rules in virtual time, where every time is exact.
#include "world/virtual_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/loop_contract.h"

namespace rovanta {

struct VirtualWorld {
  static constexpr bool kExactClock = true;
  static constexpr Millis kUnit = 100;
  VirtualLoop loop{0};
  void BlockUntil(Millis t) { loop.BlockUntil(t); }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Virtual, LoopContract, ::testing::Types<VirtualWorld>);

namespace {

TEST(VirtualLoopTest, ATopLevelRunStopsWhenNothingIsLeft) {
  VirtualLoop loop(0);
  int ran = 0;
  const auto t = loop.AddTimer(1000, [&] { ++ran; });
  loop.EnableTimer(t, true);
  loop.HoldTimer(t);  // held without a deadline: nothing more is due
  loop.ScheduleAction(5000, [&] { ++ran; });
  loop.Run({});
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(loop.Now(), 5000);
}

// What falls due as a pause ends runs after it: a resumption scheduled for
// that time comes before the action, the post and the tick due with it, and a
// handler back from a wait at its deadline runs none of them in its own
// RunPending (a post made meanwhile it does run), but the next wait does.
TEST(VirtualLoopTest, WhatIsDueAsAPauseEndsRunsAfterIt) {
  VirtualLoop loop(0);
  std::vector<std::string> ran;
  const auto t = loop.AddTimer(1000, [&] { ran.push_back("tick"); });
  loop.EnableTimer(t, true);
  loop.ScheduleAt(1000, [&] {
    ran.push_back("scheduled");
    loop.EnableTimer(t, false);
  });
  loop.ScheduleAction(1000, [&] { ran.push_back("action"); });
  loop.ScheduleResume(1000, [&] { ran.push_back("resumed"); });
  loop.RunNow([&] {
    loop.WaitUntil(1000);
    ran.push_back("pause over");
    loop.Post([&] { ran.push_back("posted"); });
    loop.RunPending();
    ran.push_back("pending run");
    loop.WaitUntil(1001);
  });
  EXPECT_EQ(ran, (std::vector<std::string>{"pause over", "posted", "pending run", "resumed",
                                           "action", "tick", "scheduled"}));
}

}  // namespace
}  // namespace rovanta
