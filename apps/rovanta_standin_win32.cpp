// rovanta-standin.exe: the stand-in chat client as a real Win32 program, for
// driving the Windows build from outside across processes. It is the one
// client model (world/client_model.h) on user32 (user32_client_host.h):
// this file holds only its window procedures, its control channel and the
// thread that reads it.
//
//   rovanta-standin.exe            a client signed on as "Jo Smith" in "Lobby 12"
//   rovanta-standin.exe --version  prints its version
//   rovanta-standin.exe --control  no client until told; a control channel of
//                                  lines on standard input and output
//
// Control lines (words and quoted strings, as in world/control_line.h):
//   start "NAME" welcome|no-welcome "WELCOME CAPTION" "ROOM"...  (the first room on top)
//   say "NAME" "TEXT" | im "FROM" "TEXT" | room-open "NAME" | room-close
//   signoff | signon "NAME" | client-hang SECONDS | client-notice
//   client-ignore-keywords       the world's events, as the script writes them
//   pane-limit N | im-build MS   a real client's habits, from now on and for the next start
//   callback on|off              broadcast a settings change while handling each character
//   hang-at-return MS            the next carriage return into a text box is taken only
//                                after the client hangs MS milliseconds: the text was
//                                taken, the return is not answered
//   announce on|off              whether text boxes tell accessibility hooks of each new
//                                text (on at the start; a client need not)
//   child "CAPTION" CLASS...     a bare inner window with one child per class
//   pane | send-ims | notice-shown | ims | sync | quit
// Every command is answered by one line "= ok [FIELDS]" or "= error "WHY"".
// What the client does is reported as it happens, by lines "! KIND FIELDS"
// with the kinds of the simulator's trace (chat, keyword, im-sent, ...).
// Standard input at its end ends the program.
#include "win32/windows_api.h"
//
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "world/client_windows.h"
#include "core/text.h"
#include "rovanta_config.h"
#include "win32/console_out.h"
#include "world/client_model.h"
#include "world/control_line.h"
#include "world/world_events.h"
#include "win32/standin/standin_view.h"
#include "win32/standin/user32_client_host.h"

namespace rovanta {
namespace {

using namespace standin;
using win32::ToHwnd;

constexpr UINT kControlLine = WM_APP + 1;
constexpr UINT kControlEnd = WM_APP + 2;
constexpr const char* kControlClass = "RovantaStandinControl";

// Windows of the client with nothing to do of their own.
constexpr const char* kPlainClasses[] = {cls::Toolbar, cls::InnerToolbar, cls::Combobox,
                                         cls::Listbox, cls::Static, "_AOL_Edit"};

HINSTANCE instance;
HANDLE out = INVALID_HANDLE_VALUE;
bool control = false;
WNDPROC edit_proc = nullptr;  // the system edit control's own procedure
ClientModel* model = nullptr;
bool announce = true;  // text boxes tell of each new text
DWORD hang_at_return = 0;  // ms the client hangs before it takes the next return

void Emit(const std::string& line) {
  if (out == INVALID_HANDLE_VALUE || out == nullptr) return;
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void Event(std::string_view kind, std::vector<std::string> fields = {}) {
  Emit("! " + EventLine(kind, fields));
}

// What the client does, reported on the control channel.
class Reporter : public ClientObserver {
 public:
  void Chat(const std::string& text) override { Event("chat", {text}); }
  void ChatOther(const std::string& room, const std::string& text) override {
    Event("chat-other", {room, text});
  }
  void Keyword(const std::string& text) override { Event("keyword", {text}); }
  void ImSent(const std::string& to, const std::string& text) override {
    Event("im-sent", {to, text});
  }
  void Notice(const std::string& text) override { Event("notice", {text}); }
  void NoticeDismissed() override { Event("notice-dismissed"); }
  void ImReply(const std::string& with, const std::string& text) override {
    Event("im-reply", {with, text});
  }
  void ImClosed(const std::string& with) override { Event("im-closed", {with}); }
  void ImsSwitched(bool on) override { Event("ims", {on ? "on" : "off"}); }
  void ImHeld(const std::string& from) override { Event("im-held", {from}); }
};

bool ByModel(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, LRESULT& result) {
  if (model == nullptr) return false;
  const auto handled = model->Handle(ToHwnd(hwnd), msg, wparam, static_cast<LParam>(lparam));
  if (!handled) return false;
  result = static_cast<LRESULT>(*handled);
  return true;
}

LRESULT CALLBACK ClientProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  LRESULT result;
  if (ByModel(hwnd, msg, wparam, lparam, result)) return result;
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

// The client's text boxes: real edit controls whose messages the model sees
// first. They tell accessibility hooks of each new text, as rich edit
// controls do, unless told not to: a client need not, and then only polling
// finds its new lines.
LRESULT CALLBACK TextBoxProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  LRESULT result;
  // Between the text and the return, as a client busy with something else.
  if (msg == WM_CHAR && wparam == '\r' && hang_at_return > 0) Sleep(std::exchange(hang_at_return, 0));
  if (!ByModel(hwnd, msg, wparam, lparam, result)) {
    result = CallWindowProcA(edit_proc, hwnd, msg, wparam, lparam);
  }
  if (announce && (msg == WM_SETTEXT || msg == EM_REPLACESEL)) {
    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF);
  }
  return result;
}

LRESULT CALLBACK KeywordProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  LRESULT result;
  if (msg == WM_CHAR && ByModel(hwnd, msg, wparam, lparam, result)) return result;
  return CallWindowProcA(edit_proc, hwnd, msg, wparam, lparam);
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_CLOSE) {
    // The frame does not close under a test; by hand it ends the program.
    if (!control) PostQuitMessage(0);
    return 0;
  }
  return DefFrameProcA(hwnd, FindWindowExA(hwnd, nullptr, cls::MdiClient, nullptr), msg, wparam,
                       lparam);
}

