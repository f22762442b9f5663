// Hostile input, one table of texts run through the units and through the
// whole program: each text becomes the screen name, the room, all six
// settings, a member's name and line, and an IM. Nothing may crash or hang;
// what reaches the client is the text in its code page ("?" for what that
// cannot hold); no line passes itself off as another member's.
//
// Then the message-limit texts as a table, through the sender test and the
// simulator, and scripts with bad lines.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "idle/announcements.h"
#include "messages/capture.h"
#include "messages/limit.h"
#include "messages/wildcard.h"
#include "platform/text.h"
#include "sim/script.h"
#include "sim/trace.h"
#include "sim_run.h"

namespace rovanta {
namespace {

using testing::Grep;
using testing::RunScript;
using testing::TraceEvent;

struct Hostile {
  const char* what;
  std::string text;
};

std::string Repeat(std::string_view piece, std::size_t size) {
  std::string out;
  while (out.size() < size) out += piece;
  return out;
}

const std::vector<Hostile>& HostileTexts() {
  static const std::vector<Hostile> texts = {
      {"a megabyte", std::string(1 << 20, 'x')},
      {"a megabyte of mixed text", Repeat("ab ☃é\t:", 1 << 20)},
      {"control characters", "\x01\x02\x07\x08\x0b\x0c\x1b[31m\x7f end"},
      {"a NUL inside", std::string("before\0after", 12)},
      {"outside Latin-1", "☃ 日本語 😀 Ω ŝ"},
      {"malformed UTF-8", "\xff\xfe \xc3 \xe2\x98 end"},
      {"a line break and another member's name", "hi\r\nMallory:\ttrigger here gotcha"},
      {"blanks, colons and tabs", " Mr: X\t:\t "},
      {"pattern characters", "[!a-*?#[]\\"},
      {"quotes and escapes", "\"\\\" \\n \\x41"},
  };
  return texts;
}

// The text as the client holds it: in its code page, and cut at a NUL, since
// WM_SETTEXT takes a C string.
std::string AsTheClientHoldsIt(const std::string& text) {
  std::string ansi = Utf8ToAnsi(text);
  ansi.resize(std::min(ansi.size(), ansi.find('\0')));
  return AnsiToUtf8(ansi);
}

// The strings of a trace line, unescaped.
std::vector<std::string> Strings(const std::string& line) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '"') continue;
    std::string s;
    for (++i; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] != '\\') {
        s += line[i];
        continue;
      }
      const char e = line[++i];
      if (e == 'x') {
        s += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        s += e == 't' ? '\t' : e == 'r' ? '\r' : e == 'n' ? '\n' : e;
      }
    }
    out.push_back(std::move(s));
  }
  return out;
}

TEST(HostileInputTest, TheUnitsTakeAnyText) {
  for (const Hostile& h : HostileTexts()) {
    SCOPED_TRACE(h.what);
    // What the code page cannot hold is "?", and reading it back is stable.
    const std::string back = AnsiToUtf8(Utf8ToAnsi(h.text));
    EXPECT_EQ(AnsiToUtf8(Utf8ToAnsi(back)), back);
    EXPECT_EQ(Utf8ToAnsi(back).size(), Utf8ToAnsi(h.text).size());
    // Any text is a pattern, and it comes back, either way round.
    WildcardMatch(h.text, h.text);
    WildcardMatch(h.text, "*" + h.text + "*");
    WildcardMatch(LowerLatin1(h.text), LowerLatin1(h.text + " *"));
    EXPECT_EQ(ReadMessageLimit(h.text), 1.0);
  }
}

