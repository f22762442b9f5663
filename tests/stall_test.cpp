// A client that stalls: everything the program says meanwhile reaches the
// client afterwards, in the order said, and the user is told while it waits;
// what waits is bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "program/client/client_ops.h"
#include "program/client/outbox.h"
#include "forwarding_windows.h"
#include "sim/program_world.h"
#include "sim_run.h"

namespace rovanta {
namespace {

using testing::RunScript;
using testing::TraceEvent;

// What the client took from the program and the log took, in order, without
// the times.
std::vector<std::string> Said(const std::vector<std::string>& trace) {
  std::vector<std::string> said;
  for (const std::string& line : trace) {
    const std::string event = TraceEvent(line);
    for (const char* kind : {"chat ", "im-reply ", "im-closed ", "log "}) {
      if (event.rfind(kind, 0) == 0) said.push_back(event);
    }
  }
  return said;
}

// The timed lines sorted by their times, as a script must have them.
std::string InOrder(const std::string& lines) {
  std::vector<std::pair<double, std::string>> timed;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) timed.emplace_back(std::stod(line), line);
  std::stable_sort(timed.begin(), timed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  for (const auto& [time, line] : timed) out += line + "\n";
  return out;
}

struct StallCase {
  const char* what;
  const char* script;  // timed lines; the client stalls at `stall` for 20 s
  const char* stall;
};

const StallCase kStalls[] = {
    {"a colour's confirmation", "4 menu red\n5 menu blue\n", "3.5"},
    {"the advertisement", "4 menu advertise\n", "5.5"},
    {"a command's answer", "4 menu countmessages\n6 menu greetz\n", "3.9"},
    {"an acknowledgement", "4 menu messageidleon\n10 say \"Ann\" \"trigger here hi\"\n", "10.5"},
    {"both replies", "4 menu imansweron\n10 im \"Bob\" \"hey\"\n", "10.5"},
    {"the second reply", "4 menu imansweron\n10 im \"Bob\" \"hey\"\n12.5 menu red\n", "11.5"},
    {"an idle block begun", "4 menu linkidleon\n", "64.5"},
};

TEST(StallTest, WhatIsSaidDuringAStallReachesTheClientAfterItInOrder) {
  for (const StallCase& c : kStalls) {
    SCOPED_TRACE(c.what);
    const std::string plain = std::string(c.script) + "100 end\n";
    const std::string stalled = InOrder(std::string(c.script) + c.stall + " client-hang 20\n") +
                                "100 end\n";
    const std::vector<std::string> want = Said(RunScript(plain));
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(Said(RunScript(stalled)), want);
  }
}

// The user interface as the simulator has it, remembering every status it
// was told.
struct StatusUi : HeadlessUi {
  using HeadlessUi::HeadlessUi;
  void StatusChanged(const std::string& status) override { told.push_back(status); }
  std::vector<std::string> told;
};

struct World : ProgramWorld {
  World() {
    Build({.ui = &ui});
    client.Start({});
  }
  // Runs the loop to `t` milliseconds after the program's start.
  void RunTo(Millis t) { RunUntil(zero + t); }