LRESULT CALLBACK InnerProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  LRESULT result;
  if (ByModel(hwnd, msg, wparam, lparam, result)) return result;
  return DefMDIChildProcA(hwnd, msg, wparam, lparam);
}

// The OK button is a real button: it clicks on a press and a release.
INT_PTR CALLBACK NoticeProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK && HIWORD(wparam) == BN_CLICKED && model) model->DismissNotice();
      return TRUE;
    case WM_CLOSE: {
      LRESULT result;
      ByModel(hwnd, msg, wparam, lparam, result);
      return TRUE;
    }
    default: return FALSE;
  }
}

void Reply(std::vector<std::string> fields = {}) { Emit("= " + EventLine("ok", fields)); }
void ReplyError(const std::string& why) { Emit("= " + EventLine("error", {why})); }

// Habits given before a start hold for it.
ClientSetup habits;

void Command(ClientModel& client, const std::string& line) {
  // The world's events, in the words the script writes them.
  std::string wrong;
  if (const auto event = ParseWorldEventLine(line, wrong)) {
    // A hang is answered first: the driver's next message waits behind it.
    const bool hang = event->kind == WorldEventKind::kClientHang;
    if (hang) Reply();
    PerformWorldEvent(client, *event);
    if (!hang) Reply();
    return;
  }
  if (!wrong.empty()) return ReplyError(wrong);
  const auto words = SplitControlLine(line);
  if (!words || words->empty()) return ReplyError("bad line");
  const std::vector<std::string>& w = *words;
  const std::string& verb = w[0];
  const auto need = [&](std::size_t n) { return w.size() == n + 1; };
  const auto number = [&](const std::string& s) { return std::strtoll(s.c_str(), nullptr, 10); };
  if (verb == "start" && w.size() >= 4) {
    ClientSetup setup = habits;
    setup.screen_name = w[1];
    setup.welcome = w[2] == "welcome";
    setup.welcome_caption = w[3];
    setup.rooms.assign(w.begin() + 4, w.end());
    client.Start(setup);
  } else if (verb == "pane-limit" && need(1)) {
    habits.pane_limit = static_cast<std::size_t>(std::max<long long>(number(w[1]), 0));
    client.SetPaneLimit(habits.pane_limit);
  } else if (verb == "im-build" && need(1)) {
    habits.im_build = std::max<long long>(number(w[1]), 0);
    client.SetImBuild(habits.im_build);
  } else if (verb == "callback" && need(1) && (w[1] == "on" || w[1] == "off")) {
    client.SetCallBack(w[1] == "on");
  } else if (verb == "hang-at-return" && need(1)) {
    hang_at_return = static_cast<DWORD>(std::max<long long>(number(w[1]), 0));
  } else if (verb == "announce" && need(1) && (w[1] == "on" || w[1] == "off")) {
    announce = w[1] == "on";
  } else if (verb == "child" && w.size() >= 2) {
    client.OpenBareChild(w[1], std::vector<std::string>(w.begin() + 2, w.end()));
  } else if (verb == "pane" && need(0)) {
    return Reply({client.TopRoomPane()});
  } else if (verb == "send-ims" && need(0)) {
    return Reply({std::to_string(client.SendImWindows())});
  } else if (verb == "notice-shown" && need(0)) {
    return Reply({client.NoticeShown() ? "yes" : "no"});
  } else if (verb == "ims" && need(0)) {
    std::vector<std::string> fields;
    for (const auto& im : client.ImWindows()) {
      fields.push_back(im.with);
      fields.push_back(im.conversation);
    }
    return Reply(fields);
  } else if (verb == "sync" && need(0)) {
  } else if (verb == "quit" && need(0)) {
    Reply();
    PostQuitMessage(0);
    return;
  } else {
    return ReplyError("unknown command: " + verb);
  }
  Reply();
}

LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == kControlLine) {
    std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(lparam));
    if (model) Command(*model, *line);
    return 0;
  }
  if (msg == kControlEnd) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

// Reads standard input on a thread of its own and hands each line to the
// window thread, in order.
DWORD WINAPI ReadControl(LPVOID param) {
  const HWND window = static_cast<HWND>(param);
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  std::string pending;
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
    pending.append(buffer, got);
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      PostMessageA(window, kControlLine, 0, reinterpret_cast<LPARAM>(new std::string(std::move(line))));
    }
  }
  PostMessageA(window, kControlEnd, 0, 0);
  return 0;
}

void RegisterClasses() {
  const auto reg = [](const char* name, WNDPROC proc) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = name;
    RegisterClassExA(&wc);
  };
  reg(cls::Frame, FrameProc);
  reg(cls::Child, InnerProc);
  reg(cls::Icon, ClientProc);
  for (const char* name : kPlainClasses) reg(name, ClientProc);
  reg(kControlClass, ControlProc);
  // The rich-text class is the system edit control under the client's name.
  WNDCLASSEXA edit{};
  edit.cbSize = sizeof edit;
  GetClassInfoExA(nullptr, "EDIT", &edit);
  edit_proc = edit.lpfnWndProc;
  edit.lpfnWndProc = TextBoxProc;
  edit.hInstance = instance;
  edit.lpszClassName = cls::RichText;
  edit.style &= ~CS_GLOBALCLASS;
  RegisterClassExA(&edit);
}

int Main(bool control_channel) {
  instance = GetModuleHandleA(nullptr);
  control = control_channel;
  RegisterClasses();
  User32ClientHost host(instance, KeywordProc, NoticeProc);
  Reporter reporter;
  ClientModel client(host, &reporter);
  model = &client;
  // The window a person uses; its controls speak ANSI, the model UTF-8.
  InstallStandinView(StandinActions{
      [&](const std::string& name, const std::string& text) {
        client.Say(AnsiToUtf8(name), AnsiToUtf8(text));
      },
      [&](const std::string& name, const std::string& text) {
        client.Im(AnsiToUtf8(name), AnsiToUtf8(text));
      },
      [&](const std::string& name) { client.RoomOpen(AnsiToUtf8(name)); },
      [&](const std::string& name) { client.SignOn(AnsiToUtf8(name)); },
      [&] { client.RoomClose(); }, [&] { client.SignOff(); },
      [&] { client.NoticeOnNextSend(); }, [&] { client.IgnoreKeywords(); },
      [&](unsigned ms) { client.Hang(ms); },
      [&](int lines) { client.SetPaneLimit(lines); }});
  if (control) {
    out = GetStdHandle(STD_OUTPUT_HANDLE);
    const HWND window = CreateWindowExA(0, kControlClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                        nullptr, instance, nullptr);
    CloseHandle(CreateThread(nullptr, 0, ReadControl, window, 0, nullptr));
  } else {
    client.Start(ClientSetup{});
  }
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  model = nullptr;
  return 0;
}

}  // namespace
}  // namespace rovanta

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--version") {
    rovanta::win32::WriteToStartingConsole(std::string("rovanta-standin ") + rovanta::kVersion +
                                           "\r\n");
    return 0;
  }
  const bool control = argc > 1 && std::string(argv[1]) == "--control";
  return rovanta::Main(control);
}
