// The script reader: set-up lines, what makes a line bad, and how it reads
// what it is given.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

#include "core/text.h"
#include "sim/script_reader.h"
#include "world/trace.h"
#include "world/world_events.h"

namespace rovanta {
namespace {

std::optional<Script> Parse(const std::string& text, ScriptError& error) {
  std::istringstream in(text);
  return ParseScript(in, error);
}

TEST(ScriptSetup, ClientShapeAndStateFolderAreRead) {
  ScriptError error;
  const auto script = Parse(
      "pane-limit 4096\n"
      "im-build 250\n"
      "state-dir \"/tmp/r\\\\ c\\\"d\"\n"
      "1 end\n",
      error);
  ASSERT_TRUE(script) << error.line << ": " << error.what;
  EXPECT_EQ(script->setup.pane_limit, std::optional<std::size_t>(4096));
  EXPECT_EQ(script->setup.im_build, 250);
  EXPECT_EQ(script->setup.state_dir, std::optional<std::string>("/tmp/r\\ c\"d"));
}

TEST(ScriptSetup, WithoutTheLinesNothingIsCappedDelayedOrStored) {
  ScriptError error;
  const auto script = Parse("1 end\n", error);
  ASSERT_TRUE(script);
  EXPECT_FALSE(script->setup.pane_limit);
  EXPECT_EQ(script->setup.im_build, 0);
  EXPECT_FALSE(script->setup.state_dir);
}

TEST(ScriptSetup, BadFormsMakeTheLineBad) {
  const char* const lines[] = {
      "pane-limit 0",        "pane-limit",           "pane-limit -5",   "pane-limit +5",
      "pane-limit 1.5",      "pane-limit \"10\"",    "pane-limit 10 20", "pane-limit x",
      "pane-limit 99999999999999999999999",          "im-build",        "im-build -1",
      "im-build 0.5",        "im-build \"5\"",       "im-build 1s",     "im-build 5 5",
      "state-dir",           "state-dir /tmp/x",     "state-dir \"\"",  "state-dir \"a\" \"b\"",
      "state-dir \"a\\x00b\"", "state-dir \"open",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    ScriptError error;
    EXPECT_FALSE(Parse(std::string("# set-up\n") + line + "\n1 end\n", error));
    EXPECT_EQ(error.line, 2u);
    EXPECT_FALSE(error.what.empty());
  }
}

TEST(ScriptSetup, TheNewLinesAreSetUpLinesOnly) {
  for (const char* line : {"pane-limit 10", "im-build 10", "state-dir \"x\""}) {
    SCOPED_TRACE(line);
    ScriptError error;
    EXPECT_FALSE(Parse(std::string("1 menu red\n") + line + "\n", error));
    EXPECT_EQ(error.line, 2u);
  }
}

// How the trace writes a string: valid UTF-8 throughout, every character that
// is whole and valid as itself, every other byte as \xHH.
TEST(TraceStrings, ValidCharactersStandAndStrayBytesAreEscaped) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c\td\re\nf", "\"a\\\"b\\\\c\\td\\re\\nf\""},
      {std::string("\x00\x01\x1f\x7f", 4), "\"\\x00\\x01\\x1f\\x7f\""},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},          // U+FFFD itself is a character
      {"\xC2\x85 \xE2\x80\xAE", "\"\xC2\x85 \xE2\x80\xAE\""},  // valid: they stand in the trace
      {"\xFF\xFE", "\"\\xff\\xfe\""},
      {"caf\xE9!", "\"caf\\xe9!\""},                // Latin-1, not UTF-8
      {"\xC3", "\"\\xc3\""},                        // cut short at the end
      {"\xC3(", "\"\\xc3(\""},                      // cut short by ASCII
      {"\xE2\x82", "\"\\xe2\\x82\""},
      {"\x80\xBF", "\"\\x80\\xbf\""},               // continuation bytes alone
      {"\xC0\xAF", "\"\\xc0\\xaf\""},               // an overlong "/"
      {"\xE0\x80\xAF", "\"\\xe0\\x80\\xaf\""},
      {"\xED\xA0\x80", "\"\\xed\\xa0\\x80\""},      // a surrogate
      {"\xF4\x90\x80\x80", "\"\\xf4\\x90\\x80\\x80\""},  // past U+10FFFF
      {"\xF0\x9F\x98", "\"\\xf0\\x9f\\x98\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(Quote(c.text), c.quoted);
  }
}

