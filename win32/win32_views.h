// Inside the Win32 views: the windows of one form (View) and what the views
// share (Win32Ui::Impl). The work is split by job, as on the Qt side:
//   win32_dpi_fonts.cpp   DPI, places in pixels, faces, fonts, caption fitting
//   win32_paint.cpp       painting labels over the background, hit tests,
//                         placing the child windows
//   win32_menus.cpp       the command menu and the notification-area icon
//   win32_window_proc.cpp the window procedure and the panels' key hook
//   win32_message_boxes.cpp  message boxes and the notices of problems
//   win32_log_lists.cpp   the message log's lists and the log window's place
//   win32_away.cpp        the away setting's panel, the return's balloon and
//                         the log's new entries
//   win32_ui.cpp          the user-interface port itself
// For the Win32 views' .cpp files only.
#pragma once

#include "win32/windows_api.h"
//
#include <shellapi.h>

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/event_loop.h"
#include "program/shell/layout.h"
#include "program/shell/program.h"
#include "win32/win32_ui.h"

namespace rovanta {

namespace win32_views {

inline constexpr UINT kOpenMenu = WM_APP + 20;
inline constexpr UINT kNextNotice = WM_APP + 23;
// A reader pressed a label (wParam: its row in the form's controls).
inline constexpr UINT kPressLabel = WM_APP + 24;
inline constexpr UINT kDpiChanged = 0x02E0;  // WM_DPICHANGED
inline constexpr UINT kTrayId = 1;
inline constexpr int kBoxId = 100;  // a panel's edit box; its OK button is IDOK
inline constexpr int kBaseDpi = 96;

// The main window's labels that act as buttons, in Tab order: Space and Enter
// press the one with the keyboard.
inline constexpr std::string_view kKeyLabels[] = {controls::main_window::kOptions,
                                                  controls::main_window::kMinimise,
                                                  controls::main_window::kExit};

int Scale(int pixels, int dpi);
RECT PixelRect(const layout::Rect& r, int dpi);
int DpiOf(HWND hwnd);
std::string ReadText(HWND window);
std::wstring Wide(std::string_view utf8);

// Form9's lists, in the order of the log's fields: screen name, message, source.
inline constexpr std::string_view kLogLists[] = {controls::log_window::kNames,
                                                 controls::log_window::kMessages,
                                                 controls::log_window::kSources};

struct View {
  FormId form = FormId::Form1;
  const layout::Form* design = nullptr;
  HWND hwnd = nullptr;
  HWND text = nullptr, button = nullptr;
  std::array<HWND, std::size(kLogLists)> lists{};
  int dpi = kBaseDpi;
  std::string pressed;  // the control a left press began on
  bool minimised = false;
  bool open = false;  // shown by ShowForm, not hidden by HideForm since
  ULONGLONG brought_back_at = 0;  // when the notification-area icon last brought it back
  bool setting_text = false;  // the box's change notice is the view's own doing
  std::size_t focus = 0;  // the main window's label that has the keyboard (kKeyLabels)
  bool menu_by_key = false;  // the menu now opening was asked for by a key
  std::map<std::string, std::string, std::less<>> shown;  // each label's caption as painted
  std::span<const MenuItem> menu;
};

}  // namespace win32_views

struct Win32Ui::Impl {
  using View = win32_views::View;

  Program* program = nullptr;
  LoginStartCalls login_start;  // none: the icon's menu offers no row for it
  std::array<std::unique_ptr<View>, std::size(kAllForms)> views;
  HBITMAP background = nullptr;  // loaded once
  std::map<std::string, std::string, std::less<>> faces;  // designed face -> the one used
  std::map<std::pair<std::string, int>, HFONT> fonts;    // (face, pixel height)
  HHOOK key_hook = nullptr;
  int in_key_hook = 0;  // calls of the key hook under way
  bool tray = false;
  bool tray_context_menu = false;  // the icon sends WM_CONTEXTMENU (NOTIFYICON_VERSION)
  bool closed = false;

