// The simulated desktop keeps user32's rules where the program could tell
// them apart: stacking order, names found without regard to letter case, and
// handles of destroyed windows that never reach a later window.
#include <gtest/gtest.h>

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
    EXPECT_FALSE(desktop.PostMessage(stale, wm::Close, 0, 0));
    EXPECT_EQ(desktop.Create(stale, "Pane", "", nullptr), 0u);
    EXPECT_EQ(desktop.FindWindowEx(stale, 0, nullptr, nullptr), 0u);
    EXPECT_EQ(desktop.FindWindowEx(frame, stale, nullptr, nullptr), 0u);
  }
  EXPECT_EQ(desktop.Text(child), "new text");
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

}  // namespace
}  // namespace rovanta
