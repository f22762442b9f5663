// A client that vanishes in the middle of an operation: the top room closes,
// an IM window closes, or the whole client goes. The client is another
// program and can do so between any two window calls, so each operation that
// waits is run once for every one of its window calls, with the world
// changing just before that call. Every time the operation must return within
// its bounds and the program must go on working once the client is back.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "forwarding_windows.h"
#include "program/client/client_ops.h"
#include "sim/program_world.h"

namespace rovanta {
namespace {

// The window system as the program sees it, with a tripwire on the n-th call.
class Tripwire : public ForwardingWindows {
 public:
  // The desktop's notices, passed on as this window system's own.
  explicit Tripwire(SimDesktop& desktop)
      : ForwardingWindows(desktop),
        d_(desktop),
        forward_(d_.AddChangeListener([this](Hwnd w, WindowChange c) {
          ++noticing_;
          NotifyChange(w, c);
          --noticing_;
        })) {}
  ~Tripwire() override { d_.RemoveChangeListener(forward_); }

  void Arm(long at, std::function<void()> trip) {
    calls_ = 0;
    at_ = at;
    trip_ = std::move(trip);
  }
  long Calls() const { return calls_; }

  Hwnd FindWindow(const char* cls, const char* caption) override {
    Step();
    return ForwardingWindows::FindWindow(cls, caption);
  }
  Hwnd FindWindowEx(Hwnd parent, Hwnd after, const char* cls, const char* caption) override {
    Step();
    return ForwardingWindows::FindWindowEx(parent, after, cls, caption);
  }
  Hwnd GetParent(Hwnd window) override {
    Step();
    return ForwardingWindows::GetParent(window);
  }
  LResult SendMessage(Hwnd window, std::uint32_t msg, WParam wparam, LParam lparam) override {
    Step();
    return ForwardingWindows::SendMessage(window, msg, wparam, lparam);
  }
  bool PostMessage(Hwnd window, std::uint32_t msg, WParam wparam, LParam lparam) override {
    Step();
    return ForwardingWindows::PostMessage(window, msg, wparam, lparam);
  }
  int GetWindowTextLength(Hwnd window) override {
    Step();
    return ForwardingWindows::GetWindowTextLength(window);
  }
  int GetWindowText(Hwnd window, char* buffer, int max) override {
    Step();
    return ForwardingWindows::GetWindowText(window, buffer, max);
  }
  std::optional<LResult> TrySendMessage(Hwnd window, std::uint32_t msg, WParam wparam,
                                        LParam lparam, Millis bound) override {
    Step();
    return ForwardingWindows::TrySendMessage(window, msg, wparam, lparam, bound);
  }
  std::optional<std::size_t> GetControlTextLength(Hwnd window, Millis bound) override {
    Step();
    return d_.GetControlTextLength(window, bound);
  }
  std::optional<std::string> GetControlTextFrom(Hwnd window, std::size_t offset,
                                                Millis bound) override {
    Step();
    return d_.GetControlTextFrom(window, offset, bound);
  }
  ChangeNotices Notices() const override { return d_.Notices(); }

 private:
  // A notice comes from inside the client's own handling of a change, where
  // no window of its vanishes: the calls made then are not counted.
  void Step() {
    if (noticing_ > 0 || ++calls_ != at_ || !trip_) return;
    auto trip = std::move(trip_);
    trip_ = nullptr;
    trip();
  }

  SimDesktop& d_;
  ListenerId forward_;
  int noticing_ = 0;
  long calls_ = 0;
  long at_ = -1;
  std::function<void()> trip_;
};

struct Seen : ClientObserver {
  std::vector<std::string> chat, replies, closed;
  void Chat(const std::string& t) override { chat.push_back(t); }
  void ImReply(const std::string& w, const std::string& t) override { replies.push_back(w + ": " + t); }
  void ImClosed(const std::string& w) override { closed.push_back(w); }
};

struct World : ProgramWorld {
  World() {
    Build({.windows = &windows});
    client.SetObserver(&seen);
    client.Start({});
  }

