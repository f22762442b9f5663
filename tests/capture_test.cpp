// Message capture: the sender test against logs of both sources and against a
// log at its bounds, lines that are hostile or merely odd, names that hold
// markup, and acknowledgements that a farewell overtakes, through the whole
// program.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "program/client/announcements.h"
#include "program/messages/capture.h"
#include "program/messages/limit.h"
#include "ports/chat_scan.h"
#include "sim_run.h"
#include "sim/program_world.h"

namespace rovanta {
namespace {

using testing::Grep;
using testing::RunScript;
using testing::TraceEvent;
using testing::TraceMillis;

MessageLog LogOf(std::initializer_list<const char*> names) {
  MessageLog log;
  for (const char* name : names) {
    log.Add(name, "msg", std::string(name) == "\r\n" ? kImAnswerSource : kChatroomSource);
  }
  return log;
}

TEST(SenderTest, TheOlderPartOfTheLogRefuses) {
  struct Case {
    std::initializer_list<const char*> log;
    const char* limit;
    const char* sender;
    bool refused;
  };
  const Case cases[] = {
      {{}, "1", "Ann", false},
      {{"Ann"}, "1", "Ann", true},
      {{"Ann"}, "1", "Bob", false},
      {{"Ann", "Bob", "Cy"}, "3", "Ann", true},
      {{"Ann", "Bob", "Cy"}, "3", "Bob", false},
      {{"Ann", "Bob", "Cy"}, "3", "Dee", false},
      {{"Ann", "Ann"}, "3", "Ann", false},
      {{"Ann", "Bob", "Cy", "Dee"}, "2.5", "Ann", true},
      {{"Ann", "Bob", "Cy", "Dee"}, "2.5", "Bob", true},
      {{"Ann", "Bob", "Cy", "Dee"}, "2.5", "Cy", false},
      {{"Ann"}, "1", "ann", false},
      {{"Ann", "Bob"}, "0", "Bob", true},
      {{"Ann", "Bob"}, "-5", "Bob", true},
      {{"Ann", "Bob"}, "message limit (#)", "Bob", true},
      {{"Ann", "Bob"}, "3 msgs", "Bob", true},
      {{"Ann", "Bob"}, "99999999999999999999", "Ann", false},
      // The answering machine's entries take positions and are compared too.
      {{"\r\n", "Ann"}, "2", "\r\n", true},
      {{"\r\n", "Ann"}, "2", "Ann", false},
      // Past the last entry a position reads as the empty text.
      {{"Ann"}, "0", "", true},
      {{"Ann"}, "1", "", false},
      {{"Ann"}, "-3", "", true},
  };
  for (const Case& c : cases) {
    const MessageLog log = LogOf(c.log);
    SCOPED_TRACE(::testing::Message() << "limit " << c.limit << ", sender '" << c.sender
                                      << "', log of " << log.Count());
    EXPECT_EQ(Capture::Refused(log, c.sender, ReadMessageLimit(c.limit)), c.refused);
  }
}

TEST(SenderTest, AFullLogTakesNoMore) {
  MessageLog log;
  for (std::size_t i = 0; i < MessageLog::kCapacity; ++i) {
    ASSERT_TRUE(log.Add("p" + std::to_string(i), "m", kChatroomSource));
  }
  EXPECT_TRUE(log.Full());
  EXPECT_FALSE(log.Add("late", "m", kChatroomSource));
  EXPECT_TRUE(Capture::Refused(log, "newcomer", 1e9));
  log.Clear();
  EXPECT_FALSE(Capture::Refused(log, "p0", 1));
}

// Where a name first stands, through growth of the index, after a reserve,
// with names that differ only late or in length, and after clearing; each
// name asked for as soon as it is added, and before.
TEST(SenderTest, FirstPositionsHoldAsTheLogGrows) {
  for (const std::size_t reserve : {std::size_t{0}, std::size_t{5}, std::size_t{5000}}) {
    MessageLog log;
    log.Reserve(reserve);
    // 3 000 names, each standing three times; some differ only in length.
    const auto name = [](std::size_t i) {
      return "member " + std::string(i % 3000 % 7, 'x') + std::to_string(i % 3000 / 7);
    };
    for (std::size_t i = 0; i < 9000; ++i) {
      ASSERT_TRUE(log.Add(name(i), "m", kChatroomSource));
      // Just added (first or again), and one not added yet.
      ASSERT_EQ(log.FirstPositionOf(name(i)), i % 3000) << name(i);
      if (i + 1 < 3000) {
        ASSERT_EQ(log.FirstPositionOf(name(i + 1)), log.Count()) << name(i + 1);
      }
    }
    for (std::size_t i = 0; i < 9000; ++i) ASSERT_EQ(log.FirstPositionOf(name(i)), i % 3000) << name(i);
    EXPECT_EQ(log.FirstPositionOf("member"), log.Count());
    EXPECT_EQ(log.FirstPositionOf(""), log.Count());
    log.Clear();
    EXPECT_EQ(log.FirstPositionOf(name(1)), 0u);
    ASSERT_TRUE(log.Add(name(1), "m", kChatroomSource));
    ASSERT_TRUE(log.Add("", "m", kChatroomSource));
    ASSERT_TRUE(log.Add(name(1), "m", kChatroomSource));
    EXPECT_EQ(log.FirstPositionOf(name(1)), 0u);
    EXPECT_EQ(log.FirstPositionOf(""), 1u);
    EXPECT_EQ(log.FirstPositionOf(name(2)), 3u);
  }
}

TEST(SenderTest, TheLogBoundsItsTextAsWellAsItsEntries) {
  const std::string megabyte(1 << 20, 'x');
  MessageLog log;
  std::size_t taken = 0;
  // (A log without the budget would take them all: stop well past it.)
  while (taken < 100 && log.Add("s" + std::to_string(taken), megabyte, kChatroomSource)) ++taken;
  // As many whole entries as the budget holds, and not one byte more.
  const std::size_t entry = MessageLog::EntryBytes("s10", megabyte, kChatroomSource);
  EXPECT_EQ(taken, MessageLog::kTextBudget / entry);
  EXPECT_LE(log.TextBytes(), MessageLog::kTextBudget);
  EXPECT_EQ(log.Count(), taken);
  EXPECT_FALSE(log.Full());
  // What still fits is taken, to the last byte; a byte more is not.
  const std::size_t room = MessageLog::kTextBudget - log.TextBytes();
  const std::string source = kImAnswerSource;
  EXPECT_FALSE(log.Takes("\r\n", std::string(room - 2 - source.size() + 1, 'y'), source));
  EXPECT_TRUE(log.Add("\r\n", std::string(room - 2 - source.size(), 'y'), source));
  EXPECT_EQ(log.TextBytes(), MessageLog::kTextBudget);
  EXPECT_FALSE(log.Add("", "z", ""));
  log.Clear();
  EXPECT_EQ(log.TextBytes(), 0u);
  EXPECT_TRUE(log.Add("again", megabyte, kChatroomSource));
}

// The whole program with a chat scan that hands it lines directly, and a log
// window that shows nothing: for logs too large to pass through a pane and a
// trace.
struct DirectScan : ChatScan {
  void StartScan() override { scanning = true; }
  void StopScan() override { scanning = false; }
  bool Scanning() const override { return scanning; }
  void SetChatLineHandler(ChatLineHandler h) override { handler = std::move(h); }
  bool scanning = false;
  ChatLineHandler handler;
};

struct UnseenLog : HeadlessUi {
  using HeadlessUi::HeadlessUi;
  void LogEntryAdded(const std::string&, const std::string&, const std::string&) override {}
};

struct Room : ClientObserver {
  std::vector<std::string> chat, replies, closed;
  void Chat(const std::string& t) override { chat.push_back(t); }
  void ImReply(const std::string& w, const std::string&) override { replies.push_back(w); }
  void ImClosed(const std::string& w) override { closed.push_back(w); }
};

struct DirectWorld : ProgramWorld {
  DirectWorld() {
    Build({.scan = &scan, .ui = &unseen});
    client.SetObserver(&room);
    client.Start({});
    Load();
    RunFor(3000);
  }
  void Line(const std::string& name, const std::string& text) {
    Do([&] { scan.handler(name, text); });
  }