// In a message to a person, characters that turn or hide what follows them
// are bytes as well.
TEST(TraceStrings, MessagesAlsoEscapeC1ControlsAndDirectionMarks) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  const Case cases[] = {
      {"\xC2\x80\xC2\x85\xC2\x9B", "\"\\xc2\\x80\\xc2\\x85\\xc2\\x9b\""},
      {"a\xE2\x80\xAE" "b", "\"a\\xe2\\x80\\xae" "b\""},      // RIGHT-TO-LEFT OVERRIDE
      {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD",
       "\"\\xe2\\x80\\xaa\\xe2\\x80\\xab\\xe2\\x80\\xac\\xe2\\x80\\xad\""},
      {"\xE2\x81\xA6\xE2\x81\xA9", "\"\\xe2\\x81\\xa6\\xe2\\x81\\xa9\""},  // isolates
      {"\xE2\x80\x8F\xD8\x9C", "\"\\xe2\\x80\\x8f\\xd8\\x9c\""},           // RLM, ALM
      {"\xE2\x80\xA8", "\"\\xe2\\x80\\xa8\""},                             // LINE SEPARATOR
      {"caf\xC3\xA9 \xC2\xA0 \xE2\x80\x94", "\"caf\xC3\xA9 \xC2\xA0 \xE2\x80\x94\""},
      {"\x1b[2J\xFF", "\"\\x1b[2J\\xff\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(QuoteForMessage(c.text), c.quoted);
  }
}

// Whatever the bytes, the quoted form is valid UTF-8 on one line, and reading
// it back gives the bytes.
TEST(TraceStrings, EveryByteStringQuotesToUtf8AndBack) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  const std::string pieces[] = {"\xC3\xA9", "\xE2\x80\xAE", "\xF0\x9F\x98\x80", "\xC2\x85", "\""};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int k = 0, n = round % 24; k < n; ++k) {
      if (byte(random) < 64) {
        text += pieces[static_cast<std::size_t>(byte(random)) % std::size(pieces)];
      } else {
        text += static_cast<char>(byte(random));
      }
    }
    for (const std::string& quoted : {Quote(text), QuoteForMessage(text)}) {
      SCOPED_TRACE(quoted);
      EXPECT_EQ(quoted.find('\n'), std::string::npos);
      for (std::size_t i = 0; i < quoted.size();) {
        const std::size_t at = i;
        NextCodePoint(quoted, i);
        const bool ascii = static_cast<unsigned char>(quoted[at]) < 0x80;
        ASSERT_TRUE(ascii || i > at + 1) << "a stray byte at " << at;
        ASSERT_FALSE(ascii && (quoted[at] < 0x20 || quoted[at] == 0x7F)) << "a control at " << at;
      }
      std::size_t i = 0;
      std::string back;
      EXPECT_EQ(Unquote(quoted, i, back), "");
      EXPECT_EQ(i, quoted.size());
      EXPECT_EQ(back, text);
    }
  }
}

// Times as seconds with three decimals, and quoted strings, appended to what
// a line already holds.
TEST(TraceStrings, TimesAndStringsAppendToALine) {
  struct Case {
    Millis ms;
    const char* shown;
  };
  const Case cases[] = {{0, "0.000"},         {5, "0.005"},           {40, "0.040"},
                        {999, "0.999"},       {1000, "1.000"},        {1234, "1.234"},
                        {-1, "-0.001"},       {-1500, "-1.500"},      {86400000, "86400.000"},
                        {9007199254740993, "9007199254740.993"}};
  for (const Case& c : cases) {
    std::string line = "at ";
    AppendSeconds(line, c.ms);
    EXPECT_EQ(line, std::string("at ") + c.shown);
    EXPECT_EQ(FormatSeconds(c.ms), c.shown);
  }
  for (const std::string text : {"", "plain", "tab\there \"q\" \xC2\x85 \xFF"}) {
    std::string line = "x ";
    AppendQuote(line, text);
    EXPECT_EQ(line, "x " + Quote(text));
  }
}

