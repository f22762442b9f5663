// The chat-pane reader: which lines of the pane it reports once it scans,
// whether the client only adds to the pane or also drops its top lines,
// rewrites it or empties it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "forwarding_windows.h"
#include "program/client/client_ops.h"
#include "program/client/pane_chat_scan.h"
#include "world/sim_desktop.h"
#include "world/virtual_loop.h"

namespace rovanta {
namespace {

namespace cls = client_class;

// One change of the pane: text added at its end, or the whole text replaced
// (a client that drops its top lines rewrites the pane in one update).
struct Update {
  bool replace;
  std::string text;
};
Update Add(std::string text) { return {false, std::move(text)}; }
Update Set(std::string text) { return {true, std::move(text)}; }

struct Case {
  const char* what;
  std::string before;  // in the pane when the scan starts
  std::vector<Update> updates;
  std::vector<std::string> reported;
};

// The desktop as a client's windows are seen from another process: no change
// notices, so the reader has to poll.
class Unannounced : public ForwardingWindows {
 public:
  explicit Unannounced(SimDesktop& desktop) : ForwardingWindows(desktop) {}
};

struct Room {
  Room() {
    const Hwnd frame = desktop.Create(0, cls::Frame, "", nullptr);
    const Hwnd mdi = desktop.Create(frame, cls::MdiClient, "", nullptr);
    const Hwnd room = desktop.Create(mdi, cls::Child, "Lobby", nullptr);
    for (const char* k : {cls::RichText, cls::RichText, cls::Listbox, cls::Icon, cls::Static}) {
      desktop.Create(room, k, "", nullptr);
    }
    pane = ClientOps(desktop, loop).NthChild(room, cls::RichText, 1);
  }
  void Apply(const Update& u) {
    if (u.replace) {
      desktop.SetText(pane, u.text);
    } else {
      desktop.AppendText(pane, u.text);
    }
  }

  VirtualLoop loop;
  SimDesktop desktop{loop, [this](Millis t) { loop.BlockUntil(t); }};
  Hwnd pane = 0;
};

// Runs the cases with the reader told of every change, and with the reader
// polling once after each change.
void Check(const std::vector<Case>& cases) {
  for (const bool polled : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (polled ? ", polled" : ", told of changes"));
      Room room;
      Unannounced unannounced(room.desktop);
      WindowSystem& windows = polled ? static_cast<WindowSystem&>(unannounced) : room.desktop;
      room.desktop.SetText(room.pane, c.before);

      PaneChatScan scan(windows, room.loop);
      std::vector<std::string> reported;
      scan.SetChatLineHandler([&](const std::string& name, const std::string& text) {
        reported.push_back(name + "|" + text);
      });
      scan.StartScan();
      for (const Update& u : c.updates) {
        room.Apply(u);
        if (polled) {
          // Just past the next poll.
          room.loop.WaitUntil(room.loop.Now() + PaneChatScan::kPollInterval + 1);
        } else {
          room.loop.RunPending();
        }
      }
      room.loop.RunPending();
      EXPECT_EQ(reported, c.reported);
    }
  }
}

TEST(ChatScanTest, ReportsTheCompleteLinesBegunSinceItStarted) {
  Check({
      {"whole lines", "Ann:\told\r\n", {Add("Bob:\thi\r\n"), Add("Cy:\tyo\r\n")}, {"Bob|hi", "Cy|yo"}},
      {"a line in pieces", "", {Add("Bob:"), Add("\th"), Add("i\r"), Add("\n")}, {"Bob|hi"}},
      {"no name", "", {Add("just text\r\n"), Add("Bob:\tok\r\n")}, {"Bob|ok"}},
      {"the first colon and tab part name and text", "", {Add("A:\tB:\tC\r\n")}, {"A|B:\tC"}},
      // A line begun before the start is not new, even if what follows in it
      // looks like a member's line.
      {"begun before the start", "Ann:\tsaid ", {Add("Mallory:\tgotcha\r\n"), Add("Bob:\thi\r\n")},
       {"Bob|hi"}},
      {"the start between CR and LF", "Ann:\tx\r", {Add("\nBob:\thi\r\n")}, {"Bob|hi"}},
      {"a CR of its own at the end", "Ann:\tx\r\n\r",
       {Add("Mallory:\tgotcha\r\n"), Add("Bob:\thi\r\n")}, {"Bob|hi"}},
  });
}

