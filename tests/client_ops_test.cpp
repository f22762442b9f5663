// The client operations against the simulated desktop, with windows built by
// hand where a case needs a shape the stand-in client never makes: what only
// virtual time can pin down (how long a wait lasts, what a call leaves for
// the next step). The cases that hold in every world, the Win32 stand-in
// under Wine included, are in client_world_test.cpp.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "program/client/client_ops.h"
#include "core/text.h"
#include "world/desktop_world.h"

namespace rovanta {
namespace {

namespace cls = client_class;

struct Seen : ClientObserver {
  std::vector<std::string> events;
  void Chat(const std::string& t) override { events.push_back("chat " + t); }
  void ChatOther(const std::string& r, const std::string& t) override {
    events.push_back("chat-other " + r + " " + t);
  }
  void Keyword(const std::string& t) override { events.push_back("keyword " + t); }
  void ImSent(const std::string& to, const std::string& t) override {
    events.push_back("im-sent " + to + " " + t);
  }
  void Notice(const std::string&) override { events.push_back("notice"); }
  void NoticeDismissed() override { events.push_back("notice-dismissed"); }
  void ImReply(const std::string& w, const std::string& t) override {
    events.push_back("im-reply " + w + " " + t);
  }
  void ImClosed(const std::string& w) override { events.push_back("im-closed " + w); }
  void ImsSwitched(bool on) override { events.push_back(on ? "ims on" : "ims off"); }
  void ImHeld(const std::string& f) override { events.push_back("im-held " + f); }
};

class ClientOpsTest : public ::testing::Test, public DesktopWorld {
 protected:
  ClientOpsTest() : ops(desktop, loop) { client.SetObserver(&seen); }

  void Start(ClientSetup setup = {}) { client.Start(setup); }
  Hwnd Mdi() { return ops.FindMdiArea(); }
  Hwnd Child(Hwnd parent, const char* c, std::string text = "") {
    return desktop.Create(parent, c, Utf8ToAnsi(text), nullptr);
  }
  std::string PaneOf(Hwnd room) { return AnsiToUtf8(desktop.Text(ops.NthChild(room, cls::RichText, 1))); }