// Every two bytes, anywhere in a run of plain text, are quoted as they are
// alone: a character of two bytes stands as itself or as its bytes escaped
// whether it starts a run, ends it, or stands amid it.
TEST(TraceStrings, TwoBytesQuoteTheSameAnywhereInARun) {
  const auto inner = [](const std::string& quoted) { return quoted.substr(1, quoted.size() - 2); };
  for (const bool for_message : {false, true}) {
    const auto quote = [&](const std::string& t) { return for_message ? QuoteForMessage(t) : Quote(t); };
    for (int lead = 0x7E; lead <= 0xE0; ++lead) {
      for (int next = 0; next <= 0xFF; ++next) {
        const std::string two{static_cast<char>(lead), static_cast<char>(next)};
        const std::string alone = inner(quote(two));
        for (const std::size_t before : {0, 1, 7, 8, 9, 16}) {
          for (const std::size_t after : {0, 1, 8, 11}) {
            const std::string a(before, 'a'), b(after, 'b');
            ASSERT_EQ(quote(a + two + b), "\"" + a + alone + b + "\"")
                << for_message << " " << lead << " " << next << " " << before << " " << after;
          }
        }
      }
    }
  }
}

// An escape or the closing quote is found wherever it stands in a long run
// of plain characters, and what follows the string is left unread.
TEST(TraceStrings, AnEscapeOrTheEndIsFoundAnywhereInALongRun) {
  for (std::size_t at = 0; at < 40; ++at) {
    for (const std::string& special : {std::string("\\\""), std::string("\\\\"),
                                       std::string("\\n"), std::string("\"")}) {
      const std::string plain(at, 'p');
      const std::string body = plain + special + std::string(19, 'q');
      const std::string line = "\"" + body + "\" rest";
      SCOPED_TRACE(std::to_string(at) + " " + special);
      std::size_t i = 0;
      std::string out;
      EXPECT_EQ(Unquote(line, i, out), "");
      if (special == "\"") {
        EXPECT_EQ(out, plain);
        EXPECT_EQ(line.substr(i), std::string(19, 'q') + "\" rest");
      } else {
        const char escaped = special == "\\n" ? '\n' : special[1];
        EXPECT_EQ(out, plain + escaped + std::string(19, 'q'));
        EXPECT_EQ(line.substr(i), " rest");
      }
    }
  }
}

