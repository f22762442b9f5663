// The client operations and the answering machine against windows that
// another program controls: windows that lie about the length of their text,
// rooms named like IM or welcome windows, and IM windows that open while an
// answer is under way. Each IM window is logged once, answered once with both
// replies and closed once, and nothing a window answers can end the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "forwarding_windows.h"
#include "program/client/client_ops.h"
#include "program/messages/answering_machine.h"
#include "program/messages/message_log.h"
#include "sim_run.h"
#include "sim/program_world.h"

namespace rovanta {
namespace {

namespace cls = client_class;
using testing::Grep;
using testing::RunScript;
using testing::TraceEvent;

// The simulated desktop as the program sees it, where chosen windows answer
// for their own lengths as they please. The control texts are read with
// messages, as from another process.
class Liar : public ForwardingWindows {
 public:
  // The desktop's notices, passed on as this window system's own.
  explicit Liar(SimDesktop& desktop)
      : ForwardingWindows(desktop),
        d_(desktop),
        forward_(d_.AddChangeListener([this](Hwnd w, WindowChange c) { NotifyChange(w, c); })) {}
  ~Liar() override { d_.RemoveChangeListener(forward_); }

  struct Lie {
    LResult length;            // the answer to WM_GETTEXTLENGTH
    LResult copied = -1;       // the answer to WM_GETTEXT, if it lies too
    int caption_length = -1;   // the answer to GetWindowTextLength, if it lies
  };
  void Tell(Hwnd window, Lie lie) { lies_[window] = lie; }

  LResult SendMessage(Hwnd window, std::uint32_t msg, WParam wparam, LParam lparam) override {
    if (const std::optional<LResult> lied = Lied(window, msg, wparam, lparam)) return *lied;
    return d_.SendMessage(window, msg, wparam, lparam);
  }
  std::optional<LResult> TrySendMessage(Hwnd window, std::uint32_t msg, WParam wparam,
                                        LParam lparam, Millis bound) override {
    if (const std::optional<LResult> lied = Lied(window, msg, wparam, lparam)) return *lied;
    return d_.TrySendMessage(window, msg, wparam, lparam, bound);
  }
  int GetWindowTextLength(Hwnd window) override {
    const auto lie = lies_.find(window);
    if (lie != lies_.end() && lie->second.caption_length >= 0) return lie->second.caption_length;
    return d_.GetWindowTextLength(window);
  }
  ChangeNotices Notices() const override { return d_.Notices(); }

 private:
  // The lie told for this message, if the window tells one.
  std::optional<LResult> Lied(Hwnd window, std::uint32_t msg, WParam wparam, LParam lparam) {
    const auto lie = lies_.find(window);
    if (lie == lies_.end()) return std::nullopt;
    if (msg == wm::GetTextLength) return lie->second.length;
    if (msg == wm::GetText && lie->second.copied >= 0) {
      const std::string_view text = d_.Text(window);
      const std::size_t n = std::min<std::size_t>(text.size(), wparam - 1);
      std::memcpy(reinterpret_cast<char*>(lparam), text.data(), n);
      reinterpret_cast<char*>(lparam)[n] = '\0';
      return lie->second.copied;
    }
    return std::nullopt;
  }

  SimDesktop& d_;
  ListenerId forward_;
  std::map<Hwnd, Lie> lies_;
};

constexpr LResult kHuge = LResult{1} << 50;

struct LengthCase {
  const char* what;
  Liar::Lie lie;
  const char* reads;  // of the text "hello"
};

const LengthCase kLengthCases[] = {
    {"2^50", {kHuge}, ""},
    {"the largest answer", {std::numeric_limits<LResult>::max()}, ""},
    {"a failed answer", {-1}, ""},
    {"no answer (a hung client)", {0}, ""},
    {"one past the bound", {static_cast<LResult>(kMaxWindowText) + 1}, ""},
    {"the truth", {5}, "hello"},
    {"a longer length than the text", {1000}, "hello"},
    {"a shorter length", {3}, "hel"},
    {"a copy that claims more than the buffer", {3, kHuge}, "hel"},
};

class WindowLengthTest : public ::testing::Test, public DesktopWorld {
 protected:
  WindowLengthTest() { client.Start({}); }

