// The Win32 adapters on the real window manager (under Wine here): the event
// loop (the loop's rules, and a wait that sleeps), and the window system against the Win32 stand-in in another process,
// with the chat-scan control on top of it.
#include "win32/windows_api.h"
//
#include <oleacc.h>
//
#include <gtest/gtest.h>

#include "program/client/client_ops.h"
#include "program/client/pane_chat_scan.h"
#include "client_world.h"
#include "win32/user32_window_system.h"
#include "world/virtual_loop.h"
#include "win32/win32_event_loop.h"
#include "win32/win32_presence.h"
#include "win32/win32_ui.h"
#include "program/shell/program.h"
#include "world/headless_ui.h"
#include "world/trace.h"
#include "tests/loop_contract.h"

#include <sstream>

namespace rovanta {

struct Win32World {
  static constexpr bool kExactClock = false;
  static constexpr Millis kUnit = 30;
  Win32EventLoop loop;
  void BlockUntil(Millis t) {
    for (Millis left = t - loop.Now(); left > 0; left = t - loop.Now())
      ::Sleep(static_cast<DWORD>(left));
  }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32EventLoop, LoopContract, ::testing::Types<Win32World>);

namespace {

TEST(User32WindowSystemTest, TheAnsiCodePageIsWindows1252) {
  // The logic converts text for the window calls as Windows-1252.
  EXPECT_EQ(User32WindowSystem::AnsiCodePage(), 1252u);
}

TEST(User32WindowSystemTest, NoWindowTakesNoMessage) {
  User32WindowSystem ws;
  EXPECT_EQ(ws.SendMessage(0, wm::GetTextLength, 0, 0), 0);
  EXPECT_FALSE(ws.PostMessage(0, wm::Close, 0, 0));  // not to this thread's queue
  EXPECT_EQ(ws.GetWindowTextLength(0), 0);
  char buffer[8] = "x";
  EXPECT_EQ(ws.GetWindowText(0, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
}

TEST(User32WindowSystemTest, ChangesInTheClientAreReported) {
  auto world = MakeWin32World();
  world->Start({});
  WindowSystem& ws = world->windows();
  ClientOps ops(ws, world->loop());
  const Hwnd pane = ops.NthChild(ops.FindChatRoom(), client_class::RichText, 1);
  ASSERT_NE(pane, 0u);

  bool text_changed = false, created = false;
  ws.WatchOwnerOf(ws.FindWindow(client_class::Frame, nullptr));  // the client's process
  const WindowSystem::ListenerId listener =
      ws.AddChangeListener([&](Hwnd window, WindowChange change) {
        if (window == pane && change == WindowChange::TextChanged) text_changed = true;
        if (change == WindowChange::Created) created = true;
      });
  EXPECT_NE(ws.Notices(), ChangeNotices::None);  // the hooks are set while someone listens
  world->Say("Pat", "hi");
  EXPECT_TRUE(world->loop().WaitUntil(world->loop().Now() + 5000, [&] { return text_changed; }));
  world->RoomOpen("Other");
  EXPECT_TRUE(world->loop().WaitUntil(world->loop().Now() + 5000, [&] { return created; }));
  ws.RemoveChangeListener(listener);
}

TEST(PaneChatScanTest, ReportsTheLinesOfTheClientsTopRoom) {
  auto world = MakeWin32World();
  world->Start({});
  world->Say("Pat", "before the scan");
  PaneChatScan scan(world->windows(), world->loop());
  std::vector<std::string> lines;
  scan.SetChatLineHandler([&](const std::string& name, const std::string& text) {
    lines.push_back(name + "|" + text);
  });
  scan.StartScan();
  world->Say("Pat", "one");
  world->Say("Zoë", "twö");
  ClientOps(world->windows(), world->loop()).ChatSend("mine");
  EventLoop& loop = world->loop();
  loop.WaitUntil(loop.Now() + 5000, [&] { return lines.size() >= 3; });
  EXPECT_EQ(lines, (std::vector<std::string>{"Pat|one", "Zoë|twö", "Jo Smith|mine"}));

  // The news of a room that comes on top arrives after the fact, and a line
  // said before it has arrived counts as already there. So lines are said in
  // the new room until one is reported: the first reported is a line of the
  // new room, and nothing of it is reported twice or out of order.
  world->RoomOpen("Other");
  int said = 0;
  while (lines.size() < 4 && said < 60) {
    world->Say("Sam", "in the new room " + std::to_string(++said));
    loop.WaitUntil(loop.Now() + 1000, [&] { return lines.size() >= 4; });
  }
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3].rfind("Sam|in the new room ", 0), 0u) << lines[3];
  EXPECT_EQ(lines[3], "Sam|in the new room " + std::to_string(said));

  scan.StopScan();
  world->Say("Sam", "unheard");
  loop.WaitUntil(loop.Now() + 600);
  EXPECT_EQ(lines.size(), 4u);
}

// The whole program on user32, headless, beside the stand-in in its own
// process.
struct ProgramOnUser32 {
  explicit ProgramOnUser32(bool refuse_hooks) : world(MakeWin32World()) {
    world->Start({});
    windows().RefuseHooks(refuse_hooks);
  }
  User32WindowSystem& windows() { return static_cast<User32WindowSystem&>(world->windows()); }
  EventLoop& loop() { return world->loop(); }
  void Choose(const char* item) {
    loop().Dispatch([&] { program.ChooseMenuItem(item); });
  }
  void RunFor(Millis ms) {
    const Millis until = loop().Now() + ms;
    loop().Dispatch([&] { loop().WaitUntil(until); });
  }
  // Waits for the stand-in to tell of an event holding `part`.
  bool Seen(const std::string& part, Millis within) {
    const Millis until = loop().Now() + within;
    for (;;) {
      for (const std::string& e : world->TakeEvents()) events.push_back(e);
      for (const std::string& e : events)
        if (e.find(part) != std::string::npos) return true;
      if (loop().Now() >= until) return false;
      RunFor(100);
    }
  }

