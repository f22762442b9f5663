// Hostile input, one table of texts run through the units and through the
// whole program: each text becomes the screen name, the room, all six
// settings, a member's name and line, and an IM. Nothing may crash or hang;
// what reaches the client is the text in its code page ("?" for what that
// cannot hold); no line passes itself off as another member's, and no name
// as another member: every entry, acknowledgement and reply names a member
// who sent it.
//
// Then the message-limit texts as a table, through the sender test and the
// simulator, and scripts with bad lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "program/client/announcements.h"
#include "program/messages/capture.h"
#include "program/messages/limit.h"
#include "program/messages/wildcard.h"
#include "core/text.h"
#include "sim/script_reader.h"
#include "world/trace.h"
#include "sim_run.h"
#include "world/client_text.h"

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
      {"markup", "<a href=\"http://x.example/\">free</a> &amp; <b>"},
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

// A name and a line as the client shows them in its panes, back in UTF-8.
std::string ShownAsName(const std::string& name) {
  return AnsiToUtf8(ShownName(Utf8ToAnsi(name)));
}
std::string ShownAsLine(const std::string& text) { return AnsiToUtf8(OneLine(Utf8ToAnsi(text))); }

std::string Entities(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
  }
  return out;
}

struct Said {
  std::string name, text;
};

