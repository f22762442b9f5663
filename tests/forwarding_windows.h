// A window system that passes every call on to another, for a test that
// changes one answer of the desktop and keeps the rest as they are.
#pragma once

#include <optional>
#include <string>

#include "ports/window_system.h"

namespace rovanta {

class ForwardingWindows : public WindowSystem {
 public:
  explicit ForwardingWindows(WindowSystem& inner) : inner_(inner) {}

  Hwnd FindWindow(const char* cls, const char* caption) override {
    return inner_.FindWindow(cls, caption);
  }
  Hwnd FindWindowEx(Hwnd parent, Hwnd after, const char* cls, const char* caption) override {
    return inner_.FindWindowEx(parent, after, cls, caption);
  }
  Hwnd GetParent(Hwnd window) override { return inner_.GetParent(window); }
  LResult SendMessage(Hwnd window, std::uint32_t msg, WParam wparam, LParam lparam) override {
    return inner_.SendMessage(window, msg, wparam, lparam);
  }
  bool PostMessage(Hwnd window, std::uint32_t msg, WParam wparam, LParam lparam) override {
    return inner_.PostMessage(window, msg, wparam, lparam);
  }
  int GetWindowTextLength(Hwnd window) override { return inner_.GetWindowTextLength(window); }
  int GetWindowText(Hwnd window, char* buffer, int max) override {
    return inner_.GetWindowText(window, buffer, max);
  }
  std::optional<LResult> TrySendMessage(Hwnd window, std::uint32_t msg, WParam wparam,
                                        LParam lparam, Millis bound) override {
    return inner_.TrySendMessage(window, msg, wparam, lparam, bound);
  }

 protected:
  WindowSystem& inner_;
};

}  // namespace rovanta