// What a quoted string reads as from where it stands, or what is wrong with
// it; what was read before is gone either way.
TEST(TraceStrings, AQuotedStringReadsToItsClosingQuoteOrSaysWhatIsWrong) {
  struct Case {
    std::string line;
    std::string wrong;
    std::string text;  // when sound
    std::string rest;  // what follows it
  };
  const Case cases[] = {
      {"\"\" x", "", "", " x"},
      {"\"plain\"", "", "plain", ""},
      {"\"a\\tb\\x41\\\"\\\\\" x", "", "a\tbA\"\\", " x"},
      {"\"\\x00\\xfF\\r\\n\"", "", std::string("\0\xff\r\n", 4), ""},
      {"\"a long run before the escape\\n and after it\"\"", "",
       "a long run before the escape\n and after it", "\""},
      {"\"not closed", "a string is not closed", "", ""},
      {"\"not closed after an escape \\t", "a string is not closed", "", ""},
      {"\"ends in \\", "a string ends in a lone backslash", "", ""},
      {"\"\\x4\"", "a \\x escape needs two hex digits", "", ""},
      {"\"\\x", "a \\x escape needs two hex digits", "", ""},
      {"\"\\xg0\"", "a \\x escape needs two hex digits", "", ""},
      {"\"\\q\"", "an unknown escape \"\\\\q\"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string line = "say " + c.line;
    std::size_t i = 4;
    std::string out = "what was read before, longer than a short string";
    EXPECT_EQ(Unquote(line, i, out), c.wrong);
    if (!c.wrong.empty()) continue;
    EXPECT_EQ(out, c.text);
    EXPECT_EQ(line.substr(i), c.rest);
  }
}

// A member's line and an IM (two strings, most lines of a long script) are
// read on a shorter path: whatever their blanks, escapes or faults, they read
// as the words of any other line, and a bad one is told the same.
TEST(ScriptReader, TwoStringLinesReadAsAnyOther) {
  struct Case {
    std::string line;
    std::string name, text;  // when sound
    std::string wrong;       // a part of the message, when bad
  };
  const Case cases[] = {
      {"1 say \"Ann\" \"hi there\"", "Ann", "hi there", ""},
      {"1 im \"Bo\"\t \"\"  ", "Bo", "", ""},
      {"1   say   \"\" \"x\"", "", "x", ""},
      {"1 say \"A\\\"nn\" \"tab\\there \\x41\"", "A\"nn", "tab\there A", ""},
      {"1 say \"Ann\" \"\\q\"", "", "", "unknown escape"},
      {"1 say \"Ann\" \"not closed", "", "", "not closed"},
      {"1 say \"Ann\"\"hi\"", "", "", "no blank after a string"},
      {"1 say \"Ann\"\r\"hi\"", "", "", "no blank after a string"},
      {"1 say \"Ann\" \"hi\" \"more\"", "", "", "expected: say"},
      {"1 say \"Ann\" hi", "", "", "expected: say"},
      {"1 say \"Ann\"", "", "", "expected: say"},
      {"1 im Ann \"hi\"", "", "", "expected: im"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ScriptError error;
    const auto script = Parse(c.line + "\n", error);
    if (!c.wrong.empty()) {
      ASSERT_FALSE(script);
      EXPECT_EQ(error.line, 1u);
      EXPECT_NE(error.what.find(c.wrong), std::string::npos) << error.what;
      continue;
    }
    ASSERT_TRUE(script) << error.what;
    ASSERT_EQ(script->actions.size(), 1u);
    const ScriptAction& a = script->actions[0];
    EXPECT_EQ(a.verb, Verb::kWorldEvent);
    EXPECT_EQ(a.time, 1000);
    EXPECT_EQ(a.event.name, c.name);
    EXPECT_EQ(a.event.text, c.text);
    EXPECT_EQ(a.event.duration, 0);
    EXPECT_TRUE(a.name.empty() && a.text.empty());
  }
}

// A bad line's message quotes what it names so that it reads as written on
// one line: no raw control, C1 control, direction override or stray byte.
TEST(ScriptErrors, NamesInMessagesAreShownEscaped) {
  struct Case {
    std::string line;
    std::string shown;
  };
  const Case cases[] = {
      {"1 menu re\xE2\x80\xAE" "d", "re\\xe2\\x80\\xae" "d"},
      {"1 click Label\xC2\x9B" "1", "Label\\xc2\\x9b" "1"},
      {"1 show \xE2\x81\xA6log", "\\xe2\\x81\\xa6log"},
      {"1 hover \xFFLabel6", "\\xffLabel6"},
      {"1 flip\xC2\x85", "flip\\xc2\\x85"},
      {"1 say \"Ann\" \"\\q\"", "\\\\q"},
      {"sc\xE2\x80\x8Freen-name \"x\"", "sc\\xe2\\x80\\x8freen-name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    ScriptError error;
    ASSERT_FALSE(Parse(c.line + "\n", error));
    EXPECT_NE(error.what.find(c.shown), std::string::npos) << error.what;
    for (std::size_t i = 0; i < error.what.size();) {
      const std::size_t at = i;
      const char32_t cp = NextCodePoint(error.what, i);
      EXPECT_TRUE(cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp <= 0x9F) && cp != 0xFFFD)
          << "raw character at " << at << " of " << error.what;
    }
  }
}

// Lines with the numbers a test gives them, as if the lines between were
// empty: a script far past 2^31 lines without reading that many.
class NumberedLines : public LineSource {
 public:
  struct Line {
    std::uint64_t number;
    std::string text;
  };
  explicit NumberedLines(std::vector<Line> lines) : lines_(std::move(lines)) {}
  bool Next(std::string& line) override {
    if (next_ == lines_.size()) return false;
    number_ = lines_[next_].number;
    line = lines_[next_++].text;
    return true;
  }
  std::uint64_t Number() const override { return number_; }

 private:
  std::vector<Line> lines_;
  std::size_t next_ = 0;
  std::uint64_t number_ = 0;
};

TEST(ScriptReader, LineNumbersGoPastTwoToTheThirtyOne) {
  constexpr std::uint64_t kFar = (std::uint64_t{1} << 32) + 7;
  NumberedLines lines({{1, "1 menu red"}, {kFar - 1, "2 menu blue"}, {kFar, "3 menu nowhere"}});
  ScriptReader reader(lines);
  ScriptSetup setup;
  ASSERT_TRUE(reader.ReadSetup(setup));
  EXPECT_EQ(reader.Next()->line, 1u);
  EXPECT_EQ(reader.Next()->line, kFar - 1);
  EXPECT_FALSE(reader.Next());
  ASSERT_TRUE(reader.Failed());
  EXPECT_EQ(reader.Error().line, kFar);
}

TEST(ScriptReader, AByteOrderMarkOpensAScriptOnly) {
  ScriptError error;
  const auto script = Parse("\xEF\xBB\xBFscreen-name \"Ann\"\n1 end\n", error);
  ASSERT_TRUE(script) << error.what;
  EXPECT_EQ(script->setup.client_setup.screen_name, "Ann");
  ASSERT_TRUE(Parse("\xEF\xBB\xBF# a comment\n\xEF\xBB\xBF\n1 end\n", error) == std::nullopt);
  EXPECT_EQ(error.line, 2u);  // a mark further on is no blank
  EXPECT_TRUE(Parse("\xEF\xBB\xBF", error));
  EXPECT_TRUE(Parse("\xEF\xBB\xBF" "1 end\n", error));
}

// The reader gives the actions in order, one at a time, and holds nothing of
// the script but the line it is on.
TEST(ScriptReader, ActionsComeOneAtATimeAndABadLineStopsWhereItIs) {
  std::istringstream in("room \"A\"\n1 say \"Ann\" \"hi\"\n2 show log\n2 show setting MessageTrigger\n"
                        "3 flip\n4 end\n");
  StreamLines lines(in);
  ScriptReader reader(lines);
  ScriptSetup setup;
  ASSERT_TRUE(reader.ReadSetup(setup));
  EXPECT_EQ(setup.client_setup.rooms, std::vector<std::string>{"A"});
  const auto first = reader.Next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->verb, Verb::kWorldEvent);
  EXPECT_EQ(first->event.kind, WorldEventKind::kSay);
  EXPECT_EQ(first->event.name, "Ann");
  EXPECT_EQ(first->time, 1000);
  EXPECT_EQ(reader.Next()->query, Query::kLog);
  const auto third = reader.Next();
  ASSERT_TRUE(third);
  EXPECT_EQ(third->query, Query::kSetting);
  EXPECT_EQ(third->text, "MessageTrigger");
  EXPECT_FALSE(reader.Failed());
  EXPECT_FALSE(reader.Next());
  EXPECT_TRUE(reader.Failed());
  EXPECT_TRUE(reader.Stopped());
  EXPECT_EQ(reader.Error().line, 5u);
  EXPECT_FALSE(reader.Next());  // and stays stopped
}

// A file that fails partway is a failure, not a shorter script.
TEST(ScriptReader, AReadThatFailsIsNoEndOfScript) {
  std::FILE* folder = std::fopen(std::filesystem::temp_directory_path().string().c_str(), "rb");
  if (folder == nullptr) GTEST_SKIP() << "this system does not open folders as files";
  FileLines lines("1 menu red\n", folder);
  ScriptReader reader(lines);
  ScriptSetup setup;
  EXPECT_TRUE(reader.ReadSetup(setup));
  EXPECT_TRUE(reader.Next());
  EXPECT_FALSE(reader.Next());
  EXPECT_TRUE(reader.Failed());
  EXPECT_EQ(reader.Error().line, 0u);
  EXPECT_FALSE(reader.Error().what.empty());
  std::fclose(folder);
}

TEST(ScriptReader, FileLinesSplitAsAStreamDoes) {
  for (const std::string text : {"", "\n", "a", "a\n", "a\nb", "a\r\nb\n\n", "\n\nx\n"}) {
    SCOPED_TRACE(text);
    std::istringstream in(text);
    StreamLines stream(in);
    FileLines file(text, nullptr);
    std::string a, b;
    for (;;) {
      const bool more = stream.Next(a);
      ASSERT_EQ(file.Next(b), more);
      if (!more) break;
      EXPECT_EQ(a, b);
      EXPECT_EQ(stream.Number(), file.Number());
    }
  }
}

void ExpectSameAction(const ScriptAction& a, const ScriptAction& b) {
  EXPECT_EQ(a.line, b.line);
  EXPECT_EQ(a.time, b.time);
  EXPECT_EQ(a.verb, b.verb);
  EXPECT_EQ(a.form, b.form);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.text, b.text);
  EXPECT_EQ(a.query, b.query);
  EXPECT_EQ(a.event.kind, b.event.kind);
  EXPECT_EQ(a.event.name, b.event.name);
  EXPECT_EQ(a.event.text, b.event.text);
  EXPECT_EQ(a.event.duration, b.event.duration);
}

