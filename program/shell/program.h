// Rovanta's program: the main window Form1 and everything it hosts, wired to
// the four ports. It knows nothing of widgets or of any window system; the
// adapters call the event methods below from their event dispatch (inside
// RunHandler, since a handler may end the program) and read the state back
// for their views.
//
// Where its rules live: the controls' names in program/shell/controls.h, their places
// and designed captions in program/shell/layout.h; the menu tree in program/shell/menu_table.cpp
// (its colour rows from the colour table in program/client/announcements.h) and one
// handler for each of its commands in the command table of program.cpp; the
// settings' texts in program/state/settings.h and their panels in program/shell/setting_panels.h;
// every block of lines, the greeting and farewell included, in program/idle/blocks.h.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ports/chat_scan.h"
#include "core/event_loop.h"
#include "ports/presence.h"
#include "ports/storage.h"
#include "ports/user_interface.h"
#include "ports/window_system.h"
#include "program/state/away_setting.h"
#include "program/state/settings.h"

namespace rovanta {

class MessageLog;

struct ProgramPorts {
  WindowSystem& windows;
  EventLoop& loop;
  UserInterface& ui;
  ChatScan& scan;
  // What tells of the user's presence; none: going away by itself cannot work.
  Presence* presence = nullptr;
};

class Program {
 public:
  // The program starts with what `storage` kept from an earlier run and keeps
  // its log and settings there; without one it keeps them in memory only.
  explicit Program(ProgramPorts ports, Storage* storage = nullptr);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Form1's Load event: the program's start. Run it as the first event.
  void Load();

  // Events of the program's own windows, one handler each. `control` names a
  // control of the form by its constant in program/shell/controls.h, or is empty for
  // the form's bare area.
  void Click(FormId form, std::string_view control);
  void MouseMove(FormId form, std::string_view control);
  void MouseDown(FormId form, std::string_view control);
  void ChooseMenuItem(std::string_view name);
  // The user replaced the text of a panel's text box.
  void TypeText(FormId panel, std::string text);
  // The user dismissed a settings panel (Escape, or the window system's
  // close): it closes as at its OK, keeping what was typed, which is the
  // setting already. The log window closes as at its X.
  void Dismiss(FormId form);
  // The window system closed the main window: the same as its "X".
  void SystemClose();
  // The program is about to be ended from outside (a logout, a signal):
  // writes what waits to be kept (settings and log). Nothing is said.
  void WriteWhatWaits();
  // The window manager restored the minimised main window.
  void Restored(FormId form);
  // The user set Rovanta to go away by itself (program/idle/away.h); kept
  // like the other settings.
  void SetAwayAfter(AwaySetting setting);
  // The user chose the notification of their return: the log opens at the
  // first entry taken since they left.
  void NotificationChosen();

  // State for views and queries. Reading loads nothing and changes nothing.
  FormState State(FormId form) const;
  std::string Caption(FormId form, std::string_view control) const;
  std::string PanelText(FormId panel) const;
  // What the main window says besides its labels: empty, or that the chat
  // client is not answering while lines wait for it, with how many wait and
  // how many were dropped since it stopped answering.
  const std::string& Status() const;
  // The short form of a status that the title label has room for (the counts
  // go in the tooltips only).
  static std::string_view StatusTitle(std::string_view status);
  std::string SettingText(Setting setting) const;
  // The settings' texts, for whoever keeps them between runs: values set here
  // before Load are the program's starting texts, and an observer added here
  // hears of every change.
  SettingsStore& Settings();
  std::span<const MenuItem> Menu() const;
  const AwaySetting& AwayAfter() const;
  // Empty where going away by itself can work; otherwise why it cannot here
  // (for the setting's panel to say so).
  std::string AwayUnavailable() const;
  // Whether a lock of the session is seen here; otherwise only the idle
  // time counts.
  bool AwaySeesLocks() const;
  bool IsAway() const;
  const MessageLog& Log() const;
  const std::string& ColourPrefix() const;
  bool TimerEnabled(int timer) const;  // 1 to 5
  bool Scanning() const;

  // The farewell's click and menu item: they end the program, and run at
  // once however deeply the program's handlers are nested.
  static bool EndsProgram(FormId form, std::string_view control);
  static bool EndsProgram(std::string_view menu_item);

  // The menu items that have a handler, once for each handler.
  static std::vector<std::string_view> CommandItems();
  // Whether a form has a control of that name (for names from outside, such
  // as a script's): the form's layout lists its controls.
  static bool HasControl(FormId form, std::string_view control);
  // The panel that holds a setting, and the reverse.
  static FormId PanelOf(Setting setting);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rovanta