  std::unique_ptr<ClientWorld> world;
  PaneChatScan scan{world->windows(), world->loop()};
  VirtualLoop trace_clock;  // the trace's times are not looked at here
  std::ostringstream out;
  Trace trace{out, trace_clock};
  HeadlessUi ui{trace};
  Program program{{world->windows(), world->loop(), ui, scan}};
  std::vector<std::string> events;
};

TEST(AnsweringMachineOnUser32Test, AnImIsAnsweredWithTheHooksAndWithoutThem) {
  // Timer5 is the fifth timer the program adds to a loop of its own.
  constexpr EventLoop::TimerId kTimer5 = 4;
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "hooks refused" : "hooked");
    ProgramOnUser32 p(refused);
    p.Choose("imansweron");
    p.RunFor(300);
    // Hooked, a poll that found nothing waits for a change (or the back-up
    // poll); refused, every tick polls.
    EXPECT_EQ(p.windows().Hooked(), !refused);
    EXPECT_EQ(p.windows().Notices(), refused ? ChangeNotices::None : ChangeNotices::Late);
    EXPECT_EQ(p.loop().TimerHeld(kTimer5), !refused);
    p.world->Im("Ann", "are you there?");
    EXPECT_TRUE(p.Seen("im-closed", 10000));
    EXPECT_TRUE(p.Seen("Ann", 0));
    p.Choose("imansweroff");
    EXPECT_FALSE(p.windows().Hooked()) << "nobody listens now";
  }
}

TEST(AnsweringMachineOnUser32Test, MessageIdleOnAndOffLeavesNoHook) {
  // Hooks stay on the client's process and go when the scan stops, so
  // another program's windows, however busy, cost nothing.
  ProgramOnUser32 p(false);
  p.Choose("messageidleon");
  EXPECT_TRUE(p.windows().Hooked());
  p.Choose("messageidleoff");
  EXPECT_FALSE(p.windows().Hooked());
  p.Choose("messageidleon");
  EXPECT_TRUE(p.windows().Hooked()) << "set again for a scan started again";
}