// A run after a check takes the actions the check kept, then reads on from
// the line after the last of them: the same actions, line numbers, times and
// stop at a bad line as one reading alone, whatever the bound let it keep
// (nothing, some, all) and however much of the script the check saw.
TEST(CheckedScript, TheKeptActionsAndTheLinesAfterThemAreTheScript) {
  const std::string long_text(400, 'x');
  const std::string good =
      "screen-name \"Ann\"\nroom \"A\"\n# a comment\n1 say \"Bo\" \"hi\"\n\n"
      "1 show setting MessageTrigger\n2 client-hang 1.5\n2 im \"Cy\" \"" + long_text + "\"\n"
      "# between\n3 type Form8 \"a b\"\n4 show log\n5 say \"\" \"\"\n6 end";
  struct Case {
    std::string text;
    std::size_t checked;  // bytes the check sees (whole lines), npos: all
  };
  const std::string bad_after = good + "\n6.5 show clock\n# late\n7 flip\n";
  const std::string back_after = good + "\n2 show clock\n";
  const Case cases[] = {
      {good, std::string::npos},
      {good + "\n", std::string::npos},
      {"\xEF\xBB\xBF" + good, std::string::npos},
      {bad_after, bad_after.find("6.5 show")},
      {bad_after, bad_after.find("7 flip")},
      {back_after, back_after.rfind("2 show clock")},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    StreamLines stream(in);
    ScriptReader alone(stream);
    ScriptSetup setup;
    ASSERT_TRUE(alone.ReadSetup(setup));
    std::vector<ScriptAction> want;
    while (auto action = alone.Next()) want.push_back(*action);

    const std::string seen = c.text.substr(0, c.checked);
    for (const std::size_t bound : {std::size_t{0}, std::size_t{70}, std::size_t{200},
                                    std::size_t{700}, std::size_t{1} << 20}) {
      SCOPED_TRACE(testing::Message() << "bound " << bound << ", checked " << seen.size()
                                      << " of " << c.text.size());
      CheckedScript checked(bound);
      FileLines check_lines(seen, nullptr);
      const auto error = CheckScript(check_lines, checked);
      ASSERT_FALSE(error) << error->line << ": " << error->what;
      EXPECT_EQ(checked.setup.client_setup.screen_name, "Ann");
      EXPECT_EQ(checked.setup.client_setup.rooms, std::vector<std::string>{"A"});
      EXPECT_LE(checked.kept.Bytes(), bound);
      if (bound == 0) {
        EXPECT_TRUE(checked.kept.Empty());
      }
      // What lies past the long IM is not kept when the IM is not.
      if (bound == 200) {
        EXPECT_LE(checked.kept.Size(), 3u);
      }

      FileLines rest(c.text, nullptr, checked.kept.LastLine(), checked.resume_at);
      CheckedFeed feed(checked.kept, rest);
      std::vector<ScriptAction> got;
      ScriptAction slot;
      while (feed.NextInto(slot)) got.push_back(slot);
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t i = 0; i < got.size(); ++i) ExpectSameAction(got[i], want[i]);
      EXPECT_EQ(feed.Stopped(), alone.Failed());
      EXPECT_EQ(feed.Rest().Error().line, alone.Error().line);
      EXPECT_EQ(feed.Rest().Error().what, alone.Error().what);
    }
  }
}