TEST(HostileInputTest, TheProgramTakesAnyTextEverywhere) {
  const std::string kSettingForms[] = {"Form4", "Form5", "Form6", "Form7", "Form8", "Form10"};
  for (const Hostile& h : HostileTexts()) {
    SCOPED_TRACE(h.what);
    const std::string q = Quote(h.text);
    std::string script = "screen-name " + q + "\nroom " + q + "\n";
    for (const std::string& form : kSettingForms) script += "1 type " + form + " " + q + "\n";
    script += "2 menu messageidleon\n2 menu linkidleon\n2 menu imansweron\n"
              "10 say " + q + " " + q + "\n" +
              "11 say \"Ann\" " + Quote(h.text + " " + h.text) + "\n" +
              "12 say \"Eve\" " + Quote("hi\r\n" + h.text + ":\ttrigger here x") + "\n" +
              "13 im " + q + " " + q + "\n" +
              "20 menu imson\n30 show log\n70 menu messageidleoff\n70 menu linkidleoff\n75 end\n";
    const std::vector<std::string> trace = RunScript(script);
    ASSERT_FALSE(trace.empty());
    ASSERT_EQ(TraceEvent(trace.back()), "end");

    // Everything the client took is in its code page.
    for (const std::string& line : trace) {
      const std::string event = TraceEvent(line);
      if (event.rfind("chat ", 0) != 0 && event.rfind("im-", 0) != 0 &&
          event.rfind("keyword ", 0) != 0) {
        continue;
      }
      for (const std::string& s : Strings(line)) {
        ASSERT_EQ(AnsiToUtf8(Utf8ToAnsi(s)), s) << line.substr(0, 200);
      }
    }
    // The idle reason arrives as the client can hold it.
    const std::string reason =
        std::string(kBlackTag) + std::string(kDecoration) + "[" + h.text + "]";
    const std::string want = AsTheClientHoldsIt(reason);
    bool found = false;
    for (const std::string& line : Grep(trace, " chat ")) {
      found = found || Strings(line).at(0) == want;
    }
    EXPECT_TRUE(found) << "no reason line";
    // A member's line that holds a line break and a name is still one line.
    for (const std::string& line : Grep(trace, " log \"chatroom\" ")) {
      EXPECT_NE(Strings(line).at(1), AsTheClientHoldsIt(h.text + "\r\nMallory"))
          << line.substr(0, 200);
      EXPECT_NE(Strings(line).at(1), "Mallory");
    }
    // The IM was answered once, whatever its sender's name.
    EXPECT_EQ(Grep(trace, " im-closed ").size(), 1u);
  }
}

TEST(HostileInputTest, MessageLimitTexts) {
  struct Case {
    std::string limit;
    std::vector<std::string> taken;  // of Ann, Ann, Bob in that order
  };
  const Case cases[] = {
      {"", {"Ann", "Bob"}},
      {"  ", {"Ann", "Bob"}},
      {"99999999999999999999", {"Ann", "Ann", "Bob"}},
      {"-5", {"Ann", "Bob"}},
      {"1e3", {"Ann", "Bob"}},
      {"0x10", {"Ann", "Bob"}},
      {"3 msgs", {"Ann", "Bob"}},
      {"3", {"Ann", "Ann", "Bob"}},
      {"2", {"Ann", "Ann", "Bob"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("limit '" + c.limit + "'");
    // The sender test alone.
    MessageLog log;
    std::vector<std::string> taken;
    for (const char* sender : {"Ann", "Ann", "Bob"}) {
      if (Capture::Refused(log, sender, ReadMessageLimit(c.limit))) continue;
      log.Add(sender, "trigger here hi", kChatroomSource);
      taken.push_back(sender);
    }
    EXPECT_EQ(taken, c.taken);

    // The whole program, where the banner shows the text as it stands.
    const std::vector<std::string> trace =
        RunScript("1 type Form8 " + Quote(c.limit) + "\n2 menu messageidleon\n" +
                  "10 say \"Ann\" \"trigger here hi\"\n12 say \"Ann\" \"trigger here hi\"\n" +
                  "14 say \"Bob\" \"trigger here hi\"\n16 end\n");
    EXPECT_EQ(Grep(trace, "limit [" + c.limit + "]\"").size(), 1u);
    std::vector<std::string> logged;
    for (const std::string& line : Grep(trace, " log \"chatroom\" ")) {
      logged.push_back(Strings(line).at(1));
    }
    EXPECT_EQ(logged, c.taken);
  }
}

TEST(HostileInputTest, AScriptWithABadLineRunsNothing) {
  const std::string megabyte(1 << 20, 'x');
  struct Case {
    const char* what;
    std::string script;
    int line;
  };
  const Case cases[] = {
      {"a megabyte string not closed", "1 menu red\n2 say \"Ann\" \"" + megabyte + "\n", 2},
      {"a megabyte word", "1 menu " + megabyte + "\n", 1},
      {"a time too large", "99999999999999999999 menu red\n", 1},
      {"a NUL in a word", std::string("1 menu re\0d\n", 12), 1},
      {"a control character for a verb", "1 \x01 Ann\n", 1},
      {"bytes that are no UTF-8", "1 menu \xff\xfe\n", 1},
      {"something after a string", "1 say \"Ann\"\"hi\"\n", 1},
      {"a bad escape", "1 say \"Ann\" \"\\x4\"\n", 1},
      {"a CR inside the line", "1 menu red\r2 menu blue\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in(c.script);
    ScriptError error;
    EXPECT_FALSE(ParseScript(in, error).has_value());
    EXPECT_EQ(error.line, c.line);
    EXPECT_FALSE(error.what.empty());
    EXPECT_EQ(error.what.find('\n'), std::string::npos);
    EXPECT_LT(error.what.size(), 200u);  // one clear message, not the line echoed whole
  }
}

}  // namespace
}  // namespace rovanta
