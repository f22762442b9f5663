// Going away by itself, in the Win32 views: the away setting's panel (from
// the notification-area icon's menu, or Ctrl+Shift+A in Rovanta's windows),
// the return's summary as the notification-area balloon, whose click opens
// the log, and the log's new entries marked "(new)" until it has shown them.
// The panel is a window of its own with the common controls; the key hook
// gives it Tab, Enter and Escape as a dialog's.
#include "core/text.h"
#include "win32/win32_views.h"

#include <algorithm>

namespace rovanta {

using namespace win32_views;

namespace {

constexpr const char* kAwayClass = "RovantaAway";
constexpr int kMinutesId = 200, kFirstModeId = 210, kWarningId = 220;
// Its size and places at 96 dpi: a column of rows.
constexpr int kWidth = 300, kRow = 24, kMargin = 10;

HWND Child(HWND panel, int id) { return GetDlgItem(panel, id); }

}  // namespace

LRESULT CALLBACK Win32Ui::Impl::AwayProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  Impl* ui = current;
  switch (msg) {
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (!ui) return 0;
      if (id == IDOK || id == IDCANCEL) {
        ShowWindow(hwnd, SW_HIDE);
        ui->HookKeys();
      } else if ((id == kMinutesId && HIWORD(wparam) == EN_CHANGE) ||
                 (id >= kFirstModeId && id < kFirstModeId + static_cast<int>(std::size(kAwayModes)) &&
                  HIWORD(wparam) == BN_CLICKED)) {
        if (!ui->away_filling) ui->ApplyAwayPanel();
      }
      return 0;
    }
    case DM_GETDEFID:
      return MAKELRESULT(IDOK, DC_HASDEFID);
    case WM_CLOSE:
      ShowWindow(hwnd, SW_HIDE);
      if (ui) ui->HookKeys();
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
}

