// rovanta-send-bench.exe: what a client that does not simply answer costs
// the program's thread, against rovanta-standin.exe in another process, side
// by side with the sends and reads of the previous build in the same run:
//   - a chat line (ChatSend) to a client that broadcasts with SendMessage as
//     it handles each character, beside one that does not;
//   - the longest time the program's own events wait while the client sleeps
//     for 20 s under a running chat scan.
// Whole-process figures under Wine; run it with bench/wine_sends.sh.
// `--smoke` runs each once, briefly (a 1 s hang), as the test command does:
// a control line the stand-in refuses fails it.
#include "win32/windows_api.h"
//
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "program/client/client_ops.h"
#include "program/client/pane_chat_scan.h"
#include "program/shell/program.h"
#include "win32/user32_window_system.h"
#include "win32/win32_event_loop.h"
#include "win32/standin_process.h"
#include "world/trace.h"

namespace rovanta {
namespace {

// The previous build's sends and reads: SMTO_BLOCK, and every read bounded
// as a send is.
class PreviousSends : public User32WindowSystem {
 public:
  LResult SendMessage(Hwnd window, std::uint32_t msg, WParam wparam, LParam lparam) override {
    if (window == 0 || !IsWindow(win32::ToHWND(window))) return 0;
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(win32::ToHWND(window), msg, wparam, lparam,
                             SMTO_ABORTIFHUNG | SMTO_BLOCK, kSendTimeoutMs, &result)) {
      return 0;
    }
    return static_cast<LResult>(result);
  }
  std::optional<LResult> TrySendMessage(Hwnd window, std::uint32_t msg, WParam wparam,
                                        LParam lparam, Millis) override {
    return SendMessage(window, msg, wparam, lparam);
  }
  std::optional<std::size_t> GetControlTextLength(Hwnd window, Millis bound) override {
    return WindowSystem::GetControlTextLength(window, bound);
  }
  std::optional<std::string> GetControlTextFrom(Hwnd window, std::size_t offset,
                                                Millis bound) override {
    return WindowSystem::GetControlTextFrom(window, offset, bound);
  }
};

// A top-level window of this thread, as the program's main window is.
HWND MakeProgramWindow() {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "RovantaSendBench";
  RegisterClassExA(&wc);
  return CreateWindowExA(WS_EX_TOOLWINDOW, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr,
                         nullptr, wc.hInstance, nullptr);
}

void Start(StandinProcess& standin) {
  standin.Command("start \"Jo Smith\" welcome \"Welcome, Jo Smith!\" \"Lobby 12\"");
}

// How long the program's own events wait: an event every 10 ms, and the
// longest gap between two of them, for as long as the loop runs.
class FreezeProbe {
 public:
  explicit FreezeProbe(EventLoop& loop) : loop_(loop), last_(loop.Now()) { Next(); }
  FreezeProbe(const FreezeProbe&) = delete;
  FreezeProbe& operator=(const FreezeProbe&) = delete;

  Millis longest = 0;

 private:
  void Next() {
    loop_.ScheduleAt(loop_.Now() + 10, [this] {
      const Millis now = loop_.Now();
      longest = std::max(longest, now - last_);
      last_ = now;
      Next();
    });
  }

