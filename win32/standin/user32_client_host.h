// The one stand-in client model on real user32: its windows are real ones of
// the classes that standin_main.cpp registers, inner windows are MDI children
// (made active, so on top), text boxes are real multi-line edit controls, the
// client's timer is a thread timer, a hang is the window thread asleep, and a
// call-back is a settings broadcast sent to every top-level window.
#pragma once

#include "win32/windows_api.h"
//
#include "world/client_host.h"

namespace rovanta {

class User32ClientHost : public ClientHost {
 public:
  // `keyword_proc` takes over the keyword box's messages (it passes the rest
  // on to the edit control's own procedure); `notice_proc` is the notice
  // box's dialog procedure.
  User32ClientHost(HINSTANCE instance, WNDPROC keyword_proc, DLGPROC notice_proc)
      : instance_(instance), keyword_proc_(keyword_proc), notice_proc_(notice_proc) {}

  Hwnd Create(Hwnd parent, Kind kind, const char* cls, const std::string& text) override;
  void Destroy(Hwnd window) override;
  std::string Text(Hwnd window) override;
  void SetText(Hwnd window, const std::string& text) override;
  void AppendText(Hwnd window, const std::string& text) override;
  std::vector<Hwnd> Children(Hwnd parent) override;
  Hwnd Parent(Hwnd window) override;
  bool IsClass(Hwnd window, const char* cls) override;
  void After(Millis delay, std::function<void()> step) override;
  void Hang(Millis duration) override;
  void CallBack() override;

 private:
  HWND MakeNotice(const std::string& text);

  HINSTANCE instance_;
  WNDPROC keyword_proc_;
  DLGPROC notice_proc_;
};

}  // namespace rovanta