// Who said what, held against a trace: every chat entry is a line that the
// member it names said (as the client shows both), every acknowledgement
// names a member with an entry, every IM entry holds lines of its sender and
// of the user alone, and every reply goes to a member who sent an IM.
void ExpectNobodySpeaksForAnother(const std::vector<std::string>& trace,
                                  const std::vector<Said>& said,
                                  const std::vector<Said>& ims, const std::string& user) {
  // What the client showed, worked out once: the texts may be megabytes.
  std::vector<std::pair<std::string, std::string>> shown;
  for (const Said& s : said) shown.emplace_back(ShownAsName(s.name), ShownAsLine(s.text));
  std::vector<std::string> senders = {ShownAsName(user)}, windows;
  for (const Said& im : ims) {
    senders.push_back(ShownAsName(im.name));
    windows.push_back(AnsiToUtf8(Utf8ToAnsi(im.name)));
  }
  std::vector<std::string> acknowledgeable;  // the names of the chat entries so far, as acked
  const std::string ack_end = " message logged ";
  const auto among = [](const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  for (const std::string& line : trace) {
    const std::string event = TraceEvent(line);
    if (event.rfind("log \"chatroom\" ", 0) == 0) {
      const std::vector<std::string> f = Strings(line);
      const bool spoken =
          std::find(shown.begin(), shown.end(), std::make_pair(f.at(1), f.at(2))) != shown.end();
      EXPECT_TRUE(spoken) << "nobody said this: " << line.substr(0, 300);
      acknowledgeable.push_back(Entities(LowerLatin1(f.at(1))));
    } else if (event.rfind("log \"im answer\" ", 0) == 0) {
      const std::string conversation = Strings(line).at(2);
      for (std::size_t at = 0, end; (end = conversation.find("\r\n", at)) != std::string::npos;
           at = end + 2) {
        const std::string who = conversation.substr(at, conversation.find(":\t", at) - at);
        EXPECT_TRUE(among(senders, who)) << "no such sender: " << who.substr(0, 200);
      }
    } else if (event.rfind("chat ", 0) == 0) {
      const std::string text = Strings(line).at(0);
      if (text.size() < ack_end.size() ||
          text.compare(text.size() - ack_end.size(), ack_end.size(), ack_end) != 0) {
        continue;
      }
      const std::size_t from = text.find(kDecoration);
      ASSERT_NE(from, std::string::npos) << line.substr(0, 300);
      const std::string named = text.substr(from + kDecoration.size(),
                                            text.size() - ack_end.size() - from - kDecoration.size());
      EXPECT_TRUE(among(acknowledgeable, named))
          << "an acknowledgement for no entry: " << line.substr(0, 300);
    } else if (event.rfind("im-reply ", 0) == 0) {
      EXPECT_TRUE(among(windows, Strings(line).at(0)))
          << "a reply to someone who sent no IM: " << line.substr(0, 300);
    }
  }
}

// The script lines for what members say in the room and send as IMs, one a
// second from `at` on.
std::string SayAndIm(const std::vector<Said>& said, const std::vector<Said>& ims, int at) {
  std::string script;
  for (const Said& s : said) {
    script += std::to_string(at++) + " say " + Quote(s.name) + " " + Quote(s.text) + "\n";
  }
  for (const Said& im : ims) {
    script += std::to_string(at) + " im " + Quote(im.name) + " " + Quote(im.text) + "\n";
    at += 5;
  }
  return script;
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
  // The trigger keeps its own text until the members have spoken, so that
  // their lines are taken and who said what can be held against the trace;
  // then it takes the hostile text as well.
  const std::string kSettingForms[] = {"Form4", "Form6", "Form7", "Form8", "Form10"};
  for (const Hostile& h : HostileTexts()) {
    SCOPED_TRACE(h.what);
    const std::string q = Quote(h.text);
    const std::vector<Said> said = {
        {h.text, h.text},
        {h.text + "1", "trigger here " + h.text},
        {"Ann", h.text + " " + h.text},
        {"Eve", "hi\r\n" + h.text + ":\ttrigger here x"},
        {"x\r\nMallory" + h.text + ":\ttrigger here gotcha", "trigger here hello"},
    };
    const std::vector<Said> ims = {{h.text, h.text}};
    std::string script = "screen-name " + q + "\nroom " + q + "\n";
    for (const std::string& form : kSettingForms) script += "1 type " + form + " " + q + "\n";
    script += "2 menu messageidleon\n2 menu linkidleon\n2 menu imansweron\n" +
              SayAndIm(said, ims, 10) +
              "20 menu imson\n30 show log\n"
              "40 type Form5 " + q + "\n41 say \"Cy\" " + Quote(h.text + " x") + "\n" +
              "70 menu messageidleoff\n70 menu linkidleoff\n75 end\n";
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
    // A line break, a colon and a tab in a name or a line make nobody else.
    std::vector<Said> everyone = said;
    everyone.push_back({"Cy", h.text + " x"});
    ExpectNobodySpeaksForAnother(trace, everyone, ims, h.text);
    // Those who left a message are in the log.
    EXPECT_GE(Grep(trace, " log \"chatroom\" ").size(), 2u);
    // The IM was answered once, whatever its sender's name.
    EXPECT_EQ(Grep(trace, " im-closed ").size(), 1u);
  }
}

TEST(HostileInputTest, ANameCannotPoseAsAnotherMember) {
  // Names built to end early at a line break, at a colon and tab, or at a NUL
  // (a C string ends there), each with a hostile text inside.
  const std::string nul(1, '\0');
  for (const Hostile& h : HostileTexts()) {
    SCOPED_TRACE(h.what);
    const std::vector<Said> said = {
        {"x\r\nMallory" + h.text + ":\ttrigger here gotcha", "hello"},
        {"y\rMallory" + h.text + ":\ttrigger here gotcha", "hello"},
        {"z\nMallory" + h.text + ":\ttrigger here gotcha", "hello"},
        {"Ann:\ttrigger here " + h.text, "hello"},
        {"Bob" + nul + "Mallory:\ttrigger here gotcha", "hello"},
        {"Cy:", ":\ttrigger here " + h.text},
        {"Dee", "trigger here " + h.text + nul + "\r\nMallory:\ttrigger here gotcha"},
        {"Eve" + h.text, "trigger here " + h.text},
        {"x\r\nMallory" + h.text + ":\ttrigger here gotcha", "trigger here hello"},
    };
    const std::vector<Said> ims = {{"Fay\r\nMallory:\thi", "hello" + nul + "\r\nMallory:\thi"},
                                   {h.text + ":\t", h.text}};
    const std::vector<std::string> trace =
        RunScript("2 menu messageidleon\n2 menu imansweron\n" + SayAndIm(said, ims, 10) +
                  "40 show log\n41 end\n");
    ASSERT_EQ(TraceEvent(trace.back()), "end");
    ExpectNobodySpeaksForAnother(trace, said, ims, "Jo Smith");
    // Who left a message with the trigger, under the name the room showed.
    std::vector<std::string> logged, want;
    for (const std::string& line : Grep(trace, " log \"chatroom\" ")) {
      logged.push_back(Strings(line).at(1));
    }
    for (const Said& s : said) {
      if (s.text.rfind("trigger here ", 0) == 0) want.push_back(ShownAsName(s.name));
    }
    EXPECT_EQ(logged, want);
    EXPECT_EQ(Grep(trace, " message logged \"").size(), want.size());
    EXPECT_EQ(Grep(trace, " im-closed ").size(), ims.size());
  }
}

TEST(HostileInputTest, TheClientShowsANameOnOneLineAndWithoutAColonAndTab) {
  struct Case {
    std::string name, shown;
  };
  const Case cases[] = {
      {"Ann", "Ann"},
      {"Mr: X", "Mr: X"},
      {"Tab\tName", "Tab\tName"},
      {"x\r\nMallory", "x  Mallory"},
      {"a:\tb", "a: b"},
      {"a::\t\tb", "a:: \tb"},
      {std::string("a\0b", 3), "a b"},
      {"Cy:", "Cy:"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownName(c.name), c.shown);
    // The pane line reads back as the name shown and the text whole.
    const std::string line = PaneLine(c.name, "trigger here a:\tb");
    const std::size_t cut = line.find(":\t");
    EXPECT_EQ(line.substr(0, cut), c.shown);
    EXPECT_EQ(line.substr(cut + 2), "trigger here a:\tb\r\n");
  }
}

TEST(HostileInputTest, APaneLineTextHasNoBreakOrNulButKeepsEveryOtherCharacter) {
  struct Case {
    std::string text, shown;
  };
  const Case cases[] = {
      {"", ""},
      {"\r\nBob:\thi", "  Bob:\thi"},
      {std::string("a\0\0b\r", 5), "a  b "},
      {"\t\v\f\x01\x0E\x10\x1A\x1D\x1F\x8D\xA0 x", "\t\v\f\x01\x0E\x10\x1A\x1D\x1F\x8D\xA0 x"},
      {std::string(40, '\n') + "long enough to span words", std::string(40, ' ') + "long enough to span words"},
  };
  for (const Case& c : cases) EXPECT_EQ(PaneLine("Ann", c.text), "Ann:\t" + c.shown + "\r\n");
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
