// A room that floods the program: a hundred messages a second, each from a new
// sender and each one to take, for ten minutes while message idle runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/event_loop.h"
#include "program/client/client_ops.h"
#include "sim_run.h"

namespace rovanta {
namespace {

using testing::Grep;
using testing::RunScript;
using testing::TraceEvent;
using testing::TraceMillis;

constexpr Millis kFirst = 10000;    // the first message
constexpr Millis kEvery = 10;       // then one every 10 ms
constexpr int kMessages = 60000;    // for ten minutes
constexpr Millis kIdleOn = 5000;

std::string FloodScript() {
  std::string script = "4 type Form8 \"1\"\n5 menu messageidleon\n";
  script.reserve(static_cast<std::size_t>(kMessages) * 48);
  for (int i = 0; i < kMessages; ++i) {
    const Millis t = kFirst + i * kEvery;
    script += std::to_string(t / 1000) + "." + std::to_string(1000 + t % 1000).substr(1) +
              " say \"s" + std::to_string(i) + "\" \"trigger here m" + std::to_string(i) + "\"\n";
  }
  script += "620 end\n";
  return script;
}

TEST(FloodTest, EveryMessageIsLoggedAndAcknowledgedOnceInOrderWhileIdleGoesOn) {
  SimulationReport report;
  const std::vector<std::string> trace = RunScript(FloodScript(), &report);
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(TraceEvent(trace.back()), "end");

  const std::vector<std::string> entries = Grep(trace, " log \"chatroom\" ");
  const std::vector<std::string> acks = Grep(trace, " message logged \"");
  ASSERT_EQ(entries.size(), static_cast<std::size_t>(kMessages));
  ASSERT_EQ(acks.size(), static_cast<std::size_t>(kMessages));
  for (int i = 0; i < kMessages; ++i) {
    const std::string name = "s" + std::to_string(i);
    const Millis said = kFirst + i * kEvery;
    const std::string& entry = entries[static_cast<std::size_t>(i)];
    const std::string& ack = acks[static_cast<std::size_t>(i)];
    ASSERT_EQ(TraceEvent(entry),
              "log \"chatroom\" \"" + name + "\" \"trigger here m" + std::to_string(i) + "\"");
    ASSERT_EQ(TraceMillis(entry), said) << entry;
    // At the end of a one-second pause begun at the entry. The program starts
    // at noon, so the start of the trace's clock is a whole second.
    ASSERT_NE(ack.find("· " + name + " message logged \""), std::string::npos) << ack;
    ASSERT_EQ(TraceMillis(ack), RoundToEvenSecond(said) + 1000) << ack;
  }

  // The idle block keeps its minute: the on block, then a tick every minute.
  const std::vector<std::string> banners = Grep(trace, "Rovanta ²·º limit [1]\"");
  const std::vector<std::string> invitations = Grep(trace, "type [trigger here] + a message\"");
  ASSERT_EQ(banners.size(), 11u);
  EXPECT_EQ(invitations.size(), 11u);
  for (std::size_t k = 0; k < banners.size(); ++k) {
    EXPECT_EQ(TraceMillis(banners[k]), kIdleOn + static_cast<Millis>(k) * 60000) << banners[k];
  }

  // Acknowledgements are scheduled, not waited for, so the flood does not
  // pile handlers up inside one another.
  EXPECT_LE(report.deepest_nesting, 3);
  RecordProperty("deepest_nesting", report.deepest_nesting);
  std::printf("deepest nesting in the flood: %d\n", report.deepest_nesting);
}

}  // namespace
}  // namespace rovanta
