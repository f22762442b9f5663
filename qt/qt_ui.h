// The user-interface port on Qt Widgets: Rovanta's windows for the desktop
// program. Program owns every value; this adapter creates the views on first
// use, shows what it is told, and turns the user's actions into Program's events
// (through the Qt loop, so that a handler that ends the program unwinds safely).
//
// Implements every call of the port. Moving a window is the window manager's
// job; where it cannot, the window follows the mouse itself (FormView).
#pragma once

#include <QPointer>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qt/qt_loop.h"
#include "ports/user_interface.h"
#include "qt/away_panel.h"
#include "qt/form_views.h"

class QMenu;
class QMessageBox;
class QShortcut;
class QSystemTrayIcon;

namespace rovanta {

class Program;

class QtUi final : public UserInterface, private FormEvents {
 public:
  explicit QtUi(QtLoop& loop);
  ~QtUi() override;
  QtUi(const QtUi&) = delete;
  QtUi& operator=(const QtUi&) = delete;

  // The program whose events the views raise; before its Load.
  void Attach(Program& program) { program_ = &program; }
  // Starting at login (files/login_start.h): whether it is on, and turning
  // it on or off (false and what to tell the user when that failed). The tray menu then
  // offers it; given before the program's Load, never in development runs.
  struct LoginStartCalls {
    std::function<bool()> on;
    std::function<bool(bool on, std::string& trouble)> set;
  };
  void OfferLoginStart(LoginStartCalls calls) { login_start_ = std::move(calls); }

  void LoadForm(FormId form) override;
  void ShowForm(FormId form) override;
  void HideForm(FormId form) override;
  void MinimiseForm(FormId form) override;
  void StayOnTop(FormId form) override;
  void DragForm(FormId form) override;
  void CaptionChanged(FormId form, std::string_view control,
                      const std::string& caption) override;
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

  // The away setting's panel, from the tray menu or Ctrl+Shift+A in any of
  // Rovanta's windows.
  void OpenAwayPanel();
  AwayPanel* Away() const { return away_panel_.get(); }
  static constexpr const char* kAwayKeys = "Ctrl+Shift+A";

  // The view of a form, or null while it is not loaded (and for Form2).
  FormView* View(FormId form) const;
  MainView* Main() const;
  PanelView* Panel(FormId panel) const;
  LogView* Log() const;
  QMenu* Menu() const { return menu_.get(); }
  // A second start of the program asked this one to come forward: it says
  // so in a notice beside the main window, one however many starts there were.
  void AlreadyRunning();
  static constexpr const char* kAlreadyRunning = "Rovanta is already running.";
  // The notification-area icon, where the desktop has a tray.
  QSystemTrayIcon* TrayIcon() const { return tray_.get(); }

 private:
  FormView* Ensure(FormId form);
  void KeepOffMainControls(QWidget& view);
  void PlaceBox(QMessageBox& box);
  void ShowNextNotice();
  FormEvents& Events() { return *this; }
  // Adds the menu tree's rows below `root` (the top row's children go into it).
  void BuildMenu(QMenu* root, std::span<const MenuItem> rows);
  void AddTrayIcon();
  void AddAwayAccess(QMenu* tray_menu, QWidget& main);
  // The tray icon's tooltip: the program's name, and the status if any.
  QString TrayTip() const;

  void MouseMove(FormId form, const std::string& control) override;
  void MouseDown(FormId form, const std::string& control) override;
  void Click(FormId form, const std::string& control) override;
  void TypeText(FormId form, const std::string& text) override;
  void SystemClose(FormId form) override;
  void Dismiss(FormId form) override;
  void Restored(FormId form) override;

  QtLoop& loop_;
  Program* program_ = nullptr;
  LoginStartCalls login_start_;
  std::map<FormId, std::unique_ptr<FormView>> views_;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QMenu> tray_menu_;
  std::unique_ptr<QSystemTrayIcon> tray_;
  QPointer<QMessageBox> box_;
  std::unique_ptr<AwayPanel> away_panel_;
  std::unique_ptr<QShortcut> away_keys_;
  std::size_t new_from_ = kNoNewEntries;  // the log view marks rows from here
  std::vector<QPointer<QMessageBox>> notices_;
  std::deque<std::pair<std::string, std::string>> waiting_notices_;  // caption, text
  bool closed_ = false;
  bool menu_by_key_ = false;
  std::unique_ptr<QObject> alive_;  // the context of calls queued for later  // the menu now opening was asked for by a key
  std::string status_;  // the title label shows it while there is one
};

}  // namespace rovanta
