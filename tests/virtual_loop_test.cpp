// The loop's rules in virtual time, where every time is exact.
#include "world/virtual_loop.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace rovanta
