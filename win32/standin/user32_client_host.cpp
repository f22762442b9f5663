/*
 * Carries out the client's window work with real user32 calls, turning the program's handles into
 * HWNDs on the way in and back on the way out. Create picks the styles and the creation call by
 * kind, and the text and tree methods then work on what it made. Delayed steps hang on thread
 * timers, so they run only while the thread that called After dispatches messages; Hang stops that
 * thread on purpose.
 */
#include "win32/standin/user32_client_host.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "world/client_windows.h"

namespace rovanta {
namespace {

using win32::ToHWND;
using win32::ToHwnd;
using namespace standin;

// How long one window may take over the call-back broadcast: longer than the
// program's bound on a send, so that a program that cannot answer while it
// sends shows it, short enough that nothing waits for ever.
constexpr UINT kCallBackTimeoutMs = 10000;

// Thread timers carry no context: their steps wait here by timer id.
std::map<UINT_PTR, std::function<void()>>& Steps() {
  static std::map<UINT_PTR, std::function<void()>> steps;
  return steps;
}

void CALLBACK RunStep(HWND, UINT, UINT_PTR id, DWORD) {
  // A thread timer repeats until it is killed, and each step is to run once.
  KillTimer(nullptr, id);
  auto it = Steps().find(id);
  if (it == Steps().end()) return;
  // Moved out and erased before it runs, because the step may call After itself and change the
  // map, even under the same id.
  std::function<void()> step = std::move(it->second);
  Steps().erase(it);
  step();
}

// Case does not matter here, so "EDIT" and "Edit" are the same class.
bool IsClassName(HWND window, const char* name) {
  char buffer[64] = {};
  GetClassNameA(window, buffer, sizeof buffer);
  return lstrcmpiA(buffer, name) == 0;
}

bool IsEdit(HWND window) {
  return IsClassName(window, cls::RichText) || IsClassName(window, cls::Edit);
}

}  // namespace

// The parent is used only by the kinds that live inside another window; Frame and Notice ignore
// it. A failed creation passes a null window to ToHwnd.
Hwnd User32ClientHost::Create(Hwnd parent, Kind kind, const char* cls, const std::string& text) {
  const HWND owner = ToHWND(parent);
  HWND window = nullptr;
  switch (kind) {
    case Kind::Frame:
      window = CreateWindowExA(0, cls, text.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40,
                               40, 800, 600, nullptr, nullptr, instance_, nullptr);
      if (window) ShowWindow(window, SW_SHOWNOACTIVATE);
      break;
    case Kind::MdiArea: {
      CLIENTCREATESTRUCT ccs{};
      // MDI children are numbered from here up, so the frame's other command ids must stay clear
      // of that range.
      ccs.idFirstChild = 1000;
      window = CreateWindowExA(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                               40, 800, 540, owner, nullptr, instance_, &ccs);
      break;
    }
    case Kind::Inner:
      // An MDI child comes on top and becomes the active one.
      window = CreateMDIWindowA(cls, text.c_str(), WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, 300,
                                200, owner, instance_, 0);
      break;
    case Kind::Control:
      window = CreateWindowExA(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, owner,
                               nullptr, instance_, nullptr);
      break;
    case Kind::TextBox:
      window = CreateWindowExA(0, cls, text.c_str(),
                               WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL,
                               0, 0, 200, 100, owner, nullptr, instance_, nullptr);
      // A room's scrollback is long; the client caps it itself where it does.
      if (window) SendMessageA(window, EM_SETLIMITTEXT, 0, 0);
      break;
    case Kind::Keyword:
      window = CreateWindowExA(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0,
                               0, 100, 20, owner, nullptr, instance_, nullptr);
      if (window) {
        // Set after creation, so the messages of the creation itself still went to the class's own
        // procedure.
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(keyword_proc_));
      }
      break;
    case Kind::Notice:
      window = MakeNotice(text);
      break;
  }
  return ToHwnd(window);
}

void User32ClientHost::Destroy(Hwnd window) {
  const HWND w = ToHWND(window);
  const HWND parent = GetParent(w);
  if (parent && IsClassName(parent, cls::MdiClient)) {
    // An MDI child has to be closed by its MDI area, which keeps track of the active child;
    // DestroyWindow would bypass that.
    SendMessageA(parent, WM_MDIDESTROY, reinterpret_cast<WPARAM>(w), 0);
  } else {
    DestroyWindow(w);
  }
}

std::string User32ClientHost::Text(Hwnd window) {
  const HWND w = ToHWND(window);
  const int length = GetWindowTextLengthA(w);
  // Room for the terminating null is added for the call and cut off again below, along with
  // anything not copied.
  std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
  const int got = GetWindowTextA(w, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(got, 0)));
  return text;
}