TEST(Win32EventLoopTest, AWaitSleepsInsteadOfSpinning) {
  Win32EventLoop loop;
  const auto cpu = [] {
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    const auto ms = [](FILETIME t) {
      return ((static_cast<long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000;
    };
    return ms(kernel) + ms(user);
  };
  const long long before = cpu();
  const Millis start = loop.Now();
  loop.Dispatch([&] { loop.WaitUntil(start + 500); });
  EXPECT_GE(loop.Now() - start, 500);
  EXPECT_LT(cpu() - before, 150);
}

// Input through Wine's own windows: a mouse move sent as the user's.
void MoveTheMouse() {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = 3;
  input.mi.dy = 3;
  input.mi.dwFlags = MOUSEEVENTF_MOVE;
  SendInput(1, &input, sizeof input);
}

TEST(Win32PresenceTest, InputMovesTheLastInputAndEndsAWatch) {
  Win32EventLoop loop;
  Win32Presence presence(loop);
  std::vector<PresenceChange> told;
  presence.SetListener([&](PresenceChange change) { told.push_back(change); });
  const Millis start = loop.Now();
  EXPECT_LE(presence.LastInput(), start);
  loop.Dispatch([&] { loop.WaitUntil(start + 300); });
  const Millis before = presence.LastInput();
  presence.WatchInput(true);
  MoveTheMouse();
  loop.Dispatch([&] {
    loop.WaitUntil(loop.Now() + 10000, [&] { return !told.empty(); });
  });
  ASSERT_EQ(told, std::vector<PresenceChange>{PresenceChange::Input});
  EXPECT_GT(presence.LastInput(), before);
}

TEST(Win32PresenceTest, TheSessionsLockAndUnlockAreToldOnce) {
  Win32EventLoop loop;
  Win32Presence presence(loop);
  std::vector<PresenceChange> told;
  presence.SetListener([&](PresenceChange change) { told.push_back(change); });
  HWND window = FindWindowExA(HWND_MESSAGE, nullptr, "RovantaPresence", nullptr);
  ASSERT_NE(window, nullptr);
  constexpr UINT kSessionChange = 0x02B1;  // WM_WTSSESSION_CHANGE
  for (WPARAM what : {WPARAM{7}, WPARAM{7}, WPARAM{8}, WPARAM{5}}) {  // lock twice, unlock, logon
    SendMessageA(window, kSessionChange, what, 0);
  }
  EXPECT_EQ(told, (std::vector<PresenceChange>{PresenceChange::Lock, PresenceChange::Unlock}));
  EXPECT_FALSE(presence.Locked());
}

}  // namespace
}  // namespace rovanta

namespace rovanta {
namespace {

// The main window's own answer to a screen reader (Wine 8 cannot marshal an
// IAccessible, so it is read here as made): the painted labels are named
// buttons with a press action, the counters one text, the window named apart
// from its caption.
TEST(Win32UiAccessibleTest, TheMainWindowNamesItsPaintedControls) {
  Win32Ui ui;
  ui.LoadForm(FormId::Form1);
  ui.ShowForm(FormId::Form1);
  const HWND main = FindWindowA(Win32Ui::kFormClass, "Rovanta 2.0");
  ASSERT_NE(main, nullptr);
  UpdateWindow(main);  // the captions as painted
  auto* acc = static_cast<IAccessible*>(Win32Ui::NewAccessible(main));
  ASSERT_NE(acc, nullptr);
  const auto said = [&](LONG child) {
    VARIANT id;
    VariantInit(&id);
    id.vt = VT_I4;
    id.lVal = child;
    std::string text;
    BSTR name = nullptr;
    if (acc->get_accName(id, &name) == S_OK && name) {
      for (const wchar_t* c = name; *c; ++c) text += static_cast<char>(*c < 128 ? *c : '?');
      SysFreeString(name);
    }
    VARIANT role;
    VariantInit(&role);
    acc->get_accRole(id, &role);
    BSTR action = nullptr;
    if (acc->get_accDefaultAction(id, &action) == S_OK && action) {
      text += " [press]";
      SysFreeString(action);
    }
    return text + " " + std::to_string(role.lVal);
  };
  LONG count = 0;
  EXPECT_EQ(acc->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 5);
  const std::string button = " [press] " + std::to_string(ROLE_SYSTEM_PUSHBUTTON);
  const std::string text = " " + std::to_string(ROLE_SYSTEM_STATICTEXT);
  EXPECT_EQ(said(CHILDID_SELF), "Rovanta " + std::to_string(ROLE_SYSTEM_CLIENT));
  EXPECT_EQ(said(1), "Rovanta" + text);
  EXPECT_EQ(said(2), "Commands" + button);
  EXPECT_EQ(said(3), "Minimise" + button);
  EXPECT_EQ(said(4), "Exit" + button);
  EXPECT_EQ(said(5), "0 days, 0 hours, 0 minutes" + text);
  acc->Release();
  ui.CloseAll();
}

}  // namespace
}  // namespace rovanta