// Kept actions come back as they were across the blocks they are kept in,
// texts of every length among them, one longer than a block alone in its own.
TEST(CheckedScript, KeptActionsComeBackAsTheyWereKept) {
  std::vector<ScriptAction> all;
  for (std::uint64_t i = 0; i < 6000; ++i) {
    ScriptAction action;
    action.line = i + 1;
    action.time = static_cast<Millis>(i * 7);
    action.verb = i % 3 == 0 ? Verb::kWorldEvent : Verb::kType;
    action.form = i % 2 == 0 ? FormId::Form8 : FormId::Form10;
    action.query = i % 5 == 0 ? Query::kLog : Query::kClock;
    action.name = std::string(i % 17, 'n');
    action.text = std::string(i == 2500 ? 300000 : i % 301, static_cast<char>('a' + i % 26));
    action.event.kind = i % 4 == 0 ? WorldEventKind::kIm : WorldEventKind::kSay;
    action.event.name = std::to_string(i);
    action.event.text = i % 7 == 0 ? std::string("\0x", 2) : std::string();
    action.event.duration = static_cast<Millis>(i % 11);
    all.push_back(std::move(action));
  }
  KeptActions kept(std::size_t{8} << 20);
  for (const ScriptAction& action : all) ASSERT_TRUE(kept.Keep(action));
  EXPECT_EQ(kept.Size(), all.size());
  EXPECT_EQ(kept.LastLine(), all.back().line);
  EXPECT_EQ(kept.LastTime(), all.back().time);
  ScriptAction slot;
  slot.name = "left over";
  for (const ScriptAction& want : all) {
    ASSERT_TRUE(kept.NextInto(slot));
    ExpectSameAction(slot, want);
  }
  EXPECT_FALSE(kept.NextInto(slot));
  EXPECT_FALSE(kept.NextInto(slot));
  EXPECT_FALSE(kept.Keep(all.front()));  // given out: nothing more is kept
}

