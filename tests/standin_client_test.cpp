// The stand-in client's real-client habits on the simulated desktop, where
// virtual time and the change notices pin them down exactly: a capped chat
// pane, and IM windows built in steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/client/client_ops.h"
#include "world/client_text.h"
#include "world/desktop_world.h"

namespace rovanta {
namespace {

namespace cls = client_class;

// A break or a NUL becomes a blank wherever it stands in a long line, in the
// name and in the text alike, and every other byte stays as it is.
TEST(PaneLineTest, ABreakAnywhereInALongLineBecomesABlank) {
  // Each of the 40 places is tried in turn, so a break is met at the first byte, at the last and
  // at every offset between.
  for (std::size_t at = 0; at < 40; ++at) {
    for (char c : {'\r', '\n', '\0'}) {
      std::string text;
      // The bytes run from 14 to 255, above NUL (0), line feed (10) and carriage return (13), so
      // the only break in the text is the one planted at `at`. The step of 41 shares no factor
      // with 242, so all 40 bytes differ, and many have the high bit set.
      for (std::size_t k = 0; k < 40; ++k) text += static_cast<char>(14 + (k * 41) % 242);
      std::string want = text;
      text[at] = c;
      want[at] = ' ';
      SCOPED_TRACE(std::to_string(at) + " " + std::to_string(int{c}));
      EXPECT_EQ(PaneLine("Ann", text), "Ann:\t" + want + "\r\n");
      EXPECT_EQ(OneLine(text), want);
      // The cut makes the break the last byte of the name, and at 0 the whole name. The blank must
      // stay at the end, not be trimmed away.
      EXPECT_EQ(ShownName(text.substr(0, at + 1)), want.substr(0, at + 1));
    }
  }
}

// Made in a buffer that holds text already, a line comes after it as it
// comes alone, and what stood there is left as it was (a colon at its end
// before a name that begins with a tab included).
TEST(PaneLineTest, ALineAddedToABufferFollowsWhatStands) {
  // The explicit length of 3 keeps the NUL inside the last name; built from the bare literal, the
  // string would end at "x".
  const std::string names[] = {"", "Ann", "\tTab", "a:\tb\r\n", std::string("x\0y", 3)};
  const std::string texts[] = {"", "hi", "a\r\nb", std::string(100, '\n') + "end"};
  // Joined to the name "\tTab", the second buffer makes a ":\t" across the seam, which must not be
  // taken for the separator of the line being added.
  for (const std::string& before : {std::string(), std::string("Bob:\tyo\r\nCy:"),
                                    std::string(300, 'w')}) {
    for (const std::string& name : names) {
      for (const std::string& text : texts) {
        std::string line = before;
        AppendPaneLine(line, name, text);
        EXPECT_EQ(line, before + PaneLine(name, text)) << name << " " << text;
      }
    }
  }
}

// The new line counts towards the limit but is never cut or dropped itself, even when it alone is
// too long; old lines go whole, so the pane may end well below the limit.
TEST(CappedPaneTest, WholeLinesGoFromTheTopUntilThePaneFits) {
  struct Case {
    const char* name;
    std::string pane;
    std::string line;
    // In bytes, line ends included; 0 means no limit.
    std::size_t limit;
    std::string want;
  };
  const std::string a = "A:\ta\r\n", b = "B:\tbb\r\n", c = "C:\tccc\r\n";  // 6, 7, 8
  // In "several lines go at once" the total is 6 + 7 + 6 + 7 + 8 = 34. Dropping from the top gives
  // 28, then 21, then 15, which just fits, so b + c remain.
  const Case cases[] = {
      {"no limit keeps all", a + b, c, 0, a + b + c},
      {"under the limit", a, b, 100, a + b},
      {"exactly the limit", a + b, c, 21, a + b + c},
      {"one over drops the top line", a + b, c, 20, b + c},
      {"several lines go at once", a + b + a + b, c, 15, b + c},
      {"a line longer than the limit stands alone", a + b, std::string(30, 'x') + "\r\n", 10,
       std::string(30, 'x') + "\r\n"},
      {"a limit of one keeps the new line alone", a, b, 1, b},
      {"into an empty pane", "", c, 8, c},
      {"old text without a line end goes as one", "no end", a, 8, a},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(WithCappedLine(k.pane, k.line, k.limit), k.want);
  }
}

// The world is a base class, so its desktop and loop exist before `ops` is made from them. Each
// test gets a fresh world and a clock origin of its own.
class HabitsTest : public ::testing::Test, public DesktopWorld {
 protected:
  HabitsTest() : ops(desktop, loop) {}