void Win32Ui::Impl::CreateAwayPanel() {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &AwayProc;
  wc.hInstance = Instance();
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kAwayClass;
  RegisterClassExA(&wc);
  View* main = Live(FormId::Form1);
  // Two rows for the label, one for the box and one for "and turn on:", one
  // a mode, two for the warning and one for OK.
  constexpr int kModesFrom = 4;
  const int rows = kModesFrom + static_cast<int>(std::size(kAwayModes)) + 3;
  RECT outer{0, 0, kWidth, kMargin * 2 + rows * kRow};
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  AdjustWindowRectEx(&outer, style, FALSE, WS_EX_TOOLWINDOW);
  away_panel = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kAwayClass, "Away by itself",
                               style, CW_USEDEFAULT, CW_USEDEFAULT, outer.right - outer.left,
                               outer.bottom - outer.top, main ? main->hwnd : nullptr, nullptr,
                               Instance(), nullptr);
  if (!away_panel) return;
  const int dpi = DpiOf(away_panel);
  const auto at = [dpi](int pixels) { return Scale(pixels, dpi); };
  // At the DPI of its screen, in the font message boxes use.
  RECT scaled{0, 0, at(kWidth), at(kMargin * 2 + rows * kRow)};
  AdjustWindowRectEx(&scaled, style, FALSE, WS_EX_TOOLWINDOW);
  SetWindowPos(away_panel, nullptr, 0, 0, scaled.right - scaled.left, scaled.bottom - scaled.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  away_font = CreateFontIndirectW(&metrics.lfMessageFont);
  HFONT font = away_font ? away_font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  const auto make = [&](const char* cls, const char* text, DWORD style, int id, int row, int left,
                        int width, int rows_high = 1) {
    HWND child = CreateWindowExA(
        std::string_view(cls) == "Edit" ? WS_EX_CLIENTEDGE : 0, cls, text, WS_CHILD | WS_VISIBLE | style,
        at(left), at(kMargin + row * kRow), at(width), at(kRow * rows_high - 4), away_panel,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    return child;
  };
  const int inner = kWidth - 2 * kMargin;
  // The label names the box for a screen reader: it stands just before it.
  make("Static", "Go &away after this many minutes without input (0: never):", 0, -1, 0, kMargin,
       inner, 2);
  make("Edit", "", WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL, kMinutesId, 2, kMargin, 80);
  make("Static", "and turn on:", 0, -1, 3, kMargin, inner);
  for (std::size_t i = 0; i < std::size(kAwayModes); ++i) {
    const std::string caption = Utf8ToAnsi(std::string(kAwayModes[i].caption));
    make("Button", caption.c_str(), WS_TABSTOP | BS_AUTOCHECKBOX, kFirstModeId + static_cast<int>(i),
         kModesFrom + static_cast<int>(i), kMargin, inner);
  }
  const int below = kModesFrom + static_cast<int>(std::size(kAwayModes));
  make("Static", "", SS_LEFT, kWarningId, below, kMargin, inner, 2);
  make("Button", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, below + 2, kWidth - kMargin - 80, 80);
  SendMessageA(Child(away_panel, kMinutesId), EM_SETLIMITTEXT, 6, 0);
}

void Win32Ui::Impl::OpenAwayPanel() {
  if (closed || !program) return;
  if (!away_panel) CreateAwayPanel();
  if (!away_panel) return;
  const AwaySetting& setting = program->AwayAfter();
  away_filling = true;
  SetWindowTextA(Child(away_panel, kMinutesId), std::to_string(setting.minutes).c_str());
  for (std::size_t i = 0; i < std::size(kAwayModes); ++i) {
    const bool on = std::find(setting.modes.begin(), setting.modes.end(), kAwayModes[i].on) !=
                    setting.modes.end();
    SendMessageA(Child(away_panel, kFirstModeId + static_cast<int>(i)), BM_SETCHECK,
                 on ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  away_filling = false;
  // Said in the panel, plainly, where it cannot work.
  const std::string unavailable = program->AwayUnavailable();
  std::string warning;
  if (!unavailable.empty())
    warning = "This cannot work here: " + Utf8ToAnsi(unavailable) + ".";
  else if (!program->AwaySeesLocks())
    warning = "A lock of the session is not seen here: only the minutes without input count.";
  SetWindowTextA(Child(away_panel, kWarningId), warning.c_str());
  ShowWindow(away_panel, SW_SHOW);
  SetForegroundWindow(away_panel);
  HWND minutes = Child(away_panel, kMinutesId);
  SetFocus(minutes);
  SendMessageA(minutes, EM_SETSEL, 0, -1);
  HookKeys();
}

void Win32Ui::Impl::ApplyAwayPanel() {
  AwaySetting setting;
  const std::string minutes = ReadText(Child(away_panel, kMinutesId));
  setting.minutes = ParseAwayMinutes(minutes).value_or(minutes.empty() ? 0 : AwaySetting::kMostMinutes);
  for (std::size_t i = 0; i < std::size(kAwayModes); ++i) {
    if (SendMessageA(Child(away_panel, kFirstModeId + static_cast<int>(i)), BM_GETCHECK, 0, 0) ==
        BST_CHECKED)
      setting.modes.push_back(kAwayModes[i].on);
  }
  Run([&](Program& p) { p.SetAwayAfter(setting); });
}

void Win32Ui::Impl::Balloon(View& main, const std::string& text) {
  NOTIFYICONDATAA data{};
  data.cbSize = sizeof data;
  data.hWnd = main.hwnd;
  data.uID = kTrayId;
  data.uFlags = NIF_INFO;
  lstrcpynA(data.szInfo, Utf8ToAnsi(text).c_str(), sizeof data.szInfo);
  lstrcpynA(data.szInfoTitle, std::string(layout::kMessageBoxCaption).c_str(),
            sizeof data.szInfoTitle);
  data.dwInfoFlags = NIIF_INFO;
  Shell_NotifyIconA(NIM_MODIFY, &data);
}

void Win32Ui::AwayChanged(bool) {}

void Win32Ui::Notify(const std::string& text) {
  Impl& ui = *impl_;
  if (ui.closed) return;
  if (View* main = ui.Live(FormId::Form1); main && ui.tray) {
    ui.Balloon(*main, text);
    return;
  }
  // No notification area: a box that holds nothing up.
  ui.ShowNotice(std::string(layout::kMessageBoxCaption), text);
}

void Win32Ui::LogNewFrom(std::size_t first) {
  Impl& ui = *impl_;
  ui.new_from = first;
  View* view = ui.Live(FormId::Form9);
  if (!view) return;
  ui.ClearLogLists(*view);
  ui.FillLogLists(*view);
  if (first == kNoNewEntries) return;
  for (HWND list : view->lists) SendMessageW(list, LB_SETTOPINDEX, first, 0);
}

void Win32Ui::OpenAwayPanel() { impl_->OpenAwayPanel(); }

}  // namespace rovanta