// A bad line is found by the check as by a reader alone.
TEST(CheckedScript, TheCheckRefusesWhatAReaderRefuses) {
  for (const std::string text : {"1 show clock\n2 flip\n", "room \"A\"\n1 end\nroom \"B\"\n",
                                 "2 show clock\n1 show clock\n", "bogus\n"}) {
    SCOPED_TRACE(text);
    std::istringstream in(text);
    StreamLines stream(in);
    ScriptReader alone(stream);
    ScriptSetup setup;
    if (alone.ReadSetup(setup)) {
      while (alone.Next()) {
      }
    }
    ASSERT_TRUE(alone.Failed());
    CheckedScript checked(std::size_t{1} << 20);
    FileLines lines(text, nullptr);
    const auto error = CheckScript(lines, checked);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->line, alone.Error().line);
    EXPECT_EQ(error->what, alone.Error().what);
  }
}

// One table serves every use: each verb has a usage that starts with its
// name, and the set-up verbs are refused as actions and the actions as
// set-up lines. The world's events are in it once each, as the world's rows.
TEST(VerbTable, EachVerbIsKnownOnceAndInItsPlace) {
  std::size_t world_events = 0;
  for (const VerbInfo& verb : ScriptVerbs()) {
    SCOPED_TRACE(std::string(verb.name));
    EXPECT_EQ(FindVerb(verb.name), &verb);
    if (verb.world_event != nullptr) {
      ++world_events;
      EXPECT_EQ(verb.verb, Verb::kWorldEvent);
      EXPECT_EQ(FindWorldEvent(verb.name), verb.world_event);
      EXPECT_EQ(verb.usage, verb.world_event->usage);
    } else {
      EXPECT_NE(verb.verb, Verb::kWorldEvent);
      EXPECT_EQ(&InfoOf(verb.verb), &verb);
    }
    EXPECT_TRUE(verb.usage.starts_with(verb.name));
    EXPECT_FALSE(verb.what.empty());
    std::string error;
    const bool taken = ParseAction(std::string(verb.name), error).has_value() ||
                       !error.starts_with("unknown action");
    EXPECT_EQ(taken, !verb.setup) << error;
    EXPECT_FALSE(verb.world_event && verb.setup);
  }
  EXPECT_EQ(world_events, WorldEventRows().size());
  EXPECT_EQ(FindVerb("flip"), nullptr);
  std::string error;
  const auto hang = ParseAction("client-hang 1.5", error);
  ASSERT_TRUE(hang) << error;
  EXPECT_EQ(hang->verb, Verb::kWorldEvent);
  EXPECT_EQ(hang->event.kind, WorldEventKind::kClientHang);
  EXPECT_EQ(hang->event.duration, 1500);
  EXPECT_FALSE(ParseAction("say \"Ann\"", error));
  EXPECT_FALSE(ParseAction("room \"x\"", error));
  EXPECT_NE(VerbHelp().find("pane-limit N"), std::string::npos);
}

