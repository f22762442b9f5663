// The simulated desktop keeps user32's rules where the program could tell
// them apart: stacking order, names found without regard to letter case,
// handles of destroyed windows that never reach a later window, texts cut at
// a NUL, edit controls, and a hung client's silence (tests/probe holds the
// same rules against Wine's user32).
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "world/sim_desktop.h"
#include "world/virtual_loop.h"

namespace rovanta {
namespace {

class SimDesktopTest : public ::testing::Test {
 protected:
  Hwnd Make(Hwnd parent, const char* cls, const std::string& text = "") {
    return desktop.Create(parent, cls, text, nullptr);
  }
  std::vector<Hwnd> Found(Hwnd parent, const char* cls, const char* caption) {
    std::vector<Hwnd> all;
    for (Hwnd w = desktop.FindWindowEx(parent, 0, cls, caption); w != 0;
         w = desktop.FindWindowEx(parent, w, cls, caption)) {
      all.push_back(w);
    }
    return all;
  }

  VirtualLoop loop;
  SimDesktop desktop{loop, [this](Millis t) { loop.BlockUntil(t); }};
};

TEST_F(SimDesktopTest, ChildrenInCreationOrderTopLevelWindowsNewestFirst) {
  const Hwnd first_top = Make(0, "Frame");
  const Hwnd second_top = Make(0, "Frame");
  EXPECT_EQ(desktop.Children(0), (std::vector<Hwnd>{second_top, first_top}));
  EXPECT_EQ(desktop.FindWindow("Frame", nullptr), second_top);

  const Hwnd a = Make(first_top, "Child", "a");
  const Hwnd b = Make(first_top, "Child", "b");
  const Hwnd c = Make(first_top, "Child", "c");
  EXPECT_EQ(Found(first_top, "Child", nullptr), (std::vector<Hwnd>{a, b, c}));
  // Activation brings an inner window to the top; the others keep their order.
  desktop.BringToTop(c);
  EXPECT_EQ(Found(first_top, "Child", nullptr), (std::vector<Hwnd>{c, a, b}));
  desktop.BringToTop(b);
  EXPECT_EQ(desktop.Children(first_top), (std::vector<Hwnd>{b, c, a}));
}

TEST_F(SimDesktopTest, NamesAreFoundWithoutRegardToLetterCase) {
  const Hwnd parent = Make(0, "Frame");
  const Hwnd window = Make(parent, "AOL Child", "Send Instant Message");
  const Hwnd accented = Make(parent, "AOL Child", "\xC9t\xE9 \x8A\xFF");  // Été Šÿ
  struct Case {
    const char* cls;
    const char* caption;
    Hwnd want;
  };
  const Case cases[] = {
      {"AOL Child", "Send Instant Message", window},
      {"aol child", "SEND INSTANT MESSAGE", window},
      {"AOL CHILD", "send instant message", window},
      {"AOL Child", "Send Instant Messag", 0},
      {"AOL Child", "Send Instant Message ", 0},
      {"AOL Child", "Send_Instant Message", 0},
      {"AOL Child", "\xE9T\xC9 \x9A\x9F", accented},
      {"AOL Child", "ete \x8A\xFF", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.cls) + " / " + k.caption);
    EXPECT_EQ(desktop.FindWindowEx(parent, 0, k.cls, k.caption), k.want);
  }
}

TEST_F(SimDesktopTest, AStaleHandleNeverReachesALaterWindow) {
  const Hwnd frame = Make(0, "Frame");
  const Hwnd old_window = Make(frame, "Child", "old");
  const Hwnd old_child = Make(old_window, "Pane", "old text");
  desktop.Destroy(old_window);

  // The freed slots are used again under new handle values.
  const std::size_t slots = desktop.SlotCount();
  const Hwnd window = Make(frame, "Child", "new");
  const Hwnd child = Make(window, "Pane", "new text");
  EXPECT_EQ(desktop.SlotCount(), slots);
  EXPECT_NE(window, old_window);
  EXPECT_NE(child, old_child);
  EXPECT_NE(window, old_child);
  EXPECT_NE(child, old_window);

  for (Hwnd stale : {old_window, old_child}) {
    EXPECT_FALSE(desktop.Exists(stale));
    EXPECT_EQ(desktop.Text(stale), "");
    EXPECT_EQ(desktop.GetWindowTextLength(stale), 0);
    EXPECT_EQ(desktop.SendMessage(stale, wm::GetTextLength, 0, 0), 0);
    // No answer at all, not an answer of 0.
    EXPECT_EQ(desktop.TrySendMessage(stale, wm::GetTextLength, 0, 0, 500), std::nullopt);
    EXPECT_EQ(desktop.GetControlTextLength(stale, 500), std::nullopt);
    EXPECT_EQ(desktop.GetControlTextFrom(stale, 0, 500), std::nullopt);
    EXPECT_FALSE(desktop.PostMessage(stale, wm::Close, 0, 0));
    EXPECT_EQ(desktop.Create(stale, "Pane", "", nullptr), 0u);
    EXPECT_EQ(desktop.FindWindowEx(stale, 0, nullptr, nullptr), 0u);
    EXPECT_EQ(desktop.FindWindowEx(frame, stale, nullptr, nullptr), 0u);
  }
  EXPECT_EQ(desktop.Text(child), "new text");
}

// The lent text answers as the copied one and as the text read by message,
// from every offset, and not at all for a window that is gone.
TEST_F(SimDesktopTest, LentTextAnswersAsTheCopiedText) {
  const Hwnd frame = Make(0, "Frame");
  const Hwnd pane = Make(frame, "Pane");
  const std::string text = "Ann:\thello\r\nBob:\tyou\r\n";
  desktop.SetText(pane, text);
  for (std::size_t offset : {std::size_t{0}, std::size_t{3}, text.size() - 1, text.size(),
                             text.size() + 5}) {
    const std::string want = offset < text.size() ? text.substr(offset) : "";
    const auto lent = desktop.ReadControlTextFrom(pane, offset, 100);
    ASSERT_TRUE(lent.has_value()) << offset;
    EXPECT_EQ(*lent, want) << offset;
    EXPECT_EQ(desktop.GetControlTextFrom(pane, offset, 100), want) << offset;
    EXPECT_EQ(desktop.WindowSystem::GetControlTextFrom(pane, offset, 100), want) << offset;
    const auto kept = desktop.WindowSystem::ReadControlTextFrom(pane, offset, 100);
    ASSERT_TRUE(kept.has_value()) << offset;
    EXPECT_EQ(*kept, want) << offset;
  }
  desktop.Destroy(pane);
  EXPECT_EQ(desktop.ReadControlTextFrom(pane, 0, 100), std::nullopt);
  EXPECT_EQ(desktop.WindowSystem::ReadControlTextFrom(pane, 0, 100), std::nullopt);
}

// A capped pane's update, line after line, reads as the same edit made to a
// plain string, through every way of reading it, and each is one change.
TEST_F(SimDesktopTest, DroppingFromTheTopAndAddingAtTheEndReadsAsOneEdit) {
  const Hwnd frame = Make(0, "Frame");
  const Hwnd pane = Make(frame, "Pane");
  int changes = 0;
  const WindowSystem::ListenerId listener =
      desktop.AddChangeListener([&](Hwnd w, WindowChange c) {
        if (w == pane && c == WindowChange::TextChanged) ++changes;
      });
  std::string want = "head\r\n";
  desktop.SetText(pane, want);
  changes = 0;
  for (int i = 0; i < 500; ++i) {
    const std::string line = "line " + std::to_string(i) + "\r\n";
    const std::size_t drop = i % 3 == 0 ? std::min<std::size_t>(want.size(), 9 + i % 7) : 0;
    desktop.DropAndAppendText(pane, drop, line);
    want = want.substr(drop) + line;
    ASSERT_EQ(desktop.Text(pane), want) << i;
  }
  EXPECT_EQ(changes, 500);
  EXPECT_EQ(desktop.GetControlTextFrom(pane, 3, 100), want.substr(3));
  EXPECT_EQ(desktop.SendMessage(pane, wm::GetTextLength, 0, 0), static_cast<LResult>(want.size()));
  std::vector<char> buffer(want.size() + 1);
  EXPECT_EQ(desktop.SendMessage(pane, wm::GetText, buffer.size(),
                                reinterpret_cast<LParam>(buffer.data())),
            static_cast<LResult>(want.size()));
  EXPECT_EQ(std::string(buffer.data()), want);
  // Dropping more than there is leaves only what is added; a plain append after it.
  desktop.DropAndAppendText(pane, want.size() + 100, "alone\r\n");
  desktop.AppendText(pane, "more");
  EXPECT_EQ(desktop.Text(pane), "alone\r\nmore");
  desktop.RemoveChangeListener(listener);
}

TEST_F(SimDesktopTest, WindowsComeAndGoWithoutTheDesktopGrowing) {
  const Hwnd frame = Make(0, "Frame");
  std::set<Hwnd> seen;
  for (int i = 0; i < 20000; ++i) {
    const Hwnd window = Make(frame, "Child", std::string(100, 'x'));
    for (int k = 0; k < 10; ++k) Make(window, "Icon");
    seen.insert(window);
    desktop.Destroy(window);
  }
  EXPECT_LE(desktop.SlotCount(), 12u);
  EXPECT_EQ(seen.size(), 20000u);  // every one under a handle of its own
  EXPECT_TRUE(desktop.Children(frame).empty());
}

TEST_F(SimDesktopTest, HandlesNeverLookLikeWildcardsAndTheNewestFreedSlotComesFirst) {
  const Hwnd frame = Make(0, "Frame");
  const Hwnd a = Make(frame, "Child");
  const Hwnd b = Make(frame, "Child");
  for (Hwnd h : {frame, a, b}) EXPECT_EQ(h >> 16, 1u) << std::hex << h;
  desktop.Destroy(a);
  desktop.Destroy(b);
  const Hwnd c = Make(frame, "Child");
  const Hwnd d = Make(frame, "Child");
  EXPECT_EQ(c & 0xFFFF, b & 0xFFFF);
  EXPECT_EQ(d & 0xFFFF, a & 0xFFFF);
  EXPECT_EQ(c >> 16, 2u);
  // A high word of 0 or 0xFFFF stands for whichever window holds the slot.
  const Hwnd slot_only = c & 0xFFFF, any_use = (c & 0xFFFF) | 0xFFFF0000u;
  for (Hwnd wild : {slot_only, any_use}) {
    EXPECT_TRUE(desktop.Exists(wild));
    EXPECT_EQ(desktop.Parent(wild), frame);
  }
  EXPECT_EQ(desktop.FindWindowEx(frame, slot_only, nullptr, nullptr), d);
  EXPECT_EQ(desktop.FindWindowEx(frame, any_use, nullptr, nullptr), 0u);  // as Wine's user32
  EXPECT_FALSE(desktop.Exists(b));  // its old use is gone
  // A slot used again and again skips 0xFFFF and 0 when its count wraps.
  Hwnd last = d;
  for (int i = 0; i < 0x10005; ++i) {
    desktop.Destroy(last);
    last = Make(frame, "Child");
    ASSERT_EQ(last & 0xFFFF, a & 0xFFFF);
    ASSERT_NE(last >> 16, 0u);
    ASSERT_NE(last >> 16, 0xFFFFu);
  }
}

TEST_F(SimDesktopTest, TextsStopAtTheFirstNul) {
  const Hwnd frame = Make(0, "Frame", std::string("cap\0tion", 8));
  EXPECT_EQ(desktop.Text(frame), "cap");
  EXPECT_EQ(desktop.FindWindow("Frame", "cap"), frame);
  desktop.SetText(frame, std::string("one\0two", 7));
  EXPECT_EQ(desktop.GetWindowTextLength(frame), 3);
  const Hwnd pane = desktop.Create(frame, "RICHCNTL", "", nullptr,
                                   SimDesktop::Control::MultiLineEdit);
  desktop.AppendText(pane, std::string("line\0rest", 9));
  desktop.AppendText(pane, "+");
  EXPECT_EQ(desktop.GetControlTextFrom(pane, 0, 500), "line+");
}

TEST_F(SimDesktopTest, AnEditControlKeepsItsCaptionAndTakesCharacters) {
  const Hwnd frame = Make(0, "Frame");
  const Hwnd edit = desktop.Create(frame, "RICHCNTL", "made", nullptr,
                                   SimDesktop::Control::MultiLineEdit);
  const Hwnd line = desktop.Create(frame, "Edit", "", nullptr, SimDesktop::Control::Edit);
  const Hwnd plain = Make(frame, "Static", "plain");
  const auto text_of = [&](Hwnd w) { return desktop.GetControlTextFrom(w, 0, 500).value(); };
  const auto caption_of = [&](Hwnd w) {
    char buffer[32];
    desktop.GetWindowText(w, buffer, sizeof buffer);
    return std::string(buffer);
  };
  EXPECT_EQ(text_of(edit), "made");
  SendText(desktop, edit, "set");
  SendText(desktop, plain, "new");
  EXPECT_EQ(text_of(edit), "set");
  EXPECT_EQ(caption_of(edit), "made");  // what the window manager keeps of it
  EXPECT_EQ(desktop.GetWindowTextLength(edit), 4);
  EXPECT_EQ(desktop.FindWindowEx(frame, 0, "RICHCNTL", "made"), edit);
  EXPECT_EQ(caption_of(plain), "new");
  // Characters go in at the caret, which a new text puts at the start.
  for (WParam c : {WParam{'a'}, WParam{'\r'}, WParam{0xE9}, WParam{1}}) {
    desktop.SendMessage(edit, wm::Char, c, 0);
    desktop.SendMessage(line, wm::Char, c, 0);
    desktop.SendMessage(plain, wm::Char, c, 0);
  }
  EXPECT_EQ(text_of(edit), "a\r\n\xE9set");
  EXPECT_EQ(text_of(line), "a\xE9");
  EXPECT_EQ(text_of(plain), "new");
  desktop.AppendText(edit, "!");
  desktop.SendMessage(edit, wm::Char, 'z', 0);
  EXPECT_EQ(text_of(edit), "a\r\n\xE9set!z");
}

// A client that hangs from 0 s for the given time; the call is made `at` ms
// into it with its bound: how long the caller waits, and what it gets.
TEST_F(SimDesktopTest, AHungClientAnswersNothingAndBoundedCallsRunOutAsUser32s) {
  enum class Call { Send, Try, Length, Text };
  struct Case {
    const char* name;
    Call call;
    Millis hang, at, bound;
    Millis waited;
    bool answered;
  };
  const Case cases[] = {
      {"a send 1 s in waits its own 5 s", Call::Send, 20000, 1000, 5000, 5000, false},
      {"a send waits out a hang that ends within its bound", Call::Send, 4000, 1000, 5000, 3000,
       true},
      {"a send once hung 5 s gives up at once", Call::Send, 20000, 5000, 5000, 0, false},
      {"a bounded send 1 s in waits its bound", Call::Try, 20000, 1000, 500, 500, false},
      {"a bounded send within the hang's end is answered", Call::Try, 1200, 1000, 500, 200, true},
      {"a read 1 s in waits its bound", Call::Length, 20000, 1000, 500, 500, false},
      {"a read once hung 5 s gives up at once", Call::Length, 20000, 6000, 500, 0, false},
      {"a read within the hang's end is answered", Call::Text, 1300, 1000, 500, 300, true},
      {"a read after the hang is answered at once", Call::Text, 1000, 1000, 500, 0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    VirtualLoop loop;
    SimDesktop desktop{loop, [&loop](Millis t) { loop.BlockUntil(t); }};
    const Hwnd window = desktop.Create(0, "Frame", "caption", nullptr);
    const Millis start = loop.Now();
    desktop.HangFor(k.hang);
    loop.BlockUntil(start + k.at);
    const Millis before = loop.Now();
    bool answered = false;
    switch (k.call) {
      case Call::Send: answered = desktop.SendMessage(window, wm::GetTextLength, 0, 0) == 7; break;
      case Call::Try:
        answered = desktop.TrySendMessage(window, wm::GetTextLength, 0, 0, k.bound).has_value();
        break;
      case Call::Length: answered = desktop.GetControlTextLength(window, k.bound).has_value(); break;
      case Call::Text: answered = desktop.GetControlTextFrom(window, 0, k.bound) == "caption"; break;
    }
    EXPECT_EQ(loop.Now() - before, k.waited);
    EXPECT_EQ(answered, k.answered);
    // Whatever was asked, the caption is read without asking the client.
    EXPECT_EQ(desktop.GetWindowTextLength(window), 7);
  }
}

TEST_F(SimDesktopTest, AReadThatRanOutKeepsTheNextWaitingUntilItsOwnSendEnds) {
  const Hwnd window = Make(0, "Frame", "caption");
  const Millis start = loop.Now();
  desktop.HangFor(3000);
  EXPECT_EQ(desktop.GetControlTextLength(window, 500), std::nullopt);
  EXPECT_EQ(loop.Now(), start + 500);
  // The first read's own send still waits for the client: the next gets nothing at once.
  EXPECT_EQ(desktop.GetControlTextLength(window, 500), std::nullopt);
  EXPECT_EQ(loop.Now(), start + 500);
  loop.BlockUntil(start + 3000);
  EXPECT_EQ(desktop.GetControlTextLength(window, 500), 7u);
}

TEST_F(SimDesktopTest, WhatCameDuringAHangIsTakenInOrderWhenItEnds) {
  const Hwnd window = Make(0, "Frame");
  std::vector<std::string> taken;
  struct Recorder : WindowProc {
    std::vector<std::string>* taken;
    std::optional<LResult> Handle(Hwnd, std::uint32_t msg, WParam wparam, LParam) override {
      if (msg == wm::Char) taken->push_back("post " + std::string(1, static_cast<char>(wparam)));
      return 0;
    }
  };
  auto proc = std::make_shared<Recorder>();
  proc->taken = &taken;
  const Hwnd target = desktop.Create(window, "Box", "", proc);
  const Millis start = loop.Now();
  desktop.HangFor(2000);
  loop.RunNow([&] {
    desktop.WhenAnswering([&] { taken.push_back("timer"); }, true);
    desktop.PostMessage(target, wm::Char, 'a', 0);
    loop.RunPending();
    desktop.WhenAnswering([&] { taken.push_back("event"); });
    desktop.PostMessage(target, wm::Char, 'b', 0);
    loop.RunPending();
    loop.WaitUntil(start + 1999, [] { return false; });
    EXPECT_TRUE(taken.empty());
    loop.WaitUntil(start + 2000, [] { return false; });
  });
  // What falls due as a wait ends waits for its handler to return.
  loop.RunNow([&] { loop.RunPending(); });
  EXPECT_EQ(taken, (std::vector<std::string>{"post a", "event", "post b", "timer"}));
}

}  // namespace
}  // namespace rovanta
