// The user-interface port in plain Win32: the program's windows as borderless
// tool windows (no taskbar button) laid out in twips as designed, labels
// painted over the background picture, panels with a real edit box and button,
// the message log as three list boxes, the command menu with TrackPopupMenu
// and message boxes with MessageBoxA. Every user action goes to the Program
// inside RunHandler, so a handler that ends the program unwinds no further
// than its window procedure.
//
// A menu choice arrives as WM_COMMAND at Form1 with the id 1 + the item's row
// in Program::Menu(); anything that posts that message chooses the item.
#pragma once

#include <array>
#include <string>

#include "platform/user_interface.h"

namespace rovanta {

class Program;

class Win32Ui : public UserInterface {
 public:
  static constexpr const char* kFormClass = "RovantaForm";
  static constexpr int kFirstMenuId = 1;

  Win32Ui();
  ~Win32Ui() override;
  Win32Ui(const Win32Ui&) = delete;
  Win32Ui& operator=(const Win32Ui&) = delete;

  void Attach(Program& program) { program_ = &program; }

  void LoadForm(FormId form) override;
  void ShowForm(FormId form) override;
  void HideForm(FormId form) override;
  void MinimiseForm(FormId form) override;
  void StayOnTop(FormId form) override;
  void DragForm(FormId form) override;
  void CaptionChanged(FormId form, std::string_view control, const std::string& caption) override;
  void PanelTextChanged(FormId panel, const std::string& text) override;
  void PopupMenu(std::span<const MenuItem> menu) override;
  void MessageBox(const std::string& caption, const std::string& text) override;
  void LogEntryAdded(const std::string& source, const std::string& name,
                     const std::string& message) override;
  void LogCleared() override;
  void CloseAll() override;

  struct View;
  struct Impl;

 private:
  Program* program_ = nullptr;
  std::array<View*, std::size(kAllForms)> views_{};
};

}  // namespace rovanta