  void Choose(const char* item) {
    Do([&] { program().ChooseMenuItem(item); });
  }
  // The first inner window whose caption holds "Instant Message" (an IM
  // window or the Send Instant Message window), closed as its user would.
  void CloseImWindow() {
    ClientOps raw(desktop, loop);
    const Hwnd mdi = raw.FindMdiArea();
    for (Hwnd w : std::vector<Hwnd>(desktop.Children(mdi))) {
      if (desktop.Text(w).find("Instant Message") != std::string::npos) {
        desktop.SendMessage(w, wm::Close, 0, 0);
        return;
      }
    }
  }

  Tripwire& windows = Keep<Tripwire>(desktop);
  Seen seen;
};

enum class Vanish { Room, ImWindow, Client };

struct Operation {
  const char* name;
  std::function<void(World&)> prepare;  // after the greeting
  std::function<void(World&)> run;      // the operation, to its end
  Millis longest;                       // how long it may take, in virtual time
  std::vector<Vanish> vanish;
};

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> ops = {
      {"greeting", nullptr, [](World& w) { w.loop.RunNow([&] { w.program().Load(); }); }, 3000,
       {Vanish::Room, Vanish::Client}},
      {"message idle on", nullptr, [](World& w) { w.Choose("messageidleon"); }, 3000,
       {Vanish::Room, Vanish::Client}},
      {"message idle tick",
       [](World& w) {
         const Millis on = w.loop.Now();
         w.Choose("messageidleon");
         w.RunFor(on + 59000 - w.loop.Now());  // to a second before the tick
       },
       [](World& w) { w.RunFor(4000); }, 4000, {Vanish::Room, Vanish::Client}},
      {"regular idle off",
       [](World& w) {
         w.Choose("regularidleon");
         w.RunFor(1000);
       },
       [](World& w) { w.Choose("regularidleoff"); }, 2000, {Vanish::Room, Vanish::Client}},
      {"advertise", nullptr, [](World& w) { w.Choose("advertise"); }, 4000,
       {Vanish::Room, Vanish::Client}},
      {"message left in the room",
       [](World& w) {
         w.loop.RunNow([&] { w.program().TypeText(FormId::Form8, "1"); });
         w.Choose("messageidleon");
         w.RunFor(5000);
       },
       [](World& w) {
         w.client.Say("Ann", "trigger here hello");
         w.RunFor(2000);
       },
       2000, {Vanish::Room, Vanish::Client}},
      {"answer",
       [](World& w) {
         w.Choose("imansweron");
         w.client.Im("Bob", "are you there?");
       },
       [](World& w) { w.RunFor(3200); }, 3200, {Vanish::ImWindow, Vanish::Room, Vanish::Client}},
      // Each of SendInstantMessage's waits may run out.
      {"ims on", nullptr, [](World& w) { w.Choose("imson"); }, 2 * kImWaitLimit,
       {Vanish::ImWindow, Vanish::Room, Vanish::Client}},
      {"ims off, with a notice", [](World& w) { w.client.NoticeOnNextSend(); },
       [](World& w) {
         w.Choose("imsoff");
         w.RunFor(1);  // the posted key presses and close
       },
       2 * kImWaitLimit, {Vanish::ImWindow, Vanish::Room, Vanish::Client}},
      {"ims on, the window never opens", [](World& w) { w.client.IgnoreKeywords(); },
       [](World& w) { w.Choose("imson"); }, 2 * kImWaitLimit,
       {Vanish::Room, Vanish::Client}},
      {"ims on, the window never sends",
       [](World& w) {
         // Send does nothing in a window made by hand, so the second wait lasts.
         w.client.IgnoreKeywords();
         ClientOps raw(w.desktop, w.loop);
         const Hwnd window = w.desktop.Create(raw.FindMdiArea(), client_class::Child,
                                              kSendImCaption, nullptr);
         w.desktop.BringToTop(window);
         for (int i = 0; i < 9; ++i) w.desktop.Create(window, client_class::Icon, "", nullptr);
         w.desktop.Create(window, client_class::RichText, "", nullptr);
       },
       [](World& w) { w.Choose("imson"); }, 2 * kImWaitLimit,
       {Vanish::ImWindow, Vanish::Room, Vanish::Client}},
  };
  return ops;
}

void Prepare(World& w, const Operation& op) {
  if (std::string(op.name) != "greeting") {
    w.loop.RunNow([&] { w.program().Load(); });
    if (op.prepare) op.prepare(w);
  }
}

const char* NameOf(Vanish v) {
  switch (v) {
    case Vanish::Room: return "room closed";
    case Vanish::ImWindow: return "IM window closed";
    case Vanish::Client: return "client gone";
  }
  return "";
}

TEST(VanishTest, EveryOperationReturnsAndTheProgramGoesOn) {
  for (const Operation& op : Operations()) {
    // A dry run counts the window calls of the operation.
    long calls = 0;
    {
      World w;
      Prepare(w, op);
      w.windows.Arm(-1, nullptr);
      op.run(w);
      calls = w.windows.Calls();
    }
    ASSERT_GT(calls, 0) << op.name;

    for (Vanish vanish : op.vanish) {
      for (long at = 1; at <= calls; ++at) {
        SCOPED_TRACE(::testing::Message() << op.name << ", " << NameOf(vanish)
                                          << " before window call " << at << " of " << calls);
        World w;
        Prepare(w, op);
        bool tripped = false;
        w.windows.Arm(at, [&] {
          tripped = true;
          switch (vanish) {
            case Vanish::Room: w.client.RoomClose(); break;
            case Vanish::ImWindow: w.CloseImWindow(); break;
            case Vanish::Client: w.client.Quit(); break;
          }
        });
        const Millis start = w.loop.Now();
        op.run(w);
        ASSERT_EQ(w.loop.Depth(), 0);
        ASSERT_LE(w.loop.Now() - start, op.longest + 1000);
        ASSERT_FALSE(w.loop.Ended());
        ASSERT_TRUE(tripped);
        w.windows.Arm(-1, nullptr);

        // The client comes back; the program takes commands and speaks again.
        if (vanish == Vanish::Client) w.client.Start({});
        if (vanish == Vanish::Room) w.client.RoomOpen("Lobby 13");
        w.RunFor(kImWaitLimit);  // whatever the operation set going settles
        const std::size_t before = w.seen.chat.size();
        w.Choose("imansweron");
        ASSERT_EQ(w.seen.chat.size(), before + 1);
        EXPECT_NE(w.seen.chat.back().find("im answer on"), std::string::npos);
        w.seen.replies.clear();
        w.client.Im("Cy", "hello");
        w.RunFor(4000);
        EXPECT_EQ(w.seen.replies.size(), 2u);
        EXPECT_EQ(w.seen.closed.back(), "Cy");
      }
    }
  }
}

TEST(VanishTest, TheFarewellEndsTheProgramWhateverGoes) {
  for (Vanish vanish : {Vanish::Room, Vanish::Client}) {
    for (long at = 1; at <= 40; ++at) {
      SCOPED_TRACE(::testing::Message() << NameOf(vanish) << " before window call " << at);
      World w;
      w.loop.RunNow([&] { w.program().Load(); });
      w.windows.Arm(at, [&] {
        if (vanish == Vanish::Room) w.client.RoomClose();
        if (vanish == Vanish::Client) w.client.Quit();
      });
      w.Choose("exit");
      EXPECT_TRUE(w.loop.Ended());
      EXPECT_EQ(w.loop.Depth(), 0);
    }
  }
}

}  // namespace
}  // namespace rovanta