void User32ClientHost::SetText(Hwnd window, const std::string& text) {
  SetWindowTextA(ToHWND(window), text.c_str());
}

void User32ClientHost::AppendText(Hwnd window, const std::string& text) {
  const HWND w = ToHWND(window);
  // Other classes have no caret to insert at, so their whole text is read and set again.
  if (!IsEdit(w)) return SetText(window, Text(window) + text);
  // As a client adds to an edit control: the caret to the end, the text in.
  const int end = GetWindowTextLengthA(w);
  // Start and end are the same, so nothing is selected and the insertion replaces nothing: with 12
  // characters present, the text goes in at 12.
  SendMessageA(w, EM_SETSEL, static_cast<WPARAM>(end), static_cast<LPARAM>(end));
  SendMessageA(w, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

// Lists the children topmost first, so in the MDI area the room or IM window on top leads.
std::vector<Hwnd> User32ClientHost::Children(Hwnd parent) {
  std::vector<Hwnd> children;
  for (HWND w = GetWindow(ToHWND(parent), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    children.push_back(ToHwnd(w));
  }
  return children;
}

Hwnd User32ClientHost::Parent(Hwnd window) { return ToHwnd(GetParent(ToHWND(window))); }

bool User32ClientHost::IsClass(Hwnd window, const char* cls) {
  return IsClassName(ToHWND(window), cls);
}

void User32ClientHost::After(Millis delay, std::function<void()> step) {
  const UINT_PTR id =
      SetTimer(nullptr, 0, static_cast<UINT>(std::max<Millis>(delay, USER_TIMER_MINIMUM)), RunStep);
  // Storing the step after the timer is set is early enough, as RunStep can come only once this
  // thread dispatches messages. If no timer could be had, the step is dropped.
  if (id != 0) Steps()[id] = std::move(step);
}

void User32ClientHost::Hang(Millis duration) {
  // A negative duration would turn into a huge unsigned wait, so it counts as 0.
  Sleep(static_cast<DWORD>(std::max<Millis>(duration, 0)));
}

void User32ClientHost::CallBack() {
  DWORD_PTR result = 0;
  // The time limit holds for each window in turn, not for the broadcast as a whole.
  SendMessageTimeoutA(HWND_BROADCAST, WM_SETTINGCHANGE, 0, 0, SMTO_NORMAL, kCallBackTimeoutMs,
                      &result);
}

// A dialog template in memory: the box, its OK button first, then its text.
HWND User32ClientHost::MakeNotice(const std::string& text) {
  // The template is a run of 16-bit words, so wider values go in as two, low word first.
  std::vector<WORD> t;
  const auto dword = [&](DWORD v) {
    t.push_back(LOWORD(v));
    t.push_back(HIWORD(v));
  };
  const auto wide = [&](const char* s) {
    for (; *s; ++s) t.push_back(static_cast<unsigned char>(*s));
    t.push_back(0);
  };
  const auto align = [&] {
    // Each item must begin on a 4-byte boundary, that is, at an even number of words.
    if (t.size() % 2) t.push_back(0);
  };
  const auto item = [&](DWORD style, short x, short y, short cx, short cy, WORD id,
                        WORD atom, const char* s) {
    align();
    dword(style | WS_CHILD | WS_VISIBLE);
    dword(0);
    for (short v : {x, y, cx, cy}) t.push_back(static_cast<WORD>(v));
    t.push_back(id);
    // This marker says that a predefined class number follows in place of a class name.
    t.push_back(0xFFFF);
    t.push_back(atom);
    wide(s);
    t.push_back(0);
  };
  dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE);
  dword(0);
  // The number of items, which must match the item calls below.
  t.push_back(2);
  for (short v : {60, 60, 220, 70}) t.push_back(static_cast<WORD>(v));
  t.push_back(0);  // no menu
  t.push_back(0);  // the dialog class
  wide(kNoticeCaption);
  item(BS_DEFPUSHBUTTON | WS_TABSTOP, 85, 45, 50, 14, IDOK, 0x0080, "OK");
  item(SS_LEFT, 10, 10, 200, 30, 0xFFFF, 0x0082, text.c_str());
  // The box is modeless: the call returns at once with its window, and the template is not needed
  // after that.
  return CreateDialogIndirectParamA(instance_, reinterpret_cast<LPCDLGTEMPLATEA>(t.data()),
                                    nullptr, notice_proc_, 0);
}

}  // namespace rovanta
