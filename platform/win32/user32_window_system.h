// The window-system port on the real user32: the client's windows belong to
// another process. Sends are bounded as SendMessageTimeoutA with
// SMTO_ABORTIFHUNG | SMTO_BLOCK and 5 seconds. Change notifications come from
// SetWinEventHook (out of context, so they arrive while this thread handles
// its messages); where no hook can be set, SetChangeListener gives false and
// the caller polls.
#pragma once

#include <memory>

#include "platform/window_system.h"

namespace rovanta {

class User32WindowSystem : public WindowSystem {
 public:
  static constexpr unsigned kSendTimeoutMs = 5000;

  User32WindowSystem();
  ~User32WindowSystem() override;
  User32WindowSystem(const User32WindowSystem&) = delete;
  User32WindowSystem& operator=(const User32WindowSystem&) = delete;

  Hwnd FindWindow(const char* cls, const char* caption) override;
  Hwnd FindWindowEx(Hwnd parent, Hwnd after, const char* cls, const char* caption) override;
  LResult SendMessage(Hwnd window, std::uint32_t msg, WParam wparam, LParam lparam) override;
  bool PostMessage(Hwnd window, std::uint32_t msg, WParam wparam, LParam lparam) override;
  int GetWindowTextLength(Hwnd window) override;
  int GetWindowText(Hwnd window, char* buffer, int max) override;
  bool SetChangeListener(ChangeListener listener) override;

  // The system's ANSI code page (the logic's text conversion assumes 1252).
  static unsigned AnsiCodePage();

  struct Hooks;

 private:
  std::unique_ptr<Hooks> hooks_;
};

}  // namespace rovanta
