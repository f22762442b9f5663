// Message capture: the sender test against logs of both sources, and lines
// that are hostile or merely odd, through the whole program.
#include <gtest/gtest.h>

#include "messages/capture.h"
#include "messages/limit.h"
#include "sim_run.h"

namespace rovanta {
namespace {

using testing::Grep;
using testing::RunScript;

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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trigger.substr(0, 40) + " / " + c.text.substr(0, 40));
    const auto entries = Leave(c.trigger, c.name, c.text);
    EXPECT_EQ(entries.size(), c.taken ? 1u : 0u);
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
