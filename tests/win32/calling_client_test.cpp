// The program's thread against a client that does not simply answer: one
// that sends a message back to the program's windows while it handles one of
// ours, and one that hangs. Neither may stall the program: a send waits for
// the client's answer, not for a call-back that can only come once the wait
// is over, and a read that nobody waits on does not hold the program up for
// a client that does not answer.
#include "win32/windows_api.h"
//
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "program/client/client_ops.h"
#include "program/client/pane_chat_scan.h"
#include "win32/user32_window_system.h"
#include "win32/win32_event_loop.h"
#include "win32/standin_process.h"

namespace rovanta {
namespace {

// A top-level window of the program's thread, as its main window is: what a
// client's broadcast reaches.
class ProgramWindow {
 public:
  ProgramWindow() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "RovantaCallingClientTest";
    RegisterClassExA(&wc);
    window_ = CreateWindowExA(WS_EX_TOOLWINDOW, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10,
                              nullptr, nullptr, wc.hInstance, nullptr);
  }
  ~ProgramWindow() { DestroyWindow(window_); }
  HWND get() const { return window_; }

 private:
  HWND window_ = nullptr;
};

struct Client {
  Client() { standin.Command("start \"Jo Smith\" welcome \"Welcome, Jo Smith!\" \"Lobby 12\""); }

  StandinProcess standin;
  User32WindowSystem windows;
  Win32EventLoop loop;
  ClientOps ops{windows, loop};
};

TEST(CallingClientTest, SendsToAClientThatBroadcastsWhileHandlingThemDoNotStall) {
  ProgramWindow program;
  ASSERT_NE(program.get(), nullptr);
  Client client;
  client.standin.Command("callback on");

  // The four lines of "advertise", without its pauses.
  const std::vector<std::string> lines = {"one", "two", "three", "four"};
  const ULONGLONG start = GetTickCount64();
  for (const std::string& line : lines) client.ops.ChatSend(line);
  const ULONGLONG took = GetTickCount64() - start;
  // Each send would otherwise wait out its whole bound of five seconds, twenty
  // for the four: half of that is room enough for a loaded machine.
  EXPECT_LT(took, 10000u) << "four lines took " << took << " ms";

  client.standin.Command("sync");
  std::vector<std::string> chat;
  for (const std::string& e : client.standin.TakeEvents()) {
    if (e.rfind("chat ", 0) == 0) chat.push_back(e);
  }
  EXPECT_EQ(chat, (std::vector<std::string>{"chat \"one\"", "chat \"two\"", "chat \"three\"",
                                            "chat \"four\""}));
}

TEST(CallingClientTest, TheChatScanDoesNotFreezeTheProgramWhileTheClientHangs) {
  Client client;
  PaneChatScan scan(client.windows, client.loop);
  std::vector<std::string> heard;
  scan.SetChatLineHandler(
      [&](const std::string& name, const std::string& text) { heard.push_back(name + "|" + text); });
  // The scan takes the pane as it finds it at its first answered read, made
  // on the reader's thread some time after the start: a line said before that
  // read is part of what it found, not news. So lines are said until one is
  // heard.
  const ULONGLONG deadline = GetTickCount64() + 30000;
  while (client.ops.GetScreenName() != "Jo Smith" && GetTickCount64() < deadline) Sleep(50);
  ASSERT_EQ(client.ops.GetScreenName(), "Jo Smith") << "the client does not answer";
  scan.StartScan();
  int said = 0;
  while (heard.empty() && said < 30) {
    client.standin.Command("say \"Pat\" \"before the hang " + std::to_string(++said) + "\"");
    client.loop.WaitUntil(client.loop.Now() + 2000, [&] { return !heard.empty(); });
  }
  // A slow look may bring the last two said at once: what is heard is the end
  // of what was said, in order, each line once.
  ASSERT_FALSE(heard.empty()) << "no line heard of " << said;
  std::vector<std::string> end_of_said;
  for (int i = said - static_cast<int>(heard.size()) + 1; i <= said; ++i) {
    end_of_said.push_back("Pat|before the hang " + std::to_string(i));
  }
  ASSERT_EQ(heard, end_of_said);

  // The program's own events every 20 ms, through the client's first
  // seconds of silence, before it counts as hung.
  client.standin.Command("client-hang 20");
  Millis last = client.loop.Now(), longest = 0;
  std::function<void()> probe = [&] {
    const Millis now = client.loop.Now();
    longest = std::max(longest, now - last);
    last = now;
    client.loop.ScheduleAt(now + 20, probe);
  };
  client.loop.ScheduleAt(last + 20, probe);
  client.loop.WaitUntil(client.loop.Now() + 7000);
  scan.StopScan();
  // Not a time to meet: a read bounded as a send is would freeze it for
  // about five seconds; a loaded machine may pause it for less.
  EXPECT_LT(longest, 4000) << "the program did not answer for " << longest << " ms";
}

}  // namespace
}  // namespace rovanta
