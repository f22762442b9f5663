// rovanta.exe killed again and again at random moments while IMs come: each
// IM gets its two replies once across the kills (the next start gives those
// a window's pane does not show yet), and each is closed once.
#include "win32/rovanta_test.h"
//
#include <algorithm>
#include <cstdint>
#include <string>

namespace rovanta {
namespace {

using KillLoopTest = RovantaTest;

TEST_F(KillLoopTest, EveryImIsAnsweredOnceAcrossThirtyKills) {
  constexpr int kKills = 30;
  std::uint32_t seed = 12345;
  const auto random_ms = [&seed](std::uint32_t most) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<DWORD>((seed >> 8) % most);
  };
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    ASSERT_NO_FATAL_FAILURE(Start());
    Choose("imansweron");
    client_.Command("im \"P" + std::to_string(kill) + "\" \"hello there\"");
    // At any moment of the answer: before its entry, between it and the
    // replies, between them, before the close.
    Sleep(random_ms(4000));
    program_->Kill();
    Saw("\x01", 0);  // the events so far, kept
  }
  ASSERT_NO_FATAL_FAILURE(Start());
  Choose("imansweron");
  const auto closed = [&] {
    return std::count_if(Seen().begin(), Seen().end(),
                         [](const std::string& e) { return e.find("im-closed ") != std::string::npos; });
  };
  WaitFor(
      [&] {
        Saw("\x01", 0);
        return closed() >= kKills;
      },
      90000);
  // A reply that would come twice has come by now.
  Saw("\x01", 3000);
  for (int n = 0; n < kKills; ++n) {
    const std::string who = "\"P" + std::to_string(n) + "\"";
    int reasons = 0, adverts = 0, closes = 0;
    for (const std::string& e : Seen()) {
      if (e.find("im-reply " + who) != std::string::npos)
        ++(e.find("get Rovanta") != std::string::npos ? adverts : reasons);
      if (e.find("im-closed " + who) != std::string::npos) ++closes;
    }
    EXPECT_EQ(reasons, 1) << who;
    EXPECT_EQ(adverts, 1) << who;
    EXPECT_EQ(closes, 1) << who;
  }
}

}  // namespace
}  // namespace rovanta
