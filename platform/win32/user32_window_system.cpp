#include "platform/win32/windows_api.h"
//
#include "platform/win32/user32_window_system.h"

#include <vector>

#include "platform/event_loop.h"

namespace rovanta {

using win32::ToHWND;
using win32::ToHwnd;

// One process-wide hook set: a WinEvent callback carries no context pointer.
struct User32WindowSystem::Hooks {
  ChangeListener listener;
  std::vector<HWINEVENTHOOK> handles;
  static Hooks* active;

  static void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object,
                               LONG child, DWORD, DWORD) {
    // The window itself; a text box reports a new value on its client area.
    if (!active || !active->listener || !hwnd || child != CHILDID_SELF ||
        (object != OBJID_WINDOW && object != OBJID_CLIENT)) {
      return;
    }
    WindowChange change;
    switch (event) {
      case EVENT_OBJECT_CREATE:
        if (object != OBJID_WINDOW) return;
        change = WindowChange::Created;
        break;
      case EVENT_OBJECT_DESTROY:
        if (object != OBJID_WINDOW) return;
        change = WindowChange::Destroyed;
        break;
      case EVENT_OBJECT_NAMECHANGE:
      case EVENT_OBJECT_VALUECHANGE: change = WindowChange::TextChanged; break;
      default: return;
    }
    // A listener that ends the program must not unwind through user32.
    try {
      active->listener(ToHwnd(hwnd), change);
    } catch (const ProgramEnded&) {
    }
  }

  void Unhook() {
    for (HWINEVENTHOOK h : handles) UnhookWinEvent(h);
    handles.clear();
    if (active == this) active = nullptr;
  }
};

User32WindowSystem::Hooks* User32WindowSystem::Hooks::active = nullptr;

User32WindowSystem::User32WindowSystem() : hooks_(std::make_unique<Hooks>()) {}

User32WindowSystem::~User32WindowSystem() { hooks_->Unhook(); }

Hwnd User32WindowSystem::FindWindow(const char* cls, const char* caption) {
  return ToHwnd(FindWindowA(cls, caption));
}

Hwnd User32WindowSystem::FindWindowEx(Hwnd parent, Hwnd after, const char* cls,
                                      const char* caption) {
  return ToHwnd(FindWindowExA(parent ? ToHWND(parent) : nullptr,
                              after ? ToHWND(after) : nullptr, cls, caption));
}

LResult User32WindowSystem::SendMessage(Hwnd window, std::uint32_t msg, WParam wparam,
                                        LParam lparam) {
  // 0 would reach no window, and 0xFFFF (HWND_BROADCAST) every one.
  if (window == 0 || !IsWindow(ToHWND(window))) return 0;
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(ToHWND(window), msg, wparam, lparam,
                           SMTO_ABORTIFHUNG | SMTO_BLOCK, kSendTimeoutMs, &result)) {
    return 0;
  }
  return static_cast<LResult>(result);
}

bool User32WindowSystem::PostMessage(Hwnd window, std::uint32_t msg, WParam wparam,
                                     LParam lparam) {
  // A null window would post to this thread's own queue.
  if (window == 0 || !IsWindow(ToHWND(window))) return false;
  return PostMessageA(ToHWND(window), msg, wparam, lparam) != 0;
}

int User32WindowSystem::GetWindowTextLength(Hwnd window) {
  if (window == 0) return 0;
  return GetWindowTextLengthA(ToHWND(window));
}

int User32WindowSystem::GetWindowText(Hwnd window, char* buffer, int max) {
  if (max > 0) buffer[0] = '\0';
  if (window == 0 || max <= 0) return 0;
  return GetWindowTextA(ToHWND(window), buffer, max);
}

bool User32WindowSystem::SetChangeListener(ChangeListener listener) {
  hooks_->Unhook();
  hooks_->listener = std::move(listener);
  if (!hooks_->listener || Hooks::active) return false;
  const DWORD flags = WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS;
  const DWORD ranges[][2] = {{EVENT_OBJECT_CREATE, EVENT_OBJECT_DESTROY},
                             {EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE},
                             {EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_VALUECHANGE}};
  for (const auto& range : ranges) {
    HWINEVENTHOOK h =
        SetWinEventHook(range[0], range[1], nullptr, &Hooks::OnEvent, 0, 0, flags);
    if (!h) {
      hooks_->Unhook();
      return false;
    }
    hooks_->handles.push_back(h);
  }
  Hooks::active = hooks_.get();
  return true;
}

unsigned User32WindowSystem::AnsiCodePage() { return GetACP(); }

}  // namespace rovanta
