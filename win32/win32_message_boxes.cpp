// Message boxes, owned by the main window and shown through the wide calls
// (any code page shows their text), as tool windows with no taskbar or pager
// entry, one OK button and no icon; and the notices of problems met in the background: modeless boxes shown without
// taking the keyboard, so that a panel being typed in keeps it and the
// program goes on.
#include "win32/win32_views.h"

namespace rovanta {

using namespace win32_views;

namespace {

struct NoticeText {
  std::wstring caption, text;
  HWND main;
  bool modal;  // a message box the user asked for, not a notice
};

// A dialog template with no controls: they are made and placed at its start.
struct alignas(4) BlankDialog {
  DLGTEMPLATE dialog;
  WORD menu, cls, title;
};

BlankDialog Blank() {
  BlankDialog blank{};
  blank.dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  // A tool window, as every other window of the program: no taskbar or pager
  // entry of its own.
  blank.dialog.dwExtendedStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  return blank;
}

constexpr int kNoticeTextId = 101;

// Lays the notice out in pixels at the DPI of its screen: the text wrapped
// at a comfortable width, OK below it on the right.
void LayOutNotice(HWND box, const NoticeText& notice) {
  const int dpi = DpiOf(box);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  SetPropW(box, L"RovantaNoticeFont", font);
  HWND text = GetDlgItem(box, kNoticeTextId), ok = GetDlgItem(box, IDOK);
  SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageW(ok, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  RECT need{0, 0, Scale(360, dpi), 0};
  HDC dc = GetDC(box);
  HGDIOBJ old = SelectObject(dc, font);
  DrawTextW(dc, notice.text.c_str(), static_cast<int>(notice.text.size()), &need,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(box, dc);
  const int margin = Scale(12, dpi), button_w = Scale(75, dpi), button_h = Scale(23, dpi);
  const int width = std::max<int>(need.right, button_w) + 2 * margin;
  const int height = need.bottom + button_h + 3 * margin;
  MoveWindow(text, margin, margin, need.right, need.bottom, FALSE);
  MoveWindow(ok, width - margin - button_w, 2 * margin + need.bottom, button_w, button_h, FALSE);
  RECT frame{0, 0, width, height};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(box, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(box, GWL_EXSTYLE)));
  // Centred on the main window's screen.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(notice.main ? notice.main : box, MONITOR_DEFAULTTONEAREST),
                  &monitor);
  const RECT& work = monitor.rcWork;
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  SetWindowPos(box, HWND_TOPMOST, work.left + (work.right - work.left - w) / 2,
               work.top + (work.bottom - work.top - h) / 2, w, h, SWP_NOACTIVATE);
}

}  // namespace

INT_PTR CALLBACK Win32Ui::Impl::NoticeProc(HWND box, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_INITDIALOG: {
      const auto& notice = *reinterpret_cast<const NoticeText*>(lparam);
      SetWindowTextW(box, notice.caption.c_str());
      CreateWindowExW(0, L"Static", notice.text.c_str(), WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 0, 0,
                      0, 0, box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kNoticeTextId)),
                      GetModuleHandleW(nullptr), nullptr);
      CreateWindowExW(0, L"Button", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                      0, 0, 0, 0, box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)),
                      GetModuleHandleW(nullptr), nullptr);
      LayOutNotice(box, notice);
      // Beside the main window, not over its controls.
      if (Impl* ui = current) ui->KeepOffMainControls(box);
      SetPropW(box, L"RovantaModal", reinterpret_cast<HANDLE>(notice.modal ? 1 : 0));
      // A message box takes the keyboard, on its OK; a notice leaves it where it is.
      return notice.modal ? TRUE : FALSE;
    }
    case WM_COMMAND:
    case WM_CLOSE:
      if (msg == WM_CLOSE || LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
        if (GetPropW(box, L"RovantaModal")) EndDialog(box, IDOK);
        else DestroyWindow(box);
      }
      return TRUE;
    case WM_NCDESTROY: {
      if (HANDLE font = RemovePropW(box, L"RovantaNoticeFont")) DeleteObject(font);
      RemovePropW(box, L"RovantaModal");
      if (Impl* ui = current) {
        std::erase(ui->notices, box);
        ui->HookKeys();
        if (!ui->waiting_notices.empty()) {
          if (View* main = ui->Live(FormId::Form1)) PostMessageA(main->hwnd, kNextNotice, 0, 0);
        }
      }
      return FALSE;
    }
  }
  return FALSE;
}

void Win32Ui::Impl::ShowMessageBox(const std::string& caption, const std::string& text) {
  View* main = Live(FormId::Form1);
  const NoticeText box{Wide(caption), Wide(text), main ? main->hwnd : nullptr, true};
  BlankDialog blank = Blank();
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &blank.dialog, box.main, &NoticeProc,
                          reinterpret_cast<LPARAM>(&box));
}

void Win32Ui::Impl::ShowNotice(const std::string& caption, const std::string& text) {
  waiting_notices.emplace_back(caption, text);
  ShowNextNotice();
}

void Win32Ui::Impl::AlreadyRunning() {
  for (HWND box : notices) {
    wchar_t shown[64] = {};
    GetDlgItemTextW(box, kNoticeTextId, shown, 64);
    if (shown == Wide(kAlreadyRunning)) return;
  }
  for (const auto& [caption, text] : waiting_notices)
    if (text == kAlreadyRunning) return;
  ShowNotice(std::string(layout::kMessageBoxCaption), kAlreadyRunning);
}

void Win32Ui::Impl::ShowNextNotice() {
  if (closed || !notices.empty() || waiting_notices.empty()) return;
  const auto [caption, text] = waiting_notices.front();
  waiting_notices.pop_front();
  View* main = Live(FormId::Form1);
  BlankDialog blank = Blank();
  const NoticeText notice{Wide(caption), Wide(text), main ? main->hwnd : nullptr, false};
  HWND box = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), &blank.dialog, notice.main,
                                        &NoticeProc, reinterpret_cast<LPARAM>(&notice));
  if (!box) return;
  notices.push_back(box);
  HookKeys();
  ShowWindow(box, SW_SHOWNOACTIVATE);
}

void Win32Ui::Impl::CloseNotices() {
  waiting_notices.clear();
  const std::vector<HWND> open = notices;
  for (HWND box : open) DestroyWindow(box);
  notices.clear();
  HookKeys();
}

}  // namespace rovanta