  static inline Impl* current = nullptr;  // the one of this thread, for the key hook

  static HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

  View* Find(FormId form) const { return views[static_cast<std::size_t>(form)].get(); }
  View* Live(FormId form) const {
    View* view = Find(form);
    return view && view->hwnd ? view : nullptr;
  }

  template <class F>
  void Run(F&& handler) {
    if (program) RunHandler([&] { handler(*program); });
  }

  // win32_dpi_fonts.cpp
  const std::string& Face(std::string_view designed);
  HFONT Font(const std::string& face, int pixels);
  static const layout::Font& DesignedFont(const View& view, const layout::Control& control);
  static int FontPixels(const layout::Font& font, int dpi);
  HFONT FittedFont(const View& view, const layout::Control& control, const std::string& caption,
                   HDC dc);

  // win32_paint.cpp
  std::string CaptionOf(const View& view, const layout::Control& control) const;
  static std::string HitTest(const View& view, POINT p);
  void Paint(View& view);
  void Place(View& view);

  // win32_menus.cpp
  static void BuildMenu(std::span<const MenuItem> rows, HMENU into);
  static void Track(HWND owner, HMENU menu, bool by_key);
  void OpenMenu(View& view);
  // The main window's keys: the menu key and Shift+F10 open the menu, Tab
  // moves among its buttons, Space and Enter press one. True when taken.
  bool MainKey(View& view, UINT msg, WPARAM key);
  void OpenTrayMenu(View& view);
  void BringBack(View& view);
  void TurnLoginStart();  // on if it is off, off if on
  void Tray(View& view, DWORD action);
  void Tip(View& view, bool on);
  std::string TipText() const;

  // win32_accessible.cpp: the window's own IAccessible, for WM_GETOBJECT.
  static LRESULT AnswerGetObject(View& view, WPARAM wparam, LPARAM lparam);

  // win32_window_proc.cpp
  static LRESULT CALLBACK KeyHook(int code, WPARAM wparam, LPARAM lparam);
  static void TakeKey(Impl& ui, MSG& msg);
  void HookKeys();  // sets the key hook, or takes it away, as the open windows need it
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

  // win32_message_boxes.cpp
  std::vector<HWND> notices;  // the notices shown, till each is closed
  // Notices still to show: one at a time, so that none stands on another.
  std::deque<std::pair<std::string, std::string>> waiting_notices;
  void ShowNextNotice();
  // A second start asked this program to come forward: it says so, once
  // however many starts asked.
  void AlreadyRunning();
  void ShowMessageBox(const std::string& caption, const std::string& text);
  void ShowNotice(const std::string& caption, const std::string& text);
  void CloseNotices();
  static INT_PTR CALLBACK NoticeProc(HWND box, UINT msg, WPARAM wparam, LPARAM lparam);

  // win32_away.cpp
  HWND away_panel = nullptr;  // made at its first opening
  HFONT away_font = nullptr;  // its controls'; gone with it
  bool away_filling = false;  // the panel's controls are being set: no change to tell
  std::size_t new_from = kNoNewEntries;  // the log marks its rows from here
  static LRESULT CALLBACK AwayProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  void CreateAwayPanel();
  void OpenAwayPanel();
  void ApplyAwayPanel();
  void Balloon(View& main, const std::string& text);

  // win32_log_lists.cpp
  // The log window and the boxes open where they hide none of the main
  // window's controls.
  void KeepOffMainControls(HWND window);
  void CreateLogLists(View& view, const layout::Control& control);
  void EqualiseLogRows(View& view);
  void FillLogLists(View& view);
  void AddLogRow(View& view, const std::string& source, const std::string& name,
                 const std::string& message);
  void ClearLogLists(View& view);
  void DropOldestLogRows(View& view, std::size_t rows);
};

}  // namespace rovanta