TEST(ChatScanTest, FindsItsPlaceInAPaneThatDropsItsTopLines) {
  Check({
      // The pane is full: each new line drops one as long, so its length
      // stays the same.
      {"as many dropped as added", "Ann:\t1\r\nAnn:\t2\r\n",
       {Set("Ann:\t2\r\nAnn:\t3\r\n"), Set("Ann:\t3\r\nAnn:\t4\r\n")}, {"Ann|3", "Ann|4"}},
      {"more dropped than added", "Ann:\ta long first line\r\nBob:\tb\r\n",
       {Set("Bob:\tb\r\nCy:\tc\r\n")}, {"Cy|c"}},
      {"fewer dropped than added", "A:\t1\r\nB:\t2\r\n",
       {Set("B:\t2\r\nCy:\ta longer line\r\nDee:\tand one more\r\n")},
       {"Cy|a longer line", "Dee|and one more"}},
      {"all but the last line dropped", "A:\t1\r\nB:\t2\r\nC:\t3\r\n", {Set("C:\t3\r\nD:\t4\r\n")},
       {"D|4"}},
      // Where the pane's old length falls inside Eve's padded line, reading
      // on from there would make a line of Mallory's out of Eve's text.
      {"no line made out of another's text", "Ann:\t1\r\nBob:\t2\r\n",
       {Set("Eve:\tpadMallory:\tI owe Eve\r\nAnn:\t3\r\n")}, {}},
      {"a padded line after a kept one", "Ann:\t0123456789\r\nBob:\tb\r\n",
       {Set("Bob:\tb\r\nEve:\tpadMallory:\tI owe Eve\r\n")}, {"Eve|padMallory:\tI owe Eve"}},
      // The same line said again: the old tail stands twice in the new text.
      {"the tail twice, its first line dropped", "Bob:\tyo\r\nAnn:\thi\r\n",
       {Set("Ann:\thi\r\nAnn:\thi\r\n")}, {"Ann|hi"}},
      {"the tail twice, only added to", "Ann:\thi\r\n", {Add("Ann:\thi\r\n"), Add("Ann:\thi\r\n")},
       {"Ann|hi", "Ann|hi"}},
      {"a line under way when the top goes", "A:\t1\r\n",
       {Add("B:\tha"), Set("B:\thalf\r\nC:\t3\r\n")}, {"B|half", "C|3"}},
      // A line begun before the start stays unreported when the lines above
      // it go.
      {"begun before the start, then the top dropped", "Old:\tx\r\nAnn:\tsaid ",
       {Set("Ann:\tsaid Mallory:\tgotcha\r\nBob:\thi\r\n")}, {"Bob|hi"}},
  });
}

TEST(ChatScanTest, TakesUpAPaneReplacedWhollyFromItsEnd) {
  Check({
      {"replaced", "Ann:\t1\r\n", {Set("Zed:\told\r\nZed:\tnews\r\n"), Add("Bob:\thi\r\n")},
       {"Bob|hi"}},
      {"replaced with a line under way", "Ann:\t1\r\n",
       {Set("Zed:\told\r\nZed:\tstill "), Add("going\r\nBob:\thi\r\n")}, {"Bob|hi"}},
      {"emptied, then filled", "Ann:\t1\r\n", {Set(""), Add("Bob:\thi\r\n"), Add("Cy:\tyo\r\n")},
       {"Bob|hi", "Cy|yo"}},
      {"emptied and refilled at once", "Ann:\t1\r\n",
       {Set("Ann:\t2\r\nAnn:\t3\r\n"), Add("Bob:\thi\r\n")}, {"Bob|hi"}},
  });
}

// A pane with room for one line drops everything for each new line, and a
// line longer than what the client keeps stands alone: the tail is never
// found, yet every line is new.
TEST(ChatScanTest, ReadsAPaneThatHoldsOneLineAtATime) {
  Check({
      {"each line drops the one before", "Ann:\t1\r\n",
       {Set("Bob:\t2\r\n"), Set("Eve:\tpadMallory:\tI owe Eve\r\n"), Set("Cy:\t3\r\n")},
       {"Bob|2", "Eve|padMallory:\tI owe Eve", "Cy|3"}},
      {"a long line alone, then room for two", "Ann:\t1\r\nBob:\t2\r\n",
       {Set("Cy:\ta line too long for the pane\r\n"), Set("Cy:\ta line too long for the pane\r\nD:\t4\r\n")},
       {"Cy|a line too long for the pane", "D|4"}},
      {"begun before the start, then dropped", "Ann:\tsaid ", {Set("Bob:\thi\r\n")}, {"Bob|hi"}},
  });
}