  // A bare IM window with "hello" in its conversation pane.
  Hwnd ImPane() {
    ClientOps raw(desktop, loop);
    const Hwnd window = desktop.Create(raw.FindMdiArea(), cls::Child, "Instant Message", nullptr);
    for (int i = 0; i < 9; ++i) desktop.Create(window, cls::Icon, "", nullptr);
    desktop.Create(window, cls::RichText, "", nullptr);
    return desktop.Create(window, cls::RichText, "hello", nullptr);
  }

  Liar windows{desktop};
};

TEST_F(WindowLengthTest, AControlTextIsReadWithinTheBoundWhateverTheWindowAnswers) {
  ClientOps ops(windows, loop);
  for (const LengthCase& c : kLengthCases) {
    SCOPED_TRACE(c.what);
    const Hwnd pane = ImPane();
    windows.Tell(pane, c.lie);
    EXPECT_EQ(ops.GetControlText(pane), c.reads);
    // The port's readers, as the chat scan uses them: where the text reads
    // as none, so does its length.
    EXPECT_EQ(windows.GetControlTextLength(pane, PaneChatScan::kReadBound).value_or(99),
              std::string(c.reads).empty() ? 0 : static_cast<std::size_t>(c.lie.length));
    const std::string rest =
        windows.GetControlTextFrom(pane, 1, PaneChatScan::kReadBound).value_or("unanswered");
    EXPECT_EQ(rest, std::string(c.reads).empty() ? "" : std::string(c.reads).substr(1));
  }
}

TEST_F(WindowLengthTest, ACaptionIsReadWithinTheBoundWhateverTheWindowAnswers) {
  ClientOps ops(windows, loop);
  for (int length : {std::numeric_limits<int>::max(), static_cast<int>(kMaxWindowText) + 1}) {
    SCOPED_TRACE(length);
    const Hwnd pane = ImPane();
    windows.Tell(pane, {5, -1, length});
    EXPECT_EQ(ops.GetWindowCaption(pane), "");
  }
  const Hwnd pane = ImPane();
  windows.Tell(pane, {5, -1, 3});
  EXPECT_EQ(ops.GetWindowCaption(pane), "hel");
}

// The whole program over the lying window system.
struct Seen : ClientObserver {
  std::vector<std::string> replies, closed;
  void ImReply(const std::string& w, const std::string&) override { replies.push_back(w); }
  void ImClosed(const std::string& w) override { closed.push_back(w); }
};

struct World : ProgramWorld {
  World() {
    Build({.windows = &windows});
    client.SetObserver(&seen);
    client.Start({});
    Load();
  }
  // The conversation pane of the top IM window.
  Hwnd TopImPane() {
    ClientOps raw(desktop, loop);
    return raw.NthChild(raw.FindInstantMessage(), cls::RichText, 1);
  }

