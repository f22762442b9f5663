// The message log's window: one list box a field (screen name, message,
// source), one row an entry. The lists take wide text, so that a field shows
// in any code page with its line breaks and tabs as program/shell/look.h
// marks them; their rows are one height, and they scroll and select
// together, so that an entry reads across.
#include "win32/win32_views.h"
//
#include <commctrl.h>

#include "core/text.h"
#include "program/messages/message_log.h"
#include "program/shell/look.h"

namespace rovanta {

using namespace win32_views;

namespace {

constexpr UINT_PTR kListSubclass = 1;

// Brings the other lists of the log window to `list`'s first shown row and
// selection.
void Follow(HWND list) {
  static bool following = false;  // the others' own changes come back here
  if (following) return;
  const auto* view = reinterpret_cast<const View*>(GetWindowLongPtrA(GetParent(list), GWLP_USERDATA));
  if (!view) return;
  following = true;
  const LRESULT top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
  const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
  for (HWND other : view->lists) {
    if (!other || other == list) continue;
    if (SendMessageW(other, LB_GETCURSEL, 0, 0) != selected)
      SendMessageW(other, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    if (SendMessageW(other, LB_GETTOPINDEX, 0, 0) != top)
      SendMessageW(other, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
  }
  following = false;
}

// The caption of the heading over a list.
std::string HeadingOf(const layout::Form& form, std::string_view list) {
  namespace log_window = controls::log_window;
  const std::string_view heading = list == log_window::kNames      ? log_window::kNameHeading
                                   : list == log_window::kMessages ? log_window::kMessageHeading
                                                                   : log_window::kSourceHeading;
  for (const layout::Control& control : form.controls)
    if (control.name == heading) return std::string(control.caption);
  return std::string(list);
}

LRESULT CALLBACK ListProc(HWND list, UINT msg, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR) {
  // Escape in a list closes the log window, as its X does.
  if (msg == WM_KEYDOWN && wparam == VK_ESCAPE) {
    PostMessageA(GetParent(list), WM_CLOSE, 0, 0);
    return 0;
  }
  const LRESULT result = DefSubclassProc(list, msg, wparam, lparam);
  switch (msg) {
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case LB_SETCURSEL:
    case LB_SETTOPINDEX:
      Follow(list);
      break;
  }
  return result;
}

}  // namespace

void Win32Ui::Impl::CreateLogLists(View& view, const layout::Control& control) {
  for (std::size_t l = 0; l < std::size(kLogLists); ++l) {
    if (control.name != kLogLists[l]) continue;
    // Named by its heading, as a reader reads a list box by its text.
    view.lists[l] = CreateWindowExW(
        WS_EX_CLIENTEDGE, L"ListBox", Wide(HeadingOf(*view.design, kLogLists[l])).c_str(),
        WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY, 0, 0, 0, 0,
        view.hwnd, nullptr, Instance(), nullptr);
    SetWindowSubclass(view.lists[l], &ListProc, kListSubclass, 0);
  }
}

// One row height in all the lists: the tallest their fonts ask for.
void Win32Ui::Impl::EqualiseLogRows(View& view) {
  LRESULT height = 0;
  for (HWND list : view.lists) {
    if (list) height = std::max(height, SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
  }
  for (HWND list : view.lists) {
    if (list && height > 0) SendMessageW(list, LB_SETITEMHEIGHT, 0, height);
  }
}

// The log's entries so far, some perhaps kept from an earlier run.
void Win32Ui::Impl::FillLogLists(View& view) {
  if (!view.lists[0] || !program) return;
  const MessageLog& log = program->Log();
  for (std::size_t i = 0; i < log.Count(); ++i) {
    // An entry new to the user says so in its first field, for eyes and
    // screen readers alike.
    AddLogRow(view, log.Source(i), i >= new_from ? "(new) " + log.Name(i) : log.Name(i),
              log.Message(i));
  }
}

void Win32Ui::Impl::AddLogRow(View& view, const std::string& source, const std::string& name,
                              const std::string& message) {
  const std::string fields[] = {name, message, source};
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    const std::wstring row = Wide(look::LogRowText(fields[i]));
    SendMessageW(view.lists[i], LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
  }
}

// The log window opens where it would not hide the main window's controls
// (both stay on top), on the main window's screen.
void Win32Ui::Impl::KeepOffMainControls(HWND window) {
  View* main = Live(FormId::Form1);
  if (!main || !IsWindowVisible(main->hwnd) || IsIconic(main->hwnd)) return;
  const auto box = [](const RECT& r) {
    return look::Box{r.left, r.top, r.right - r.left, r.bottom - r.top};
  };
  RECT main_place{}, place{};
  GetWindowRect(main->hwnd, &main_place);
  GetWindowRect(window, &place);
  POINT origin{0, 0};
  ClientToScreen(main->hwnd, &origin);
  std::vector<look::Box> controls;
  for (const layout::Control& control : main->design->controls) {
    RECT r = PixelRect(control.rect, main->dpi);
    OffsetRect(&r, origin.x, origin.y);
    RECT shown{};
    if (IntersectRect(&shown, &r, &main_place)) controls.push_back(box(shown));
  }
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoA(MonitorFromWindow(main->hwnd, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  const look::Box placed =
      look::PlaceBeside(box(place), box(main_place), controls, box(monitor.rcWork));
  if (placed.left != place.left || placed.top != place.top) {
    SetWindowPos(window, nullptr, placed.left, placed.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void Win32Ui::Impl::DropOldestLogRows(View& view, std::size_t rows) {
  for (HWND list : view.lists) {
    if (!list) continue;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    for (std::size_t i = 0; i < rows; ++i)
      if (SendMessageW(list, LB_DELETESTRING, 0, 0) == LB_ERR) break;
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
  }
}

void Win32Ui::Impl::ClearLogLists(View& view) {
  for (HWND list : view.lists) SendMessageW(list, LB_RESETCONTENT, 0, 0);
}

}  // namespace rovanta
