// The user-interface port: what the program asks of its own windows. The
// program's logic owns every value (captions, panel texts, the log, which window
// is shown); a view shows those values and hands the user's actions back to the
// program (program/shell/program.h) as events.
//
// Adapters: HeadlessUi (tests and the simulator: records what happened), the
// Qt views of the desktop program and the Win32 views of the Windows build.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rovanta {

// The program's windows. Form1 is the main window, Form2 only holds the command
// menu and is never shown, Form4 to Form8 and Form10 are the settings panels and
// Form9 is the message log.
enum class FormId { Form1, Form2, Form4, Form5, Form6, Form7, Form8, Form9, Form10 };
inline constexpr FormId kAllForms[] = {FormId::Form1, FormId::Form2, FormId::Form4,
                                       FormId::Form5, FormId::Form6, FormId::Form7,
                                       FormId::Form8, FormId::Form9, FormId::Form10};

const char* FormName(FormId form);
std::optional<FormId> FormFromName(std::string_view name);

enum class FormState { Unloaded, Hidden, Shown, Minimised };
const char* FormStateName(FormState state);

// One row of the command menu: parent is empty for the top item.
struct MenuItem {
  std::string_view name;
  std::string_view caption;
  std::string_view parent;
};

class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // Window states. The program calls these only on a change of state.
  virtual void LoadForm(FormId form) = 0;  // created, hidden
  virtual void ShowForm(FormId form) = 0;
  virtual void HideForm(FormId form) = 0;
  virtual void MinimiseForm(FormId form) = 0;

  // Makes the window topmost without moving it.
  virtual void StayOnTop(FormId form) = 0;
  // Lets the user drag the borderless window; returns when the move is over.
  virtual void DragForm(FormId form) = 0;

  // A label caption of a window changed (Form1's title and counters).
  virtual void CaptionChanged(FormId form, std::string_view control,
                              const std::string& caption) = 0;
  // What the main window and its notification-area icon say besides their
  // captions: empty, or a state the user should know of (the chat client
  // not answering). No box: it goes as it came.
  virtual void StatusChanged(const std::string& status) = 0;
  // The text of a panel's text box, when the panel loads or the text is set
  // from elsewhere than the view itself.
  virtual void PanelTextChanged(FormId panel, const std::string& text) = 0;

  // Opens the whole menu tree (rows in display order) at the mouse pointer and
  // returns at once; a choice comes back as Program::ChooseMenuItem.
  virtual void PopupMenu(std::span<const MenuItem> menu) = 0;

  // A modal box with one OK button and no icon; returns when OK is pressed.
  virtual void MessageBox(const std::string& caption, const std::string& text) = 0;
  // A box about a problem the user did not ask about (a file that could not
  // be read or written), with one OK button: it returns at once, holds up
  // nothing and never takes the keyboard from what the user is typing. Where
  // a view can do no better, it is a MessageBox.
  virtual void Notice(const std::string& caption, const std::string& text) {
    MessageBox(caption, text);
  }

  // Rovanta went away by itself (true), or saw its user back (false).
  virtual void AwayChanged(bool away) { (void)away; }
  // A notification that takes no focus and holds nothing up (the summary on
  // the user's return); choosing it comes back as
  // Program::NotificationChosen. Where a view has no such thing it shows
  // nothing.
  virtual void Notify(const std::string& text) { (void)text; }
  // The log's entries from `first` on are new to the user (kNoNewEntries:
  // none is): the log window marks them until it has shown them and is put
  // away, and brings the first of them into view when it shows.
  static constexpr std::size_t kNoNewEntries = static_cast<std::size_t>(-1);
  virtual void LogNewFrom(std::size_t first) { (void)first; }

  // The message log changed.
  virtual void LogEntryAdded(const std::string& source, const std::string& name,
                             const std::string& message) = 0;
  virtual void LogCleared() = 0;
  // The log's `oldest` entries have left it (a full log takes a new one).
  virtual void LogTrimmed(std::size_t oldest) = 0;

  // The program ends: every window closes.
  virtual void CloseAll() = 0;
};

}  // namespace rovanta