  Millis zero = loop.Now();
  StatusUi& ui = Keep<StatusUi>(trace);
};

TEST(StallTest, TheMainWindowSaysTheClientIsNotAnsweringWhileLinesWait) {
  World w;
  w.loop.RunNow([&] { w.program().Load(); });
  const std::string title = w.program().Caption(FormId::Form1, "Label12");
  w.RunTo(3000);
  EXPECT_EQ(w.program().Status(), "");
  // A stall with nothing to say tells nothing.
  w.client.Hang(2000);
  w.RunTo(6000);
  EXPECT_TRUE(w.ui.told.empty());

  w.client.Hang(10000);
  w.loop.RunNow([&] { w.program().ChooseMenuItem("red"); });
  const std::string one = "the chat client is not answering: 1 line waits";
  EXPECT_EQ(w.program().Status(), one);
  w.RunTo(15000);
  EXPECT_EQ(w.program().Status(), one);
  w.loop.RunNow([&] { w.program().ChooseMenuItem("blue"); });
  const std::string two = "the chat client is not answering: 2 lines wait";
  EXPECT_EQ(w.program().Status(), two);
  w.RunTo(20000);
  EXPECT_EQ(w.program().Status(), "");
  EXPECT_EQ(w.ui.told, (std::vector<std::string>{one, two, ""}));
  // The title label keeps its own caption all along.
  EXPECT_EQ(w.program().Caption(FormId::Form1, "Label12"), title);
}

// Past the bound the oldest lines give way, but for the one the client is
// being tried with; a close is always kept.
TEST(StallTest, WhatWaitsIsBoundedAndACloseIsAlwaysKept) {
  World w;
  w.loop.RunNow([&] { w.program().Load(); });
  w.RunTo(3000);
  ClientOps client(w.desktop, w.loop);
  Outbox outbox(client, {});
  w.client.Hang(60000);
  constexpr std::size_t kMore = 10;
  w.loop.RunNow([&] {
    for (std::size_t i = 0; i < Outbox::kMaxWaiting + kMore; ++i)
      outbox.ChatLine("line " + std::to_string(i));
    outbox.Close(0);
  });
  EXPECT_EQ(outbox.Dropped(), kMore);
  EXPECT_EQ(outbox.WaitingCount(), Outbox::kMaxWaiting);
  w.RunTo(70000);
  EXPECT_EQ(outbox.WaitingCount(), 0u);
  EXPECT_FALSE(outbox.Waiting());
  const std::string pane = w.client.TopRoomPane();
  std::size_t at = 0;
  for (std::size_t i = 0; i < Outbox::kMaxWaiting + kMore; ++i) {
    if (i >= 1 && i <= kMore) {
      EXPECT_EQ(pane.find("line " + std::to_string(i) + "\r"), std::string::npos) << i;
      continue;
    }
    const std::string line = "Jo Smith:\tline " + std::to_string(i) + "\r\n";
    const std::size_t found = pane.find(line, at);
    ASSERT_NE(found, std::string::npos) << "line " << i << " in order";
    at = found + line.size();
  }
}

TEST(StallTest, ALongLineCountsAgainstTheBoundInBytes) {
  World w;
  w.loop.RunNow([&] { w.program().Load(); });
  w.RunTo(3000);
  ClientOps client(w.desktop, w.loop);
  Outbox outbox(client, {});
  w.client.Hang(60000);
  const std::string half(Outbox::kMaxWaitingBytes / 2, 'x');
  w.loop.RunNow([&] {
    outbox.ChatLine(half);   // waits
    outbox.ChatLine(half);   // fits exactly
    outbox.ChatLine("one");  // one byte too many: the older line gives way
  });
  EXPECT_EQ(outbox.WaitingCount(), 2u);
  EXPECT_EQ(outbox.Dropped(), 1u);
}

// A client that handles a carriage return after the program stopped waiting
// for it, as a client does that was slow to answer (`late`), or one whose
// return never arrived.
class SlowReturn : public ForwardingWindows {
 public:
  SlowReturn(WindowSystem& desktop, bool late) : ForwardingWindows(desktop), late_(late) {}

  std::optional<LResult> TrySendMessage(Hwnd window, std::uint32_t msg, WParam wparam,
                                        LParam lparam, Millis bound) override {
    if (msg == wm::Char && wparam == 13 && returns_missed_ < 1) {
      ++returns_missed_;
      if (late_) inner_.TrySendMessage(window, msg, wparam, lparam, bound);
      return std::nullopt;
    }
    return inner_.TrySendMessage(window, msg, wparam, lparam, bound);
  }

 private:
  bool late_;
  int returns_missed_ = 0;
};

TEST(StallTest, AReturnNotAnsweredSaysTheLineOnceWhetherTheClientTookItOrNot) {
  for (const bool late : {true, false}) {
    SCOPED_TRACE(late ? "taken late" : "never taken");
    World w;
    w.loop.RunNow([&] { w.program().Load(); });
    w.RunTo(3000);
    SlowReturn slow(w.desktop, late);
    ClientOps client(slow, w.loop);
    Outbox outbox(client, {});
    w.loop.RunNow([&] { outbox.ChatLine("only once"); });
    EXPECT_TRUE(outbox.Waiting());
    w.RunTo(6000);
    EXPECT_FALSE(outbox.Waiting());
    const std::string pane = w.client.TopRoomPane();
    const std::string line = "Jo Smith:\tonly once\r\n";
    const std::size_t first = pane.find(line);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(pane.find(line, first + line.size()), std::string::npos) << "said twice";
  }
}

}  // namespace
}  // namespace rovanta