  EventLoop& loop_;
  Millis last_;
};

// Milliseconds a chat line takes, over `lines` lines.
double PerLine(WindowSystem& windows, bool call_back, int lines) {
  StandinProcess standin;
  Start(standin);
  if (call_back) standin.Command("callback on");
  Win32EventLoop loop;
  ClientOps ops(windows, loop);
  const ULONGLONG start = GetTickCount64();
  for (int i = 0; i < lines; ++i) ops.ChatSend("line " + std::to_string(i));
  return static_cast<double>(GetTickCount64() - start) / lines;
}

// The longest wait of the program's own events while the client sleeps.
Millis LongestFreeze(WindowSystem& windows, Millis hang) {
  StandinProcess standin;
  Start(standin);
  Win32EventLoop loop;
  PaneChatScan scan(windows, loop);
  scan.SetChatLineHandler([](const std::string&, const std::string&) {});
  scan.StartScan();
  standin.Command("say \"Pat\" \"before the hang\"");
  loop.WaitUntil(loop.Now() + 1500);
  standin.Command("client-hang " + FormatSeconds(hang));
  const FreezeProbe probe(loop);
  loop.WaitUntil(loop.Now() + hang + 1000);
  scan.StopScan();
  return probe.longest;
}

// The program's own windows, which this benchmark does not show.
class NoWindows : public UserInterface {
 public:
  void LoadForm(FormId) override {}
  void ShowForm(FormId) override {}
  void HideForm(FormId) override {}
  void MinimiseForm(FormId) override {}
  void StayOnTop(FormId) override {}
  void DragForm(FormId) override {}
  void CaptionChanged(FormId, std::string_view, const std::string&) override {}
  void StatusChanged(const std::string&) override {}
  void PanelTextChanged(FormId, const std::string&) override {}
  void PopupMenu(std::span<const MenuItem>) override {}
  void MessageBox(const std::string&, const std::string&) override {}
  void LogEntryAdded(const std::string&, const std::string&, const std::string&) override {}
  void LogCleared() override {}
  void CloseAll() override {}
};

struct Stall {
  int lines = 0;        // the program's lines in the room's pane at the end
  Millis longest = 0;   // the longest wait of the program's own events
};

// The whole program with every mode and the answering machine on, and the
// client stalling for `hang` (none: 0) as the first idle ticks fall due, with a
// message left and commands given around it.
Stall AllModesStall(WindowSystem& windows, Millis hang, bool smoke) {
  StandinProcess standin;
  Start(standin);
  Win32EventLoop loop;
  PaneChatScan scan(windows, loop);
  NoWindows ui;
  Program program({windows, loop, ui, scan});
  const Millis zero = loop.Now();
  const Millis stall = smoke ? 5000 : 58000;  // the ticks fall due at 60 s
  const auto at = [&](Millis t, std::function<void()> action) {
    loop.ScheduleAction(zero + t, [action = std::move(action)] { RunHandler(action); });
  };
  loop.Dispatch([&] { program.Load(); });
  const char* const modes[] = {"regularidleon", "messageidleon", "linkidleon", "messagelinkidleon",
                               "imansweron"};
  Millis t = 3000;
  for (const char* mode : modes) {
    at(t, [&program, mode] { program.ChooseMenuItem(mode); });
    t += 1000;
  }
  at(stall - 500, [&] { standin.Command("say \"Ann\" \"trigger here call me\""); });
  if (hang > 0) at(stall, [&] { standin.Command("client-hang " + FormatSeconds(hang)); });
  at(stall + 1000, [&] { program.ChooseMenuItem("countmessages"); });
  at(stall + 4000, [&] { program.ChooseMenuItem("advertise"); });
  at(stall + 7000, [&] { program.ChooseMenuItem("red"); });

  const FreezeProbe probe(loop);
  loop.WaitUntil(zero + stall + std::max<Millis>(hang, 8000) + 6000);

  ClientOps ops(windows, loop);
  const std::string pane = ops.GetControlText(ops.NthChild(ops.FindChatRoom(), "RICHCNTL", 1));
  Stall got;
  got.longest = probe.longest;
  for (std::size_t at_ = pane.find("Jo Smith:\t"); at_ != std::string::npos;
       at_ = pane.find("Jo Smith:\t", at_ + 1))
    ++got.lines;
  return got;
}

int Main(bool smoke) {
  const HWND program = MakeProgramWindow();
  if (!program) {
    std::fprintf(stderr, "no window for the program's thread\n");
    return 1;
  }
  User32WindowSystem now;
  PreviousSends before;
  const int lines = smoke ? 2 : 20;
  const double plain = PerLine(now, false, lines);
  const double called = PerLine(now, true, lines);
  const double called_before = PerLine(before, true, smoke ? 1 : 2);
  std::printf("chat line to a client that calls back: %.1f ms (previous build %.1f ms, %.0fx), "
              "to one that does not: %.1f ms (%.1fx)\n",
              called, called_before, called_before / std::max(called, 0.1), plain,
              called / std::max(plain, 0.1));

  const Millis hang = smoke ? 1000 : 20000;
  const Millis freeze = LongestFreeze(now, hang);
  const Millis freeze_before = LongestFreeze(before, hang);
  std::printf("longest wait of the program's own events while the client hangs %lld s: "
              "%lld ms (previous build %lld ms, %.0fx)\n",
              static_cast<long long>(hang / 1000), static_cast<long long>(freeze),
              static_cast<long long>(freeze_before),
              static_cast<double>(freeze_before) / static_cast<double>(std::max<Millis>(freeze, 1)));

  // The previous build's sends give up after their bound and lose the line:
  // with them the program's own lines go as its previous build's did.
  const Stall plain_run = AllModesStall(now, 0, smoke);
  const Stall stalled = AllModesStall(now, hang, smoke);
  const Stall stalled_before = AllModesStall(before, hang, smoke);
  std::printf("all modes on, the client stalls %lld s: %d of %d lines delivered, longest wait of "
              "the program's own events %lld ms (previous build %d lines, %lld ms)\n",
              static_cast<long long>(hang / 1000), stalled.lines, plain_run.lines,
              static_cast<long long>(stalled.longest), stalled_before.lines,
              static_cast<long long>(stalled_before.longest));
  DestroyWindow(program);
  return 0;
}

}  // namespace
}  // namespace rovanta

int main(int argc, char** argv) {
  try {
    return rovanta::Main(argc > 1 && std::string(argv[1]) == "--smoke");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rovanta-send-bench: %s\n", e.what());
    return 1;
  }
}