  Room room;
  DirectScan& scan = Keep<DirectScan>();
  UnseenLog& unseen = Keep<UnseenLog>(trace);
};

TEST(CaptureTest, APassingLogRefusesTheMessageAndOnlyLogsNoIm) {
  // Sixty-four members leave a message of a megabyte each, and the log's text
  // would pass its budget with the last one: that one is neither logged nor
  // acknowledged, and a later IM is answered and closed but not logged.
  const std::string megabyte(1 << 20, 'm');
  DirectWorld w;
  w.Do([&] { w.program().TypeText(FormId::Form8, "1"); });
  w.Do([&] { w.program().ChooseMenuItem("messageidleon"); });
  w.RunFor(3000);
  constexpr int kMembers = 64;
  for (int i = 0; i < kMembers; ++i) {
    w.Line("p" + std::to_string(100 + i), "trigger here " + megabyte);
    w.RunFor(10);
  }
  w.RunFor(2000);
  const MessageLog& log = w.program().Log();
  EXPECT_EQ(log.Count(), kMembers - 1u);
  EXPECT_LE(log.TextBytes(), MessageLog::kTextBudget);
  const auto acks = [&](const std::string& name) {
    return std::count(w.room.chat.begin(), w.room.chat.end(),
                      std::string(kBlackTag) + Capture::Acknowledgement(name));
  };
  EXPECT_EQ(acks("p162"), 1);
  EXPECT_EQ(acks("p163"), 0);

  w.Do([&] { w.program().ChooseMenuItem("imansweron"); });
  w.client.Im("Bob", megabyte);
  w.RunFor(4000);
  EXPECT_EQ(log.Count(), kMembers - 1u);
  EXPECT_EQ(w.room.replies, (std::vector<std::string>{"Bob", "Bob"}));
  EXPECT_EQ(w.room.closed, std::vector<std::string>{"Bob"});

  // A short message still fits, and is acknowledged.
  w.Line("Cy", "trigger here hi");
  w.RunFor(2000);
  ASSERT_EQ(log.Count(), static_cast<std::size_t>(kMembers));
  EXPECT_EQ(log.Name(kMembers - 1), "Cy");
  EXPECT_EQ(acks("Cy"), 1);
}

// Runs message idle with a limit of -1 (nothing refused but an empty name)
// and the given trigger, sends one line from NAME, and gives the log lines.
std::vector<std::string> Leave(const std::string& trigger, const std::string& name,
                               const std::string& text) {
  const std::string script = "3 type Form8 \"-1\"\n3 type Form5 \"" + trigger +
                             "\"\n4 menu messageidleon\n10 say \"" + name + "\" \"" + text +
                             "\"\n12 show log\n13 end\n";
  // The program's own lines may match a wide trigger too: count NAME's alone.
  return Grep(Grep(RunScript(script), " entry "), "\"chatroom\" \"" + name + "\"");
}

TEST(CaptureTest, HostileAndOddLines) {
  const std::string megabyte(1 << 20, 'x');
  struct Case {
    std::string trigger, name, text;
    bool taken;
  };
  const Case cases[] = {
      {"msg", "Ann", "msg " + megabyte, true},
      {"msg", "Ann", megabyte, false},
      {"*", "Ann", "anything at all", true},
      {std::string(50, '*') + "zz", "Ann", std::string(20000, 'a') + " x", false},
      {"msg", "Ann", "msg \\x01\\x7f\\x1b[31m", true},
      {"msg", "Ann", "msg ünïcode ☃", true},
      {"[", "Ann", "[ open", true},
      {"a[", "Ann", "a[ open", true},
      {"[!", "Ann", "x no", false},
      {"[z-a]", "Ann", "m x", false},
      {"\\\\", "Ann", "\\\\ back", true},
      {"msg", "Ann", "msg\\tno blank", false},
      {"msg", "Ann", "msg\\r\\nBob:\\tmsg hi", true},
      // Letters match whatever their case, the trigger's and the line's.
      {"MSG", "Ann", "Msg hi", true},
      {"msg", "Ann", "MSG hi", true},
      {"Émile", "Ann", "éMILE hi", true},
      {"émile", "Ann", "ÉMILE hi", true},
      {"ab?d", "Ann", "AbÉD hi", true},
      {"m#g", "Ann", "M5G hi", true},
      {"msg", "Ann", "ms", false},
      {"msg", "Ann", "msgx hi", false},
      {"msg", "Ann", "nsg hi", false},
      {"[m]sg", "Ann", "Msg hi", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trigger.substr(0, 40) + " / " + c.text.substr(0, 40));
    const auto entries = Leave(c.trigger, c.name, c.text);
    EXPECT_EQ(entries.size(), c.taken ? 1u : 0u);
  }
}

TEST(CaptureTest, MarkupInANameIsWrittenAsTextInTheAcknowledgement) {
  struct Case {
    std::string name, shown;
  };
  const Case cases[] = {
      {"<a href=http://x.example/>free</a>", "&lt;a href=http://x.example/&gt;free&lt;/a&gt;"},
      {"Tom & Jerry", "tom &amp; jerry"},
      {"&LT;b&GT;", "&amp;lt;b&amp;gt;"},
      {"<<>>&&", "&lt;&lt;&gt;&gt;&amp;&amp;"},
      {"<font color=#ff0000>Red", "&lt;font color=#ff0000&gt;red"},
      {"plain", "plain"},
  };
  std::string script = "3 type Form8 \"-1\"\n4 menu messageidleon\n";
  int at = 10;
  for (const Case& c : cases) {
    script += std::to_string(at++) + " say " + Quote(c.name) + " \"trigger here hi\"\n";
  }
  script += std::to_string(at + 2) + " end\n";
  const std::vector<std::string> trace = RunScript(script);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Logged as the sender gave it, acknowledged with its markup as text.
    EXPECT_EQ(Grep(trace, " log \"chatroom\" " + Quote(c.name) + " ").size(), 1u);
    const std::string ack = std::string(kBlackTag) + std::string(kDecoration) + c.shown +
                            " message logged ";
    EXPECT_EQ(Grep(trace, " chat " + Quote(ack)).size(), 1u);
    EXPECT_EQ(Capture::Acknowledgement(c.name), ack.substr(kBlackTag.size()));
  }
  // Nothing of any name reaches the room as markup.
  for (const std::string& line : Grep(trace, " message logged \"")) {
    EXPECT_EQ(line.find("<a"), std::string::npos) << line;
    EXPECT_EQ(line.find("<font color=#ff0000>"), std::string::npos) << line;
  }
}

TEST(CaptureTest, AFarewellDropsTheAcknowledgementsStillToCome) {
  struct Case {
    const char* farewell;       // the script action
    const char* messages[2];    // times of two messages; 0 for none
  };
  // Messages a moment before the farewell, at its very time, and during its
  // pauses.
  const Case cases[] = {
      {"click Label4", {"10", nullptr}},    {"click Label4", {"9.6", "10"}},
      {"click Label4", {"9.1", "10.4"}},    {"click Label4", {"10.2", "11.5"}},
      {"menu exit", {"10", nullptr}},       {"menu exit", {"9.6", "10"}},
      {"menu exit", {"9.1", "10.4"}},       {"menu exit", {"10.2", "11.5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.farewell << " at 10, messages at " << c.messages[0]
                                      << " " << (c.messages[1] ? c.messages[1] : ""));
    std::string script = "3 type Form8 \"-1\"\n4 menu messageidleon\n";
    std::vector<std::string> lines;
    for (const char* at : c.messages) {
      if (at != nullptr) lines.push_back(std::string(at) + " say \"Ann" + at + "\" \"trigger here hi\"\n");
    }
    // The message at the farewell's time comes first, so it is logged.
    std::sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
      return std::stod(a) < std::stod(b);
    });
    for (const std::string& line : lines) {
      if (std::stod(line) <= 10) script += line;
    }
    script += std::string("10 ") + c.farewell + "\n";
    for (const std::string& line : lines) {
      if (std::stod(line) > 10) script += line;
    }
    const std::vector<std::string> trace = RunScript(script + "20 end\n");
    ASSERT_FALSE(trace.empty());
    ASSERT_EQ(TraceEvent(trace.back()), "exit");
    // The farewell's three lines, and no acknowledgement from its first line on.
    std::size_t first = trace.size();
    for (std::size_t i = 0; i < trace.size(); ++i) {
      if (trace[i].find("Rovanta ²·º\"") != std::string::npos && TraceMillis(trace[i]) >= 10000) {
        first = std::min(first, i);
      }
    }
    ASSERT_LT(first, trace.size());
    for (std::size_t i = first; i < trace.size(); ++i) {
      EXPECT_EQ(trace[i].find("message logged"), std::string::npos) << trace[i];
    }
    EXPECT_EQ(Grep(trace, "unloaded · jo smith\"").size(), 1u);
    EXPECT_GE(Grep(trace, " log \"chatroom\" ").size(), 1u);
  }
}

TEST(CaptureTest, TextOutsideLatin1BecomesAQuestionMarkOnTheWayOut) {
  const auto trace = RunScript(
      "3 type Form4 \"away ☃ ünï\"\n3 type Form8 \"1\"\n4 menu messageidleon\n"
      "10 say \"Zoë ☃\" \"trigger here x\"\n12 end\n");
  EXPECT_EQ(Grep(trace, "[away ? ünï]").size(), 1u);
  // The name was "?" already when the client showed it.
  EXPECT_EQ(Grep(trace, "zoë ? message logged ").size(), 1u);
}

}  // namespace
}  // namespace rovanta
