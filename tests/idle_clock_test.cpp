// The idle clock through days of idling: the carries at 59 minutes and 24
// hours, as the chat sees them and as the window shows them.
#include <gtest/gtest.h>

#include "program/idle/idle_clock.h"
#include "sim_run.h"

namespace rovanta {
namespace {

using testing::Grep;
using testing::RunScript;

std::string Line(long days, long hours, long minutes) {
  return "[" + std::to_string(days) + "] days [" + std::to_string(hours) + "] hrs [" +
         std::to_string(minutes) + "] mins ";
}

TEST(IdleClockTest, CarriesAsTheTicksGoOn) {
  struct Case {
    long tick;
    std::string posted;  // by that tick's block
    std::string shown;   // on the window after it: days hours minutes
  };
  const Case cases[] = {
      {1, Line(0, 0, 1), "0 0 1"},        {58, Line(0, 0, 58), "0 0 58"},
      {59, Line(0, 0, 59), "0 1 0"},      {60, Line(0, 1, 1), "0 1 1"},
      {118, Line(0, 1, 59), "0 2 0"},     {119, Line(0, 2, 1), "0 2 1"},
      {24 * 59, Line(0, 23, 59), "1 0 0"}, {24 * 59 + 1, Line(1, 0, 1), "1 0 1"},
      {2 * 24 * 59, Line(1, 23, 59), "2 0 0"}, {3 * 24 * 59 + 1, Line(3, 0, 1), "3 0 1"},
  };
  // Regular idle on at 3 s: tick k at 3 + 60k s posts its idle-time line a
  // second later.
  std::string script = "3 menu regularidleon\n";
  for (const Case& c : cases) script += std::to_string(5 + 60 * c.tick) + " show clock\n";
  const auto trace = RunScript(script);
  const auto idle_lines = Grep(trace, " mins ");
  const auto clocks = Grep(trace, " clock ");
  ASSERT_EQ(clocks.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.tick);
    ASSERT_LT(static_cast<std::size_t>(c.tick), idle_lines.size());
    EXPECT_NE(idle_lines[c.tick].find(c.posted), std::string::npos) << idle_lines[c.tick];
    EXPECT_NE(clocks[i].find("clock " + c.shown), std::string::npos) << clocks[i];
  }
  // No line ever shows more than 59 minutes or 23 hours.
  for (const auto& line : idle_lines) {
    EXPECT_EQ(line.find("[60] mins"), std::string::npos);
    EXPECT_EQ(line.find("[24] hrs"), std::string::npos);
  }
}

TEST(IdleClockTest, OverlappingTicksEndWhereSequentialOnesWould) {
  // Two ticks that overlap, in every position relative to the carry.
  for (int start = 55; start <= 60; ++start) {
    SCOPED_TRACE(start);
    IdleClock nested, sequential;
    for (int i = 0; i < start; ++i) {
      for (IdleClock* c : {&nested, &sequential}) {
        c->AdvanceClock();
        c->CarryClock();
      }
    }
    nested.AdvanceClock();  // the outer tick, paused in its block
    nested.AdvanceClock();  // the inner tick runs whole inside it
    EXPECT_LE(nested.Minutes(), 59);
    nested.CarryClock();
    nested.CarryClock();  // the outer tick's carry, after its block
    sequential.AdvanceClock();
    sequential.CarryClock();
    sequential.AdvanceClock();
    sequential.CarryClock();
    EXPECT_EQ(nested.Minutes(), sequential.Minutes());
    EXPECT_EQ(nested.Hours(), sequential.Hours());
    EXPECT_EQ(nested.Days(), sequential.Days());
  }
}

TEST(IdleClockTest, ResetClearsAllThree) {
  IdleClock clock;
  for (int i = 0; i < 24 * 59 + 5; ++i) {
    clock.AdvanceClock();
    clock.CarryClock();
  }
  EXPECT_EQ(clock.IdleTimeLine(), "<font face=tahoma>¯`·._.·´¯`· [1] days [0] hrs [5] mins ");
  clock.ResetClock();
  EXPECT_EQ(clock.IdleTimeLine(), "<font face=tahoma>¯`·._.·´¯`· [0] days [0] hrs [0] mins ");
}

TEST(IdleClockTest, OnRightAfterOffShowsZero) {
  const auto trace = RunScript("3 menu regularidleon\n70 menu regularidleoff\n75 menu regularidleon\n80 end\n");
  const auto idle = Grep(trace, " mins ");
  ASSERT_EQ(idle.size(), 4u);
  EXPECT_NE(idle[1].find(Line(0, 0, 1)), std::string::npos);
  EXPECT_NE(idle[2].find(Line(0, 0, 1)), std::string::npos);  // the off block
  EXPECT_NE(idle[3].find(Line(0, 0, 0)), std::string::npos);
}

}  // namespace
}  // namespace rovanta