  Seen seen;
  ClientOps ops;
};

TEST_F(ClientOpsTest, SendInstantMessageSendsAndTheWindowCloses) {
  Start();
  const Millis before = loop.Now();
  ops.SendInstantMessage("$IM_OFF", "=)");
  EXPECT_EQ(loop.Now(), before);
  const std::vector<std::string> want = {"keyword aol://9293:$IM_OFF", "im-sent $IM_OFF =)",
                                         "ims off"};
  EXPECT_EQ(seen.events, want);
  EXPECT_EQ(client.SendImWindows(), 0);
}

TEST_F(ClientOpsTest, TheNoticeBoxIsDismissedAndTheWindowClosed) {
  Start();
  client.NoticeOnNextSend();
  ops.SendInstantMessage("Bob", "hi");
  EXPECT_TRUE(client.NoticeShown());
  EXPECT_EQ(client.SendImWindows(), 1);
  loop.RunPending();  // the posted key presses and close
  EXPECT_FALSE(client.NoticeShown());
  EXPECT_EQ(client.SendImWindows(), 0);
  EXPECT_EQ(seen.events.back(), "notice-dismissed");
}

// Records the messages a window of our own is sent or posted.
struct Recorder : WindowProc {
  std::vector<std::uint32_t> got;
  std::optional<LResult> Handle(Hwnd, std::uint32_t msg, WParam, LParam) override {
    got.push_back(msg);
    return std::nullopt;
  }
};

TEST_F(ClientOpsTest, ANoticeAlreadyOpenEndsTheSecondWaitAtOnce) {
  Start();
  const Hwnd notice = desktop.Create(0, cls::Dialog, kNoticeCaption, nullptr);
  auto button = std::make_shared<Recorder>();
  desktop.Create(notice, cls::Button, "OK", button);
  const Millis before = loop.Now();
  ops.SendInstantMessage("Cy", "hi");
  EXPECT_EQ(loop.Now(), before);
  loop.RunPending();
  const std::vector<std::uint32_t> presses = {wm::KeyDown, wm::KeyUp};
  EXPECT_EQ(button->got, presses);
}

TEST_F(ClientOpsTest, SendInstantMessageGivesUpAfterItsBoundedWaits) {
  Start();
  client.IgnoreKeywords();
  const Millis before = loop.Now();
  ops.SendInstantMessage("Bob", "hi");
  EXPECT_EQ(loop.Now() - before, kImWaitLimit);
  EXPECT_TRUE(seen.events.empty());
}

TEST_F(ClientOpsTest, AnOpenSendWindowIsTheOneFilled) {
  Start();
  client.IgnoreKeywords();
  // A window with fewer than nine icons is no good; one made by hand with all
  // of them, on top, is used, and the keyword is not needed.
  const Hwnd window = Child(Mdi(), cls::Child, kSendImCaption);
  desktop.BringToTop(window);
  for (int i = 0; i < 9; ++i) Child(window, cls::Icon);
  const Hwnd box = Child(window, cls::RichText);
  ops.SendInstantMessage("Bob", "typed");
  EXPECT_EQ(desktop.Text(box), "typed");
}

TEST_F(ClientOpsTest, CaptionsAreComparedExactlyThoughTheDesktopIgnoresLetterCase) {
  Start();
  client.IgnoreKeywords();
  // On top, complete, and captioned as the window is but for letter case:
  // user32 would find it by caption, the operations must not take it.
  const Hwnd window = Child(Mdi(), cls::Child, "send instant message");
  desktop.BringToTop(window);
  for (int i = 0; i < 9; ++i) Child(window, cls::Icon);
  const Hwnd box = Child(window, cls::RichText);
  ASSERT_EQ(desktop.FindWindowEx(Mdi(), 0, cls::Child, kSendImCaption), window);
  const Millis before = loop.Now();
  ops.SendInstantMessage("Bob", "typed");
  EXPECT_EQ(desktop.Text(box), "");
  EXPECT_EQ(loop.Now() - before, kImWaitLimit);
}

// Lines go to the top room's input box as the windows change between them:
// a room destroyed and another made in its windows' slots (new handles), a
// room brought above, an input box destroyed and made again.
TEST_F(ClientOpsTest, LinesFollowTheInputBoxThroughWindowsMadeDestroyedAndMoved) {
  const Hwnd frame = Child(0, cls::Frame);
  const Hwnd mdi = Child(frame, cls::MdiClient);
  const auto room = [&](const char* name) {
    const Hwnd r = Child(mdi, cls::Child, name);
    Child(r, cls::RichText);
    const Hwnd input = Child(r, cls::RichText);
    for (const char* c : {cls::Listbox, cls::Icon, cls::Static}) Child(r, c);
    return std::pair{r, input};
  };
  const auto [a, a_input] = room("A");
  ops.ChatSend("one");
  EXPECT_EQ(desktop.Text(a_input), "one");
  desktop.Destroy(a);
  const auto [b, b_input] = room("B");
  ASSERT_NE(b_input, a_input);
  ops.ChatSend("two");
  EXPECT_EQ(desktop.Text(b_input), "two");
  const auto [c, c_input] = room("C");  // below B
  ops.ChatSend("three");
  EXPECT_EQ(desktop.Text(b_input), "three");
  desktop.BringToTop(c);
  ops.ChatSend("four");
  EXPECT_EQ(desktop.Text(c_input), "four");
  EXPECT_EQ(desktop.Text(b_input), "three");
  desktop.Destroy(c_input);  // C is still the top room, with no input box
  int step = 0;
  EXPECT_EQ(ops.TryChatSend("five", step, 1000), ClientOps::Delivery::Nowhere);
  EXPECT_EQ(desktop.Text(b_input), "three");
  const Hwnd again = Child(c, cls::RichText);
  step = 0;
  EXPECT_EQ(ops.TryChatSend("six", step, 1000), ClientOps::Delivery::Taken);
  EXPECT_EQ(desktop.Text(again), "six");
  desktop.Destroy(frame);
  step = 0;
  EXPECT_EQ(ops.TryChatSend("seven", step, 1000), ClientOps::Delivery::Nowhere);
}

TEST_F(ClientOpsTest, AHungClientCostsEachMessageAtMostFiveSeconds) {
  Start();
  client.Hang(60000);
  const Millis start = loop.Now();
  ops.ChatSend("lost");
  EXPECT_EQ(loop.Now() - start, SimDesktop::kSendTimeout);
  ops.ChatSend("lost at once");  // it counts as hung now
  EXPECT_EQ(loop.Now() - start, SimDesktop::kSendTimeout);
  EXPECT_TRUE(seen.events.empty());
  loop.BlockUntil(start + 60000);
  ops.ChatSend("heard");
  EXPECT_EQ(seen.events.back(), "chat heard");
}

TEST_F(ClientOpsTest, AShortHangIsWaitedOut) {
  Start();
  client.Hang(2000);
  const Millis start = loop.Now();
  ops.ChatSend("late");
  EXPECT_EQ(loop.Now() - start, 2000);
  EXPECT_EQ(seen.events.back(), "chat late");
}

TEST(RoundToEvenSecondTest, HalvesGoToTheEvenSecond) {
  EXPECT_EQ(RoundToEvenSecond(0), 0);
  EXPECT_EQ(RoundToEvenSecond(499), 0);
  EXPECT_EQ(RoundToEvenSecond(500), 0);
  EXPECT_EQ(RoundToEvenSecond(501), 1000);
  EXPECT_EQ(RoundToEvenSecond(1500), 2000);
  EXPECT_EQ(RoundToEvenSecond(2500), 2000);
  EXPECT_EQ(RoundToEvenSecond(-500), 0);
  EXPECT_EQ(RoundToEvenSecond(-1500), -2000);
}

TEST(PauseTest, StartsAtTheNearestSecondAndEndsOnTheClock) {
  struct Case {
    Millis start;  // time of day
    int seconds;
    Millis end;
  };
  const Case cases[] = {
      {1000, 1, 2000},  {1499, 1, 2000},  {1500, 1, 3000},  {2500, 1, 3000},
      {2501, 1, 4000},  {1000, 0, 1000},  {1400, 0, 1400},  {1600, 0, 2000},
      {3500, 0, 4000},  {2500, 0, 2500},  {1000, -3, 1000}, {1000, 3, 4000},
      // Across midnight the clock goes on, so the pause still lasts its time.
      {86399500, 1, 86401000}, {86399700, 2, 86402000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.start << " + " << c.seconds);
    DesktopWorld world(c.start);
    ClientOps ops(world.desktop, world.loop);
    ops.Pause(c.seconds);
    EXPECT_EQ(world.loop.Now(), c.end);
  }
}

TEST(PauseTest, AnEndedPauseRunsNothing) {
  DesktopWorld world(1400);
  VirtualLoop& loop = world.loop;
  ClientOps ops(world.desktop, loop);
  bool ran = false;
  loop.Post([&] { ran = true; });
  ops.Pause(0);
  EXPECT_FALSE(ran);
  ops.Pause(1);
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace rovanta