// The Win32 stand-in's control channel takes the client's world events in
// the script's own words, by the same table.
TEST(VerbTable, TheControlChannelTakesTheClientEventsAsTheScriptWritesThem) {
  std::string error;
  const auto say = ParseWorldEventLine("say \"Ann\" \"hi \\\"there\\\"\"", error);
  ASSERT_TRUE(say) << error;
  EXPECT_EQ(say->kind, WorldEventKind::kSay);
  EXPECT_EQ(say->name, "Ann");
  EXPECT_EQ(say->text, "hi \"there\"");
  const auto hang = ParseWorldEventLine("client-hang 2.25", error);
  ASSERT_TRUE(hang) << error;
  EXPECT_EQ(hang->duration, 2250);
  EXPECT_FALSE(ParseWorldEventLine("say Ann hi", error));
  EXPECT_FALSE(error.empty());
  for (const char* other : {"start \"Jo\" welcome \"W\" \"Lobby\"", "menu red", "pane", "end"}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(ParseWorldEventLine(other, error));
    EXPECT_TRUE(error.empty()) << error;  // not its business: the channel reads it itself
  }
  for (const WorldEventRow& row : WorldEventRows()) {
    SCOPED_TRACE(std::string(row.name));
    // Known, whatever its arguments: taken, or refused with a reason.
    const bool known = ParseWorldEventLine(std::string(row.name), error).has_value() || !error.empty();
    EXPECT_TRUE(known);
    // And refused as the script refuses it.
    std::string script_error;
    const std::string bad = std::string(row.name) + " \"x\" \"y\" \"z\"";
    EXPECT_FALSE(ParseWorldEventLine(bad, error));
    EXPECT_FALSE(ParseAction(bad, script_error));
    EXPECT_EQ(error, script_error);
  }
}

}  // namespace
}  // namespace rovanta
