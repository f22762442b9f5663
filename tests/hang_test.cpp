// A client that hangs for a minute in the middle of an idle block, of an
// answer and of "ims on". The user asks for the help box every quarter of a
// second throughout: the program must show it at most five seconds late while
// it waits on the client, on time once the client counts as hung and once it
// answers again, and must not post anything twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "sim_run.h"

namespace rovanta {
namespace {

using testing::Grep;
using testing::RunScript;
using testing::TraceEvent;
using testing::TraceMillis;

struct HangCase {
  const char* what;
  const char* before;  // the timed lines up to the hang
  Millis hang;         // when the client stops answering, for 60 s
};

const HangCase kCases[] = {
    {"idle block", "4 menu regularidleon\n", 64500},
    {"answer", "4 menu imansweron\n10 im \"Bob\" \"are you there?\"\n", 10500},
    {"ims on", "10 menu imson\n", 10000},
};

std::string Seconds(Millis t) {
  return std::to_string(t / 1000) + "." + std::to_string(1000 + t % 1000).substr(1);
}

TEST(HangTest, NoMessageBlocksLongerThanFiveSecondsAndNothingIsPostedTwice) {
  constexpr Millis kProbe = 250;
  for (const HangCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const Millis first = c.hang, last = c.hang + 75000;
    std::string script = std::string(c.before) + Seconds(c.hang) + " client-hang 60\n";
    std::vector<Millis> asked;
    for (Millis t = first; t <= last; t += kProbe) {
      script += Seconds(t) + " menu help\n";
      asked.push_back(t);
    }
    script += Seconds(last + 1000) + " end\n";
    const std::vector<std::string> trace = RunScript(script);
    ASSERT_EQ(TraceEvent(trace.back()), "end");

    const std::vector<std::string> shown = Grep(trace, " msgbox ");
    ASSERT_EQ(shown.size(), asked.size());
    Millis worst = 0;
    for (std::size_t i = 0; i < asked.size(); ++i) {
      const Millis late = TraceMillis(shown[i]) - asked[i];
      worst = std::max(worst, late);
      EXPECT_LE(late, 5000) << "asked at " << asked[i];
      // Once the client answers again, the program is at once at hand.
      if (asked[i] >= c.hang + 60000) {
        EXPECT_EQ(late, 0) << "asked at " << asked[i];
      }
    }
    EXPECT_GT(worst, 0);  // the program did wait on the client at some point

    // What the client took and what the program logged, each once at most.
    std::map<std::string, int> seen;
    for (const std::string& line : trace) {
      const std::string event = TraceEvent(line);
      if (event.rfind("log ", 0) == 0 || event.rfind("im-", 0) == 0 ||
          event.rfind("keyword ", 0) == 0 || event.rfind("ims ", 0) == 0) {
        EXPECT_EQ(++seen[event], 1) << line;
      }
    }
  }
}

}  // namespace
}  // namespace rovanta