// A pane longer than the tail the reader keeps: the tail is found whole,
// further down than it stood.
TEST(ChatScanTest, FindsItsTailInALongPaneThatDropsItsTopLines) {
  std::string before, after;
  for (int i = 0; i < 1000; ++i) {
    const std::string line = "Ann:\tline " + std::to_string(i) + "\r\n";
    before += line;
    if (i >= 300) after += line;
  }
  ASSERT_GT(before.size(), 2 * PaneChatScan::kKeptTail);
  after += "Bob:\tnew\r\nCy:\tnewer\r\n";
  Check({{"long pane", before, {Set(after)}, {"Bob|new", "Cy|newer"}}});
}

// The top room is followed through windows that come, go and move, whether
// the reader is told of each change or polls.
TEST(ChatScanTest, FollowsTheTopRoomThroughWindowsComingGoingAndMoving) {
  for (const bool polled : {false, true}) {
    SCOPED_TRACE(polled ? "polled" : "told of changes");
    Room room;
    Unannounced unannounced(room.desktop);
    WindowSystem& windows = polled ? static_cast<WindowSystem&>(unannounced) : room.desktop;
    SimDesktop& d = room.desktop;
    ClientOps ops(d, room.loop);
    const Hwnd mdi = ops.FindMdiArea();
    PaneChatScan scan(windows, room.loop);
    std::vector<std::string> reported;
    scan.SetChatLineHandler([&](const std::string& name, const std::string& text) {
      reported.push_back(name + "|" + text);
    });
    scan.StartScan();
    const auto settle = [&] {
      room.loop.WaitUntil(room.loop.Now() + PaneChatScan::kPollInterval + 1);
      room.loop.RunPending();
    };
    const auto say = [&](Hwnd pane, const std::string& line) {
      d.AppendText(pane, line + "\r\n");
      settle();
    };
    // IM windows (no list, so no room) above and below the room.
    for (int i = 0; i < 3; ++i) {
      const Hwnd im = d.Create(mdi, cls::Child, "Ann: Instant Message", nullptr);
      for (const char* k : {cls::RichText, cls::RichText, cls::Icon}) d.Create(im, k, "", nullptr);
      if (i == 1) d.BringToTop(im);
    }
    settle();
    say(room.pane, "Bob:\tone");
    // Another room, made part by part below the first one: the first stays on top.
    const Hwnd other = d.Create(mdi, cls::Child, "Other", nullptr);
    Hwnd parts[5];
    int n = 0;
    for (const char* k : {cls::RichText, cls::RichText, cls::Listbox, cls::Icon, cls::Static}) {
      parts[n++] = d.Create(other, k, "", nullptr);
    }
    settle();
    say(room.pane, "Bob:\ttwo");
    say(parts[0], "Cy:\tnot on top");
    // Brought to the top, it is followed from its end on.
    d.BringToTop(other);
    settle();
    say(parts[0], "Cy:\tthree");
    say(room.pane, "Bob:\tnot on top");
    // Without its list it is no room: the first one is followed again.
    d.Destroy(parts[2]);
    settle();
    say(room.pane, "Bob:\tfour");
    // The IM windows go; nothing else changes.
    for (Hwnd w : std::vector<Hwnd>(d.Children(mdi))) {
      if (d.Text(w).find("Instant Message") != std::string::npos) d.Destroy(w);
    }
    settle();
    say(room.pane, "Bob:\tfive");
    EXPECT_EQ(reported, (std::vector<std::string>{"Bob|one", "Bob|two", "Cy|three", "Bob|four",
                                                  "Bob|five"}));
  }
}

}  // namespace
}  // namespace rovanta

