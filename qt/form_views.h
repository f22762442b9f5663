// Qt widgets for the program's windows, built from the layout table. They show
// what they are told and hand every mouse and keyboard action to a FormEvents
// sink; they decide nothing themselves.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>
#include <string_view>

#include "ports/user_interface.h"
#include "program/shell/layout.h"

class QLineEdit;
class QListWidget;

namespace rovanta {

class FormEvents {
 public:
  virtual ~FormEvents() = default;
  // `control` is empty for the form's bare area.
  virtual void MouseMove(FormId form, const std::string& control) = 0;
  virtual void MouseDown(FormId form, const std::string& control) = 0;
  virtual void Click(FormId form, const std::string& control) = 0;
  virtual void TypeText(FormId form, const std::string& text) = 0;
  virtual void SystemClose(FormId form) = 0;
  virtual void Dismiss(FormId form) = 0;
  virtual void Restored(FormId form) = 0;
};

QFont MakeFont(const layout::Font& font, const layout::Font& fallback);

// A label that reports its mouse events under its control name. Its caption
// stays on one line; one that is too wide at the designed font is drawn in a
// smaller size of it until it fits.
class ControlLabel final : public QLabel {
 public:
  ControlLabel(const layout::Control& control, const QFont& font, FormId form,
               FormEvents& events, QWidget* parent);
  void SetCaption(const QString& caption);
  // A label that acts as a button ("opts", "X"): it takes the keyboard focus
  // by Tab, Space and Enter press it, and a reader sees a button.
  bool Pressable() const { return pressable_; }
  // The label's click, from the keyboard or a reader's press action.
  void Press();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string name_;
  bool pressable_ = false;
  QFont designed_;
  FormId form_;
  FormEvents& events_;
  bool pressed_ = false;
};

// A borderless window without a taskbar button, placed as designed. Every
// window but the main one is owned by it (transient for it).
class FormView : public QWidget {
 public:
  FormView(const layout::Form& form, FormEvents& events, QWidget* owner);

  FormId id() const { return form_.id; }
  void SetCaption(std::string_view control, const std::string& caption);
  QWidget* Control(std::string_view name) const;

  // Moves the window with the mouse from the press that is being handled: the
  // window manager's move where there is one, else the window follows the
  // pointer until the button is released.
  void BeginDrag();
  bool ManualDragging() const { return manual_drag_; }
  // Where the press now being handled happened, on the screen.
  void NotePress(QPoint global) { last_press_global_ = global; }
  void StayOnTop();
  // A close that the program itself asked for; any other close is refused.
  void CloseForGood();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Escape and Alt+F4 (where no window manager takes it) close the window as
  // the window system's close does.
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  const layout::Form& form_;
  FormEvents& events_;
  std::map<std::string, QWidget*, std::less<>> controls_;

 private:
  void EndManualDrag();

  QPoint last_press_global_;
  QPoint drag_offset_;
  bool manual_drag_ = false;
  bool closing_for_good_ = false;
  bool pressed_ = false;
};

// Form1: black, with the background picture and green transparent labels.
class MainView final : public FormView {
 public:
  MainView(const layout::Form& form, FormEvents& events);
  // The window as it was before it was minimised, in front.
  void BringBack();
  // Also keeps the counters' one accessible text.
  void SetCounter(std::string_view control, const std::string& caption);
  // The context-menu key and Shift+F10 open the command menu; `on_menu_key`
  // is told before the menu's click goes to the program.
  void SetMenuKeyHandler(std::function<void()> on_menu_key) { on_menu_key_ = std::move(on_menu_key); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QPixmap background_;
  std::function<void()> on_menu_key_;
};

// A settings panel: its text box takes effect as it is typed.
class PanelView final : public FormView {
 public:
  PanelView(const layout::Form& form, FormEvents& events, QWidget* owner);
  void SetText(const std::string& text);
  QLineEdit* TextBox() const { return text_; }
  // Shown and given the keyboard, with the caret in the box.
  void Open();

 private:
  QLineEdit* text_ = nullptr;
};

// Form9: three lists side by side, one field of each entry in each, one row
// an entry (program/shell/look.h says how a field's line breaks and tabs
// show). The rows are one height in all three, and the lists scroll and
// select together, so that an entry reads across.
class LogView final : public FormView {
 public:
  LogView(const layout::Form& form, FormEvents& events, QWidget* owner);
  void Add(const std::string& source, const std::string& name, const std::string& message);
  void Clear();
  void DropOldest(std::size_t rows);
  QListWidget* List(std::string_view name) const;
  // The rows from `first` on are new to the user: bold, and said so to a
  // screen reader, with the first brought into view; kNoNewEntries: none is.
  void MarkNew(std::size_t first);
  // Shown and given the keyboard, on its messages.
  void Open();

 private:
  void AddRow(std::string_view list, const std::string& field);
  std::vector<QListWidget*> lists_;
  int row_height_ = 0;
};

}  // namespace rovanta
