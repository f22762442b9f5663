#include "program/messages/wildcard.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "tests/reference_wildcard.h"

namespace rovanta {
namespace {

struct Case {
  const char* pattern;
  const char* text;
  bool match;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << '"' << c.pattern << "\" against \"" << c.text << '"';
}

// Each case holds for both matchers, so the table checks the reference too.
const Case kCases[] = {
    // A plain trigger with the " *" the capture appends.
    {"msg *", "msg hello", true},
    {"msg *", "msg ", true},
    {"msg *", "msg  two blanks", true},
    {"msg *", "msg", false},
    {"msg *", "msghello", false},
    {"msg *", "hello msg hi", false},
    {"msg *", " msg hi", false},
    {"msg *", "MSG hello", false},  // the caller lower-cases both sides
    // Whole-text anchoring and stars.
    {"", "", true},
    {"", "a", false},
    {"*", "", true},
    {"**", "abc", true},
    {"a*", "a", true},
    {"*a", "ba", true},
    {"*a", "ab", false},
    {"a*b", "ab", true},
    {"a*b", "aXYZb", true},
    {"a*b", "abc", false},
    {"*a*b*", "xxaxxbxx", true},
    {"*a*b*", "xxbxxaxx", false},
    {"*ab", "aab", true},
    {"*aab", "aaab", true},
    {"a*a*a", "aa", false},
    // "?" and "#".
    {"a?c", "abc", true},
    {"a?c", "ac", false},
    {"a?c", "abbc", false},
    {"?", "", false},
    {"#1 *", "21 hi", true},
    {"#1 *", "a1 hi", false},
    {"#1 *", "1 hi", false},
    {"###", "007", true},
    {"#", "\xD9\xA3", false},  // ARABIC-INDIC DIGIT THREE is no digit here
    // Lists, ranges and negated lists.
    {"[abc]", "b", true},
    {"[abc]", "d", false},
    {"[abc]", "", false},
    {"[a-c]x", "bx", true},
    {"[a-c]x", "dx", false},
    {"[a-cx-z]", "y", true},
    {"[a-cx-z]", "m", false},
    {"[!a-c]", "d", true},
    {"[!a-c]", "b", false},
    {"[!a-c]", "", false},
    {"[0-9][0-9]", "42", true},
    {"[*?#[]", "*", true},
    {"[*?#[]", "[", true},
    {"[*?#[]", "a", false},
    {"[a!]", "!", true},  // "!" only negates in first place
    {"[a!]", "b", false},
    // Corner lists: empty, negated empty, descending, "-" at either end.
    {"[]", "a", false},
    {"[]", "", false},
    {"[]]", "]", false},  // the empty list, then a plain "]"
    {"[]]", "]]", false},
    {"[!]]", "a]", true},
    {"[!]]", "a", false},
    {"[!]", "a", true},
    {"[!]", "\xC3\xA9", true},
    {"[!]", "", false},
    {"[!]", "ab", false},
    {"[z-a]", "m", false},
    {"[z-a]", "z", false},
    {"[!z-a]", "m", true},
    {"[-a]", "-", true},
    {"[-a]", "b", false},
    {"[a-]", "-", true},
    {"[a-]", "a", true},
    {"[!-]", "-", false},
    {"[!-]", "x", true},
    {"[a-c-e]", "-", true},
    {"[a-c-e]", "d", false},
    {"[a-c-e]", "e", true},
    {"[--/]", ".", false},  // a leading "-" is plain: "-", "-" and "/"
    {"[--/]", "/", true},
    {"[a--]", "a", false},  // "a" down to "-" is descending
    {"[--a]", "1", false},
    {"[!--a]", "1", true},
    {"[+--]", ",", true},  // "+" to "-", a range that ends at "-"
    // A "[" without its "]" stands for itself; what follows reads normally.
    {"[abc", "[abc", true},
    {"[abc", "a", false},
    {"[a*", "[abc", true},
    {"[?", "[z", true},
    {"x[", "x[", true},
    {"x[", "x", false},
    {"a]", "a]", true},
    {"[a]b[", "ab[", true},
    // Code points, not bytes.
    {"?", "\xC3\xA9", true},  // é
    {"??", "\xC3\xA9", false},
    {"caf?", "caf\xC3\xA9", true},
    {"caf\xC3\xA9 *", "caf\xC3\xA9 au lait", true},
    {"[\xC3\xA0-\xC3\xBC]", "\xC3\xB6", true},   // [à-ü] takes ö
    {"[\xC3\xA0-\xC3\xBC]", "\xC3\xBF", false},  // but not ÿ
    {"[!\xC3\xA9]", "e", true},
    {"?", "\xF0\x9F\x98\x80", true},  // one code point outside the BMP
    // Malformed UTF-8 reads as U+FFFD, one per bad byte.
    {"\xFF", "\xFE", true},
    {"\xEF\xBF\xBD", "\xFF", true},
    {"?", "\xC3", true},
    {"??", "\xE9\x80", true},
    {"caf\xC3\xA9", "caf\xE9", false},
    {"*\xEF\xBF\xBD", "\xC3\xA9", false},  // a star takes whole characters
    {"*\xEF\xBF\xBD", "x\xA9", true},
};

class MatcherTable : public ::testing::TestWithParam<Case> {};

TEST_P(MatcherTable, WildcardMatch) {
  EXPECT_EQ(WildcardMatch(GetParam().text, GetParam().pattern), GetParam().match);
  EXPECT_EQ(WalkWildcardMatch(GetParam().text, GetParam().pattern), GetParam().match);
  EXPECT_EQ(MachineWildcardMatch(GetParam().text, GetParam().pattern), GetParam().match);
}

TEST_P(MatcherTable, Reference) {
  EXPECT_EQ(testing::ReferenceWildcardMatch(GetParam().text, GetParam().pattern),
            GetParam().match);
}

INSTANTIATE_TEST_SUITE_P(Cases, MatcherTable, ::testing::ValuesIn(kCases));

// The capture's own composition: trigger and text both lower-cased, the
// trigger followed by " *".
TEST(WildcardMatch, PlainTriggerAsTheCaptureFormsIt) {
  const auto taken = [](std::string_view trigger, std::string_view line) {
    return WildcardMatch(LowerLatin1(line), LowerLatin1(std::string(trigger) + " *"));
  };
  EXPECT_TRUE(taken("Msg", "MSG hello"));
  EXPECT_TRUE(taken("Msg", "mSg "));
  EXPECT_FALSE(taken("Msg", "MSG"));
  EXPECT_TRUE(taken("\xC3\x89lan", "\xC3\xA9LAN hi"));  // Élan / éLAN
}

// Every pattern of up to four symbols from a small alphabet rich in specials,
// against every text of up to three characters: the two matchers agree.
TEST(WildcardMatch, AgreesWithReferenceOnAllSmallInputs) {
  const std::vector<std::string> pattern_symbols = {"a", "*", "?", "#",
                                                    "[", "]", "!", "-"};
  const std::vector<std::string> text_symbols = {"a", "1", "-", "]"};
  const auto all_up_to = [](const std::vector<std::string>& symbols, int max_len) {
    std::vector<std::string> out = {""};
    std::size_t from = 0;
    for (int len = 1; len <= max_len; ++len) {
      const std::size_t to = out.size();
      for (std::size_t k = from; k < to; ++k) {
        for (const std::string& s : symbols) out.push_back(out[k] + s);
      }
      from = to;
    }
    return out;
  };
  const std::vector<std::string> patterns = all_up_to(pattern_symbols, 4);
  const std::vector<std::string> texts = all_up_to(text_symbols, 3);
  int disagreements = 0;
  for (const std::string& p : patterns) {
    for (const std::string& t : texts) {
      const bool expected = testing::ReferenceWildcardMatch(t, p);
      const bool agree = WildcardMatch(t, p) == expected && WalkWildcardMatch(t, p) == expected &&
                         MachineWildcardMatch(t, p) == expected;
      if (!agree && ++disagreements <= 10) {
        ADD_FAILURE() << '"' << p << "\" against \"" << t << "\": reference says "
                      << expected;
      }
    }
  }
  EXPECT_EQ(disagreements, 0);
}

// Many stars between characters the text never holds: a backtracking matcher
// would try a vast number of splits; this one must still come back, with the
// right answer. How fast is the benchmark's business.
TEST(WildcardMatch, ManyStarsOverALongTextComeBack) {
  const std::string text(100 * 1024, 'a');
  std::string pattern;
  for (int k = 0; k < 50; ++k) pattern += "*a";
  EXPECT_TRUE(WildcardMatch(text, pattern));
  EXPECT_FALSE(WildcardMatch(text, pattern + "*b"));
  EXPECT_FALSE(WildcardMatch(text, pattern + "b"));

  std::string never;
  for (int k = 0; k < 50; ++k) never += "*x";
  EXPECT_FALSE(WildcardMatch(text, never + "*"));
  EXPECT_TRUE(WildcardMatch(text + "x", "*x"));
  // The same through the machine alone, which the walk may not have needed.
  EXPECT_TRUE(MachineWildcardMatch(text, pattern));
  EXPECT_FALSE(MachineWildcardMatch(text, pattern + "*b"));
  EXPECT_FALSE(MachineWildcardMatch(text, never + "*"));
}

// Patterns that fill one machine word exactly, or spill by one state, with a
// star on either side of the seam: the match must carry across words.
TEST(WildcardMatch, PatternsAcrossWordSeams) {
  const auto match = [](const std::string& text, const std::string& pattern) {
    const bool machine = MachineWildcardMatch(text, pattern);
    EXPECT_EQ(WildcardMatch(text, pattern), machine) << pattern;
    return machine;
  };
  for (std::size_t letters : {62u, 63u, 64u, 65u, 127u, 128u, 129u, 200u}) {
    SCOPED_TRACE(letters);
    const std::string run(letters, 'a');
    EXPECT_TRUE(match(run, run));
    EXPECT_FALSE(match(run + "a", run));
    EXPECT_FALSE(match(run.substr(1), run));
    EXPECT_TRUE(match("xx" + run + "yy", "*" + run + "*"));
    EXPECT_TRUE(match(run + "zzz", run + "*"));
    EXPECT_FALSE(match(run + "zzz", run + "?"));
    std::string seam = run;
    seam.insert(letters / 2, "*");
    EXPECT_TRUE(match(run.substr(0, letters / 2) + "middle" + run.substr(letters / 2), seam));
    EXPECT_FALSE(match(run.substr(0, letters / 2) + "middle" + run.substr(letters / 2 + 1),
                               seam));
  }
}

// Long lines and long patterns, held to the reference: each pattern is drawn
// from a text of its own (characters kept, turned into "?", "#" or a list,
// runs replaced by stars), then both are sometimes altered, so that matches
// and near-misses both come up often. Patterns run past two machine words.
TEST(WildcardMatch, AgreesWithReferenceOnLongRandomInputs) {
  std::mt19937 random(20261220);
  const auto pick = [&](std::size_t n) {
    return static_cast<std::size_t>(std::uniform_int_distribution<std::size_t>(0, n - 1)(random));
  };
  const std::vector<std::string> alphabet = {
      "a", "b", "c", "1", "7", "-", "]", "[", "!", " ",
      "\xC3\xA9", "\xC3\xB6", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xFF", "\xC3"};
  // "[" alone may open a list with a later "]"; as a list of one it cannot.
  const auto literal = [](const std::string& c) { return c == "[" ? std::string("[[]") : c; };
  int disagreements = 0, matches = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> chars;
    const std::size_t length = 1 + pick(round % 3 == 0 ? 600 : 160);
    for (std::size_t k = 0; k < length; ++k) chars.push_back(alphabet[pick(alphabet.size())]);
    std::string text, pattern;
    for (std::size_t k = 0; k < chars.size(); ++k) {
      const std::string& c = chars[k];
      text += c;
      switch (pick(12)) {
        case 0: pattern += "?"; break;
        case 1: pattern += (c == "1" || c == "7") ? "#" : literal(c); break;
        case 2: pattern += (c == "]" || c == "!") ? literal(c) : "[" + c + "a-c\xC3\xA0-\xC3\xBF]"; break;
        case 3: pattern += c == "b" ? "[!c]" : "[!b]"; break;
        case 4:  // a star for this character and a few more
          pattern += "*";
          for (std::size_t extra = pick(4); extra > 0 && k + 1 < chars.size(); --extra) {
            text += chars[++k];
          }
          break;
        default: pattern += literal(c);
      }
    }
    if (pick(3) == 0) text.insert(pick(text.size() + 1), alphabet[pick(alphabet.size())]);
    if (pick(3) == 0) pattern.insert(pick(pattern.size() + 1), pick(2) ? "*" : "#");
    for (const std::string& p : {pattern, "*" + pattern.substr(pattern.size() / 3) + "*"}) {
      const bool expected = testing::ReferenceWildcardMatch(text, p);
      matches += expected;
      const bool agree = WildcardMatch(text, p) == expected &&
                         MachineWildcardMatch(text, p) == expected;
      if (!agree && ++disagreements <= 5) {
        ADD_FAILURE() << "round " << round << ": reference says " << expected << " for \"" << p
                      << "\" against \"" << text << '"';
      }
    }
  }
  EXPECT_EQ(disagreements, 0);
  // Both answers come up often enough to mean something.
  EXPECT_GT(matches, 150);
  EXPECT_LT(matches, 450);
}

}  // namespace
}  // namespace rovanta