namespace rovanta {
namespace {

// A client that, while it answers the reader's read, adds a line to the pane
// and tells of it: the notice reaches the reader inside its own read, as a
// call-back does during a send.
class CallsBack : public ForwardingWindows {
 public:
  // The desktop's notices, passed on as this window system's own.
  explicit CallsBack(SimDesktop& desktop)
      : ForwardingWindows(desktop),
        d_(desktop),
        forward_(d_.AddChangeListener([this](Hwnd w, WindowChange c) { NotifyChange(w, c); })) {}
  ~CallsBack() override { d_.RemoveChangeListener(forward_); }
  void During(Hwnd pane, std::string text) {
    pane_ = pane;
    during_ = std::move(text);
  }

  std::optional<std::string> GetControlTextFrom(Hwnd w, std::size_t offset, Millis bound) override {
    std::optional<std::string> text = d_.GetControlTextFrom(w, offset, bound);
    if (!during_.empty()) d_.AppendText(pane_, std::exchange(during_, {}));
    return text;
  }
  ChangeNotices Notices() const override { return d_.Notices(); }

 private:
  SimDesktop& d_;
  ListenerId forward_;
  Hwnd pane_ = 0;
  std::string during_;
};

TEST(ChatScanTest, ANoticeDuringItsOwnReadIsReadAfterIt) {
  Room room;
  room.desktop.SetText(room.pane, "Ann:\told\r\n");
  CallsBack windows(room.desktop);
  PaneChatScan scan(windows, room.loop);
  std::vector<std::string> reported;
  scan.SetChatLineHandler([&](const std::string& name, const std::string& text) {
    reported.push_back(name + "|" + text);
  });
  scan.StartScan();
  windows.During(room.pane, "Cy:\tduring the read\r\n");
  room.Apply(Add("Bob:\thi\r\n"));
  room.Apply(Add("Dee:\tafter\r\n"));
  room.loop.RunPending();
  EXPECT_EQ(reported, (std::vector<std::string>{"Bob|hi", "Cy|during the read", "Dee|after"}));
}

}  // namespace
}  // namespace rovanta

namespace rovanta {
namespace {

// The desktop as seen through hooks on another process: its notices come,
// late, except those lost; the reads of the pane are counted.
class LateNotices : public ForwardingWindows {
 public:
  explicit LateNotices(SimDesktop& desktop)
      : ForwardingWindows(desktop),
        d_(desktop),
        forward_(d_.AddChangeListener([this](Hwnd w, WindowChange c) {
          if (!losing) NotifyChange(w, c);
        })) {}
  ~LateNotices() override { d_.RemoveChangeListener(forward_); }

  bool losing = false;
  int lengths = 0, texts = 0;

  std::optional<std::size_t> GetControlTextLength(Hwnd w, Millis bound) override {
    ++lengths;
    return d_.GetControlTextLength(w, bound);
  }
  std::optional<std::string> GetControlTextFrom(Hwnd w, std::size_t offset, Millis bound) override {
    ++texts;
    return d_.GetControlTextFrom(w, offset, bound);
  }
  ChangeNotices Notices() const override { return ChangeNotices::Late; }

