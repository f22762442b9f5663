#include "win32/win32_presence.h"

#include "win32/windows_api.h"
//
#include <wtsapi32.h>

#include <algorithm>

namespace rovanta {
namespace {

constexpr const char* kClass = "RovantaPresence";
constexpr UINT kSessionChange = 0x02B1;  // WM_WTSSESSION_CHANGE
constexpr WPARAM kSessionLock = 0x7, kSessionUnlock = 0x8;

LRESULT CALLBACK NoticeProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lparam);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* presence = reinterpret_cast<Win32Presence*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (msg == kSessionChange && presence) {
    presence->SessionChanged(static_cast<unsigned long>(wparam));
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

}  // namespace

Win32Presence::Win32Presence(EventLoop& loop)
    : loop_(loop), poll_(loop.AddTimer(kWatchPoll, [this] { Poll(); })) {
  WNDCLASSA cls{};
  cls.lpfnWndProc = &NoticeProc;
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = kClass;
  RegisterClassA(&cls);
  HWND window = CreateWindowExA(0, kClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleA(nullptr), this);
  window_ = window;
  if (window) sees_locks_ = WTSRegisterSessionNotification(window, NOTIFY_FOR_THIS_SESSION);
}

Win32Presence::~Win32Presence() {
  if (!window_) return;
  HWND window = static_cast<HWND>(window_);
  if (sees_locks_) WTSUnRegisterSessionNotification(window);
  SetWindowLongPtrA(window, GWLP_USERDATA, 0);
  DestroyWindow(window);
}

Millis Win32Presence::LastInput() {
  const Millis now = loop_.Now();
  LASTINPUTINFO info{};
  info.cbSize = sizeof info;
  // No answer: as if the user were there, so that nothing goes away on a guess.
  if (!GetLastInputInfo(&info)) return now;
  // Both are the tick count: their difference stands across its wrap.
  const DWORD idle = GetTickCount() - info.dwTime;
  return now - std::min<Millis>(static_cast<Millis>(idle), now);
}

void Win32Presence::WatchInput(bool watch) {
  if (watch) watched_from_ = LastInput();
  loop_.EnableTimer(poll_, watch);
}

void Win32Presence::Poll() {
  // The tick count and the loop's clock tick apart by a few milliseconds.
  constexpr Millis kClockSlack = 100;
  if (LastInput() <= watched_from_ + kClockSlack) return;
  loop_.EnableTimer(poll_, false);
  if (listener_) listener_(PresenceChange::Input);
}

void Win32Presence::SessionChanged(unsigned long what) {
  if (what != kSessionLock && what != kSessionUnlock) return;
  const bool locked = what == kSessionLock;
  if (locked == locked_) return;
  locked_ = locked;
  loop_.Dispatch([this, locked] {
    if (listener_) listener_(locked ? PresenceChange::Lock : PresenceChange::Unlock);
  });
}

}  // namespace rovanta