  Hwnd RoomPane() { return ops.NthChild(ops.FindChatRoom(), cls::RichText, 1); }
  // Runs the world up to `when` ms after the start, and what is due then.
  void RunTo(Millis when) {
    // The condition is never true, so the wait lasts until the time itself; the pending run after
    // it takes in work due at exactly that moment. Times count from `start`, not from the last
    // call: RunTo(10005) after RunTo(10000) moves on 5 ms.
    loop.RunNow([&] {
      loop.WaitUntil(start + when, [] { return false; });
      loop.RunPending();
    });
  }

  const Millis start = loop.Now();
  ClientOps ops;
};

// With a limit of 30, Ann's 22 and Bob's 13 make 35, so Ann's line goes. "Jo Smith:\tmine\r\n"
// adds 16 to Bob's 13, and 29 fits. A trim made as a change of its own would show as an extra
// entry in `seen`.
TEST_F(HabitsTest, ATrimAndItsNewLineComeInOneChange) {
  ClientSetup setup;
  setup.pane_limit = 30;
  client.Start(setup);
  const Hwnd pane = RoomPane();
  client.Say("Ann", "first line here");  // 22 characters
  std::vector<std::string> seen;
  const WindowSystem::ListenerId listener =
      desktop.AddChangeListener([&](Hwnd window, WindowChange change) {
        if (window == pane && change == WindowChange::TextChanged)
          seen.emplace_back(desktop.Text(pane));
      });
  client.Say("Bob", "second");
  ops.ChatSend("mine");
  EXPECT_EQ(seen, (std::vector<std::string>{"Bob:\tsecond\r\n",
                                            "Bob:\tsecond\r\nJo Smith:\tmine\r\n"}));
  // The listener holds references to locals of this test, while the desktop belongs to the fixture
  // and outlives them.
  desktop.RemoveChangeListener(listener);
  // IM panes keep everything.
  client.Im("Cy", std::string(40, 'c'));
  // The first line alone is 46 characters, already past the limit of 30 set for the chat pane.
  client.Im("Cy", "more");
  EXPECT_EQ(ops.GetControlText(ops.NthChild(ops.FindInstantMessage(), cls::RichText, 1)),
            "Cy:\t" + std::string(40, 'c') + "\r\nCy:\tmore\r\n");
}

// With a step of 15 ms, the captioned window comes at 10000, its controls at 10015 and its text at
// 10030. The checks at 10014 and 10029 pin each step to the millisecond.
TEST_F(HabitsTest, AnImWindowIsBuiltInSteps) {
  ClientSetup setup;
  setup.im_build = 15;
  client.Start(setup);
  RunTo(10000);
  client.Im("Bob", "hey");
  const Hwnd im = ops.FindInstantMessage();
  ASSERT_NE(im, 0u);
  EXPECT_EQ(ops.GetWindowCaption(im), ">Instant Message From: Bob");
  EXPECT_EQ(ops.NthChild(im, cls::RichText, 1), 0u);
  RunTo(10005);
  // Joining does not restart the steps: both lines still appear at 10030, in the order they came.
  client.Im("Bob", "still there?");  // joins the window being built
  RunTo(10014);
  EXPECT_EQ(ops.NthChild(im, cls::RichText, 1), 0u);
  RunTo(10015);
  const Hwnd conversation = ops.NthChild(im, cls::RichText, 1);
  ASSERT_NE(conversation, 0u);
  EXPECT_NE(ops.NthChild(im, cls::RichText, 2), 0u);
  EXPECT_NE(ops.NthChild(im, cls::Icon, 9), 0u);
  EXPECT_EQ(ops.GetControlText(conversation), "");
  RunTo(10029);
  EXPECT_EQ(ops.GetControlText(conversation), "");
  RunTo(10030);
  EXPECT_EQ(ops.GetControlText(conversation), "Bob:\they\r\nBob:\tstill there?\r\n");
  // Once the window is complete, a line no longer waits for any step.
  client.Im("Bob", "now at once");
  EXPECT_EQ(ops.GetControlText(conversation),
            "Bob:\they\r\nBob:\tstill there?\r\nBob:\tnow at once\r\n");
}

// The step due at 15 is held until the hang ends at 1000. The next is counted from when that one
// ran, so the text comes at 1015, not together with the controls.
TEST_F(HabitsTest, AHungClientBuildsNothingUntilItAnswersAgain) {
  ClientSetup setup;
  setup.im_build = 15;
  client.Start(setup);
  client.Im("Bob", "hey");
  const Hwnd im = ops.FindInstantMessage();
  client.Hang(1000);
  RunTo(999);
  EXPECT_EQ(ops.NthChild(im, cls::RichText, 1), 0u);
  RunTo(1000);
  const Hwnd conversation = ops.NthChild(im, cls::RichText, 1);
  ASSERT_NE(conversation, 0u);
  EXPECT_EQ(desktop.Text(conversation), "");
  RunTo(1015);
  EXPECT_EQ(desktop.Text(conversation), "Bob:\they\r\n");
}

TEST_F(HabitsTest, WhatMembersSayOrSendDuringAHangComesWhenItEnds) {
  client.Start(ClientSetup{});
  // Taken now, because the side room opened later becomes the top room; this handle goes on
  // meaning the first room's pane.
  const Hwnd pane = RoomPane();
  client.Say("Ann", "before");
  client.Hang(2000);
  RunTo(500);
  client.Say("Ann", "during one");
  client.Im("Bob", "hey");
  client.RoomOpen("Side Room");
  client.Say("Cy", "in the side room");
  RunTo(1999);
  // Nothing is built, changed or closed meanwhile.
  EXPECT_EQ(desktop.Text(pane), "Ann:\tbefore\r\n");
  EXPECT_EQ(ops.FindInstantMessage(), 0u);
  EXPECT_EQ(client.RoomNames(), (std::vector<std::string>{"Lobby 12"}));
  RunTo(2000);
  EXPECT_EQ(desktop.Text(pane), "Ann:\tbefore\r\nAnn:\tduring one\r\n");
  EXPECT_EQ(ops.GetControlText(ops.NthChild(ops.FindInstantMessage(), cls::RichText, 1)),
            "Bob:\they\r\n");
  // What was held back is played in its order: the side room opens before Cy speaks, so his line
  // lands there and not in the lobby.
  EXPECT_EQ(client.RoomNames(), (std::vector<std::string>{"Side Room", "Lobby 12"}));
  EXPECT_EQ(client.TopRoomPane(), "Cy:\tin the side room\r\n");
}

TEST_F(HabitsTest, AWindowClosedWhileBuiltIsNotBuiltFurther) {
  ClientSetup setup;
  setup.im_build = 15;
  client.Start(setup);
  client.Im("Bob", "hey");
  ops.CloseWindow(ops.FindInstantMessage());
  // Still before the closed window's first step at 15, so the new window is begun while that step
  // would be pending.
  RunTo(5);
  EXPECT_EQ(ops.FindInstantMessage(), 0u);
  client.Im("Bob", "again");  // a new window, built afresh
  const Hwnd again = ops.FindInstantMessage();
  ASSERT_NE(again, 0u);
  // The new window's steps fall at 20 and 35, and the old one's would fall at 15 and 30; by 50 all
  // are past, and "hey" must not have reached the new window.
  RunTo(50);
  EXPECT_EQ(ops.GetControlText(ops.NthChild(again, cls::RichText, 1)), "Bob:\tagain\r\n");

  // Nor once the whole client has gone, or come back.
  client.Im("Cy", "hi");
  client.Quit();
  client.Start(setup);
  // Cy's window was begun at 50, so its steps would fall at 65 and 80, after the client has
  // started again.
  RunTo(100);
  EXPECT_EQ(ops.FindInstantMessage(), 0u);
}

// All kinds of event share one list, so a comparison checks their order and that nothing else
// happened.
struct Sent : ClientObserver {
  std::vector<std::string> events;
  void ImSent(const std::string& to, const std::string& t) override {
    events.push_back("im-sent " + to + " " + t);
  }
  void Notice(const std::string&) override { events.push_back("notice"); }
  void NoticeDismissed() override { events.push_back("notice-dismissed"); }
  void ImReply(const std::string& w, const std::string& t) override {
    events.push_back("im-reply " + w + " " + t);
  }
};

TEST(PressesTest, IconsAndTheNoticeButtonActOnAPressAndARelease) {
  DesktopWorld world;
  VirtualLoop& loop = world.loop;
  SimDesktop& desktop = world.desktop;
  StandinClient& client = world.client;
  Sent sent;
  client.SetObserver(&sent);
  ClientOps ops(desktop, loop);
  client.Start({});
  client.Im("Ann", "hi");
  const Hwnd im = ops.FindInstantMessage();
  const Hwnd send = ops.NthChild(im, cls::Icon, 9);
  const Hwnd other = ops.NthChild(im, cls::Icon, 8);
  SendText(desktop, ops.NthChild(im, cls::RichText, 2), "back");

  desktop.SendMessage(send, wm::LButtonUp, 0, 0);  // a release that lost its press
  desktop.SendMessage(other, wm::LButtonDown, 0, 0);
  desktop.SendMessage(send, wm::LButtonUp, 0, 0);  // pressed elsewhere
  // The press on the other icon must not linger and let a second release here count.
  desktop.SendMessage(send, wm::LButtonUp, 0, 0);
  EXPECT_TRUE(sent.events.empty());
  desktop.SendMessage(send, wm::LButtonDown, 0, 0);
  desktop.SendMessage(send, wm::LButtonUp, 0, 0);
  desktop.SendMessage(send, wm::LButtonUp, 0, 0);  // once only
  EXPECT_EQ(sent.events, std::vector<std::string>{"im-reply Ann back"});

  client.NoticeOnNextSend();
  sent.events.clear();
  ops.SendKeyword("aol://9293:Bob");
  const Hwnd send_window = ops.NthChild(ops.FindMdiArea(), cls::Child, 1);
  const Hwnd send_icon = ops.NthChild(send_window, cls::Icon, 9);
  desktop.SendMessage(send_icon, wm::LButtonDown, 0, 0);
  desktop.SendMessage(send_icon, wm::LButtonUp, 0, 0);
  ASSERT_TRUE(client.NoticeShown());
  const Hwnd button = ops.NthChild(desktop.FindWindow(cls::Dialog, nullptr), cls::Button, 1);
  desktop.SendMessage(button, wm::KeyUp, kVkSpace, 0);
  // Another key's press must not arm the button for the release of the space bar.
  desktop.SendMessage(button, wm::KeyDown, 'A', 0);
  desktop.SendMessage(button, wm::KeyUp, kVkSpace, 0);
  EXPECT_TRUE(client.NoticeShown());
  desktop.SendMessage(button, wm::KeyDown, kVkSpace, 0);
  desktop.SendMessage(button, wm::KeyUp, kVkSpace, 0);
  EXPECT_FALSE(client.NoticeShown());
  // No "im-sent" stands in the list: the notice came in place of the send, and the one full press
  // dismissed it once.
  EXPECT_EQ(sent.events, (std::vector<std::string>{"notice", "notice-dismissed"}));
}

}  // namespace
}  // namespace rovanta