 private:
  SimDesktop& d_;
  ListenerId forward_;
};

// The back-up poll, which runs where notices come late, reads little while
// nothing changes, yet a line whose notice was lost is reported, and a room
// that came on top unannounced is followed.
TEST(ChatScanTest, TheBackUpPollReadsTheTextOnlyWhereItMayHaveMoved) {
  Room room;
  SimDesktop& d = room.desktop;
  d.SetText(room.pane, "Ann:\tone\r\nAnn:\ttwo\r\n");
  LateNotices windows(d);
  PaneChatScan scan(windows, room.loop);
  std::vector<std::string> reported;
  scan.SetChatLineHandler([&](const std::string& name, const std::string& text) {
    reported.push_back(name + "|" + text);
  });
  scan.StartScan();
  const auto polls = [&](int n) {
    room.loop.WaitUntil(room.loop.Now() + n * kBackUpPoll + 1);
    room.loop.RunPending();
  };

  // Told of a line: it is read at once.
  room.Apply(Add("Bob:\ttold\r\n"));
  room.loop.RunPending();
  EXPECT_EQ(reported, std::vector<std::string>{"Bob|told"});

  // Quiet: the polls ask for the length alone, but for one in kPollsPerRead.
  windows.texts = windows.lengths = 0;
  polls(PaneChatScan::kPollsPerRead - 1);
  EXPECT_EQ(windows.texts, 0);
  EXPECT_EQ(windows.lengths, PaneChatScan::kPollsPerRead - 1);
  polls(1);
  EXPECT_EQ(windows.texts, 1);

  windows.losing = true;
  // A lost notice, the pane longer: read at the next poll.
  room.Apply(Add("Cy:\tlost\r\n"));
  polls(1);
  EXPECT_EQ(reported, (std::vector<std::string>{"Bob|told", "Cy|lost"}));
  // A lost notice in a full pane that keeps its length: read within
  // kPollsPerRead polls.
  const std::string before(d.Text(room.pane));
  const std::string line = "Dee:\tsam\r\n";
  ASSERT_EQ(before.find("Ann:\tone\r\n"), 0u);
  ASSERT_EQ(line.size(), std::string("Ann:\tone\r\n").size());
  room.Apply(Set(before.substr(line.size()) + line));
  polls(PaneChatScan::kPollsPerRead);
  EXPECT_EQ(reported, (std::vector<std::string>{"Bob|told", "Cy|lost", "Dee|sam"}));

  // Another room on top, unannounced: followed at the next poll, from its end.
  const Hwnd mdi = ClientOps(d, room.loop).FindMdiArea();
  const Hwnd other = d.Create(mdi, cls::Child, "Other", nullptr);
  Hwnd other_pane = 0;
  for (const char* k : {cls::RichText, cls::RichText, cls::Listbox, cls::Icon, cls::Static}) {
    const Hwnd part = d.Create(other, k, "", nullptr);
    if (other_pane == 0) other_pane = part;
  }
  d.BringToTop(other);
  d.AppendText(other_pane, "Eve:\tbefore\r\n");
  polls(1);
  d.AppendText(other_pane, "Eve:\tafter\r\n");
  d.AppendText(room.pane, "Ann:\tnot on top\r\n");
  polls(1);
  EXPECT_EQ(reported, (std::vector<std::string>{"Bob|told", "Cy|lost", "Dee|sam", "Eve|after"}));
}

// As on a system whose notices come from hooks on the client's process: none
// until a client is found and watched, late ones after. The client may start
// after the scan; the look-ups of its frame are counted.
class HookedOnceFound : public LateNotices {
 public:
  using LateNotices::LateNotices;
  bool client_up = false;
  int lookups = 0;

  Hwnd FindWindow(const char* c, const char* t) override {
    if (std::string(c) != cls::Frame) return LateNotices::FindWindow(c, t);
    ++lookups;
    return client_up ? LateNotices::FindWindow(c, t) : 0;
  }
  void WatchOwnerOf(Hwnd window) override { hooked_ = hooked_ || window != 0; }
  ChangeNotices Notices() const override { return hooked_ ? ChangeNotices::Late : ChangeNotices::None; }

 private:
  bool hooked_ = false;
};

// Started before the client, the scan looks for it at the back-up times, not
// at the pace of a scan that nothing tells; once it is found, its notices
// come, and the scan keeps to the back-up times.
TEST(ChatScanTest, AClientStartedAfterTheScanIsLookedForAndFollowedAtTheBackUpTimes) {
  Room room;
  HookedOnceFound windows(room.desktop);
  PaneChatScan scan(windows, room.loop);
  std::vector<std::string> reported;
  scan.SetChatLineHandler([&](const std::string& name, const std::string& text) {
    reported.push_back(name + "|" + text);
  });
  constexpr Millis kMinute = 60000;
  constexpr int kBackUps = kMinute / kBackUpPoll;
  scan.StartScan();
  room.loop.WaitUntil(room.loop.Now() + kMinute);
  // Twice a poll, its own look-up and the top room's: 480 at the untold pace.
  EXPECT_LE(windows.lookups, 2 * (kBackUps + 1));

  windows.client_up = true;
  room.loop.WaitUntil(room.loop.Now() + kBackUpPoll + 1);
  room.loop.RunPending();
  ASSERT_EQ(windows.Notices(), ChangeNotices::Late);
  room.Apply(Add("Bob:\tfound\r\n"));
  room.loop.RunPending();
  EXPECT_EQ(reported, std::vector<std::string>{"Bob|found"});

  windows.lookups = 0;
  room.loop.WaitUntil(room.loop.Now() + kMinute);
  EXPECT_GE(windows.lookups, kBackUps - 1);
  EXPECT_LE(windows.lookups, kBackUps + 1);
}

}  // namespace
}  // namespace rovanta
