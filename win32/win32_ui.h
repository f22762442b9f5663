// The user-interface port in plain Win32: the program's windows as borderless
// tool windows (no taskbar button) built from program/shell/layout.h, labels painted
// off-screen over the background picture, panels with a real edit box and OK
// button that take Enter and Tab as a dialog does, the message log as three
// list boxes, the command menu with TrackPopupMenu, message boxes with
// MessageBoxW, notices of problems as boxes that take no keys, and a notification-area icon that brings the minimised window
// back. Places and fonts follow the window's DPI. Every user action goes to
// the Program inside RunHandler, so a handler that ends the program unwinds no
// further than its window procedure.
//
// A menu choice arrives as WM_COMMAND at Form1 with the id kFirstMenuId + the
// item's row in Program::Menu(); anything that posts that message chooses the
// item. The menu's ids lie above every dialog id (IDOK, IDCANCEL, ... and the
// panels' own), so that a key a dialog turns into a command never reads as a
// menu row.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ports/user_interface.h"

namespace rovanta {

class Program;

class Win32Ui : public UserInterface {
 public:
  static constexpr const char* kFormClass = "RovantaForm";
  static constexpr int kFirstMenuId = 0x1000;
  // The notification-area icon's menu item that brings the main window back.
  static constexpr int kShowCommand = 0x7F00;
  // Its item that opens the away setting's panel (so do Ctrl+Shift+A).
  static constexpr int kAwayCommand = 0x7F01;
  // The one below "Show" that turns starting at login on or off.
  static constexpr int kLoginStartCommand = 0x7F02;
  // The message the notification-area icon sends to Form1 (lParam: the mouse message).
  static constexpr unsigned kTrayMessage = 0x8000 + 21;  // WM_APP + 21
  // Posted to Form1 by a second start: the program comes forward and says it
  // runs already.
  static constexpr unsigned kAlreadyRunningMessage = 0x8000 + 22;  // WM_APP + 22
  static constexpr const char* kAlreadyRunning = "Rovanta is already running.";

  Win32Ui();
  ~Win32Ui() override;
  Win32Ui(const Win32Ui&) = delete;
  Win32Ui& operator=(const Win32Ui&) = delete;

  void Attach(Program& program);
  // Starting at login (files/login_start.h): whether it is on, and turning
  // it on or off (false and what to tell the user when that failed). The
  // notification-area icon's menu then offers it.
  struct LoginStartCalls {
    std::function<bool()> on;
    std::function<bool(bool on, std::string& trouble)> set;
  };
  void OfferLoginStart(LoginStartCalls calls);
  // The IAccessible that `window` of ours answers WM_GETOBJECT with, held
  // once for the caller (an IAccessible*, null for a window not ours): what a
  // screen reader reads, without the system's runtime that carries it.
  static void* NewAccessible(HWND__* window);

  void LoadForm(FormId form) override;
  void ShowForm(FormId form) override;
  void HideForm(FormId form) override;
  void MinimiseForm(FormId form) override;
  void StayOnTop(FormId form) override;
  void DragForm(FormId form) override;
  void CaptionChanged(FormId form, std::string_view control, const std::string& caption) override;
  void StatusChanged(const std::string& status) override;
  void PanelTextChanged(FormId panel, const std::string& text) override;
  void PopupMenu(std::span<const MenuItem> menu) override;
  void MessageBox(const std::string& caption, const std::string& text) override;
  void Notice(const std::string& caption, const std::string& text) override;
  void LogEntryAdded(const std::string& source, const std::string& name,
                     const std::string& message) override;
  void LogCleared() override;
  void AwayChanged(bool away) override;
  void Notify(const std::string& text) override;
  void LogNewFrom(std::size_t first) override;
  void LogTrimmed(std::size_t oldest) override;
  void CloseAll() override;

  // The away setting's panel, shown with the setting and the keyboard.
  void OpenAwayPanel();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rovanta