  Liar& windows = Keep<Liar>(desktop);
  Seen seen;
};

TEST(AnsweringMachineTest, AnImWindowThatLiesAboutItsLengthIsAnsweredAndTheProgramGoesOn) {
  for (const LengthCase& c : kLengthCases) {
    SCOPED_TRACE(c.what);
    World w;
    w.loop.RunNow([&] { w.program().ChooseMenuItem("imansweron"); });
    w.client.Im("Bob", "hello");
    w.windows.Tell(w.TopImPane(), c.lie);
    // (A window that reads as empty is waited for a while, as one the client
    // is still building.)
    w.RunFor(AnsweringMachine::kImBuildWait + 4000);
    ASSERT_FALSE(w.loop.Ended());
    ASSERT_EQ(w.program().Log().Count(), 1u);
    const std::size_t whole = std::strlen("Bob:\thello\r\n");
    const std::size_t want = std::string(c.reads).empty()
                                 ? 0
                                 : std::min(static_cast<std::size_t>(c.lie.length), whole);
    EXPECT_EQ(w.program().Log().Message(0), std::string("Bob:\thello\r\n").substr(0, want));
    EXPECT_EQ(w.seen.replies, (std::vector<std::string>{"Bob", "Bob"}));
    EXPECT_EQ(w.seen.closed, std::vector<std::string>{"Bob"});
    // And the next one as usual.
    w.client.Im("Cy", "hi");
    w.RunFor(4000);
    ASSERT_EQ(w.program().Log().Count(), 2u);
    EXPECT_EQ(w.program().Log().Message(1), "Cy:\thi\r\n");
    EXPECT_EQ(w.seen.closed.back(), "Cy");
  }
}

TEST(AnsweringMachineTest, EachImWindowIsLoggedAnsweredAndClosedOnce) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> ims;  // time, sender
  };
  const Case cases[] = {
      {"a second IM during the first pause", {{"10", "Ann"}, {"10.5", "Bob"}}},
      {"a second IM between the replies", {{"10", "Ann"}, {"11.5", "Bob"}}},
      {"a second IM before the close", {{"10", "Ann"}, {"12.5", "Bob"}}},
      {"one a second", {{"10", "Ann"}, {"11", "Bob"}, {"12", "Cy"}, {"13", "Dee"}}},
      {"two at once, a third during their answers", {{"10", "Ann"}, {"10", "Bob"}, {"14", "Cy"}}},
      {"more from the same member during the answer", {{"10", "Ann"}, {"11", "Ann"}, {"11.2", "Bob"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string script = "4 menu imansweron\n";
    std::vector<std::string> senders;
    for (const auto& [at, from] : c.ims) {
      script += std::string(at) + " im \"" + from + "\" \"hi from " + from + "\"\n";
      if (std::find(senders.begin(), senders.end(), from) == senders.end()) senders.push_back(from);
    }
    const std::vector<std::string> trace = RunScript(script + "40 end\n");
    ASSERT_EQ(TraceEvent(trace.back()), "end");
    EXPECT_EQ(Grep(trace, " log \"im answer\" ").size(), senders.size());
    for (const std::string& from : senders) {
      SCOPED_TRACE(from);
      // Logged with its own conversation, both replies in order, then closed.
      std::vector<std::string> seen;
      for (const std::string& line : trace) {
        const std::string event = TraceEvent(line);
        if (event.rfind("log \"im answer\" \"\\r\\n\" \"" + from + ":", 0) == 0) seen.push_back("log");
        if (event.rfind("im-reply \"" + from + "\" \"im answer reason\"", 0) == 0) seen.push_back("reason");
        if (event.rfind("im-reply \"" + from + "\" \"get Rovanta", 0) == 0) seen.push_back("ad");
        if (event == "im-closed \"" + from + "\"") seen.push_back("closed");
      }
      EXPECT_EQ(seen, (std::vector<std::string>{"log", "reason", "ad", "closed"}));
    }
  }
}

TEST(AnsweringMachineTest, RoomsNamedLikeImWindowsAreNeitherLoggedNorClosed) {
  for (const char* room : {"Instant Message Fans", ">Instant Message From: Mallory",
                           "xyInstant Message", "Instant Message"}) {
    SCOPED_TRACE(room);
    const std::vector<std::string> trace = RunScript(
        std::string("room \"") + room + "\"\n4 menu imansweron\n10 say \"Ann\" \"hi\"\n"
        "12 im \"Bob\" \"hey\"\n20 menu imansweroff\n20 show log\n21 end\n");
    // Only Bob's IM is logged and answered; the room is still there to hear
    // that the machine is off.
    EXPECT_EQ(Grep(trace, " log \"im answer\" ").size(), 1u);
    EXPECT_EQ(Grep(trace, " log \"im answer\" \"\\r\\n\" \"Bob:\\they\\r\\n\"").size(), 1u);
    EXPECT_EQ(Grep(trace, " im-reply \"Bob\" ").size(), 2u);
    EXPECT_EQ(Grep(trace, " im-closed ").size(), 1u);
    EXPECT_NE(Grep(trace, " chat ").back().find("im answer off\""), std::string::npos);
  }
}

TEST(AnsweringMachineTest, RoomsNamedLikeTheWelcomeWindowGiveNoScreenName) {
  struct Case {
    std::string setup;
    const char* name;
  };
  const Case cases[] = {
      {"room \"Welcome, Mallory! chat\"\n", "jo smith"},
      {"room \"Welcome, Mallory!\"\nroom \"Lobby 12\"\n", "jo smith"},
      {"no-welcome\nroom \"Welcome, Mallory!\"\n", ""},
      {"screen-name \"Ann\"\nroom \"Welcome, Mallory!\"\n", "ann"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    const std::vector<std::string> trace = RunScript(c.setup + "5 end\n");
    EXPECT_EQ(Grep(trace, "loaded · " + std::string(c.name) + "\"").size(), 1u);
    EXPECT_EQ(Grep(trace, "mallory").size(), 0u);
  }
}

}  // namespace
}  // namespace rovanta
