// The window procedure of every form, and the key hook that gives the panels
// Enter and Tab as in a dialog.
#include "core/text.h"
#include "win32/win32_views.h"

namespace rovanta {

using namespace win32_views;

// Enter and Tab in a panel, as in a dialog: on its way out of the queue, a
// key for a panel goes through IsDialogMessage, whoever pumps the queue.
LRESULT CALLBACK Win32Ui::Impl::KeyHook(int code, WPARAM wparam, LPARAM lparam) {
  Impl* const ui = current;
  if (ui) ++ui->in_key_hook;
  if (code >= 0 && wparam == PM_REMOVE && ui) TakeKey(*ui, *reinterpret_cast<MSG*>(lparam));
  const LRESULT result = CallNextHookEx(nullptr, code, wparam, lparam);
  // A key may have closed the last window the hook serves: it goes only now.
  if (ui && --ui->in_key_hook == 0 && current == ui) ui->HookKeys();
  return result;
}

// Ctrl+Shift+A, in any of Rovanta's windows: the away setting's panel.
static bool AwayKeys(const MSG& msg) {
  return msg.message == WM_KEYDOWN && msg.wParam == 'A' && GetKeyState(VK_CONTROL) < 0 &&
         GetKeyState(VK_SHIFT) < 0;
}

void Win32Ui::Impl::TakeKey(Impl& ui, MSG& msg) {
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return;
  if (AwayKeys(msg)) {
    msg.message = WM_NULL;
    ui.OpenAwayPanel();
    return;
  }
  if (ui.away_panel && (msg.hwnd == ui.away_panel || IsChild(ui.away_panel, msg.hwnd))) {
    if (IsDialogMessageA(ui.away_panel, &msg)) msg.message = WM_NULL;
    return;
  }
  for (HWND notice : ui.notices) {
    if (msg.hwnd != notice && !IsChild(notice, msg.hwnd)) continue;
    if (IsDialogMessageW(notice, &msg)) msg.message = WM_NULL;
    return;
  }
  for (const auto& view : ui.views) {
    if (!view || !view->text || !view->hwnd) continue;
    if (msg.hwnd != view->hwnd && !IsChild(view->hwnd, msg.hwnd)) continue;
    if (IsDialogMessageA(view->hwnd, &msg)) msg.message = WM_NULL;
    break;
  }
}

void Win32Ui::Impl::HookKeys() {
  // With the hook set, every message taken from the queue costs a few round
  // trips to the system (the hook chain is the system's): it stands only while
  // a window it serves is open, a notice or a panel shown.
  bool wanted = !notices.empty() || (away_panel && IsWindowVisible(away_panel));
  for (const auto& view : views) wanted = wanted || (view && view->hwnd && view->text && view->open);
  if (wanted && !key_hook) {
    key_hook = SetWindowsHookExA(WH_GETMESSAGE, &KeyHook, nullptr, GetCurrentThreadId());
  } else if (!wanted && key_hook && in_key_hook == 0) {
    UnhookWindowsHookEx(key_hook);
    key_hook = nullptr;
  }
}

bool Win32Ui::Impl::MainKey(View& view, UINT msg, WPARAM key) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool alt = GetKeyState(VK_MENU) < 0;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  if ((msg == WM_KEYDOWN && key == VK_APPS) || (key == VK_F10 && shift && !ctrl)) {
    view.menu_by_key = true;
    Run([](Program& p) { p.Click(FormId::Form1, controls::main_window::kOptions); });
    return true;
  }
  if (msg != WM_KEYDOWN || alt || ctrl) return false;
  constexpr std::size_t labels = std::size(kKeyLabels);
  if (key == VK_TAB || key == VK_RIGHT || key == VK_LEFT) {
    const bool back = key == VK_LEFT || (key == VK_TAB && shift);
    view.focus = (view.focus + (back ? labels - 1 : 1)) % labels;
    InvalidateRect(view.hwnd, nullptr, FALSE);
    return true;
  }
  if (key == VK_SPACE || key == VK_RETURN) {
    const std::string control(kKeyLabels[view.focus % labels]);
    Run([&](Program& p) { p.Click(FormId::Form1, control); });
    return true;
  }
  return false;
}

LRESULT CALLBACK Win32Ui::Impl::Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lparam);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* view = reinterpret_cast<View*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  Impl* ui = current;
  if (!view || !ui) return DefWindowProcA(hwnd, msg, wparam, lparam);
  const POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  const FormId form = view->form;
  switch (msg) {
    case WM_PAINT:
      ui->Paint(*view);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      const std::string control = HitTest(*view, at);
      if (msg == WM_LBUTTONDOWN) view->pressed = control;
      ui->Run([&](Program& p) { p.MouseDown(form, control); });
      return 0;
    }
    case WM_LBUTTONUP: {
      const std::string control = HitTest(*view, at);
      const bool click = !control.empty() && control == view->pressed;
      view->pressed.clear();
      if (click) ui->Run([&](Program& p) { p.Click(form, control); });
      return 0;
    }
    case WM_MOUSEMOVE: {
      const std::string control = HitTest(*view, at);
      ui->Run([&](Program& p) { p.MouseMove(form, control); });
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (msg == WM_KEYDOWN && wparam == 'A' && GetKeyState(VK_CONTROL) < 0 &&
          GetKeyState(VK_SHIFT) < 0) {
        ui->OpenAwayPanel();
        return 0;
      }
      if (form == FormId::Form1 && ui->MainKey(*view, msg, wparam)) return 0;
      return DefWindowProcA(hwnd, msg, wparam, lparam);
    case WM_CONTEXTMENU:
      // From the keyboard (the menu key, Shift+F10) where the system makes one.
      if (form == FormId::Form1 && lparam == -1) {
        ui->MainKey(*view, WM_KEYDOWN, VK_APPS);
        return 0;
      }
      return DefWindowProcA(hwnd, msg, wparam, lparam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (form == FormId::Form1) InvalidateRect(hwnd, nullptr, FALSE);  // its focus frame
      return DefWindowProcA(hwnd, msg, wparam, lparam);
    case DM_GETDEFID:
      return view->button ? MAKELRESULT(IDOK, DC_HASDEFID) : 0;
    case WM_COMMAND: {
      const HWND from = reinterpret_cast<HWND>(lparam);
      if ((view->text || form == FormId::Form9) && from == nullptr && LOWORD(wparam) == IDCANCEL) {
        // Escape in a panel, through IsDialogMessage.
        ui->Run([&](Program& p) { p.Dismiss(form); });
      } else if (form == FormId::Form1 && from == nullptr && HIWORD(wparam) == 0) {
        if (LOWORD(wparam) == kShowCommand) {
          ui->BringBack(*view);
          return 0;
        }
        if (LOWORD(wparam) == kLoginStartCommand) {
          ui->TurnLoginStart();
          return 0;
        }
        if (LOWORD(wparam) == kAwayCommand) {
          ui->OpenAwayPanel();
          return 0;
        }
        const std::span<const MenuItem> rows =
            ui->program ? ui->program->Menu() : std::span<const MenuItem>();
        const std::size_t row = LOWORD(wparam) - static_cast<std::size_t>(kFirstMenuId);
        if (LOWORD(wparam) >= kFirstMenuId && row < rows.size()) {
          const std::string name(rows[row].name);
          ui->Run([&](Program& p) { p.ChooseMenuItem(name); });
        }
      } else if (from && from == view->text && HIWORD(wparam) == EN_CHANGE &&
                 !view->setting_text) {
        const std::string text = ReadText(from);
        ui->Run([&](Program& p) { p.TypeText(form, AnsiToUtf8(text)); });
      } else if (from && from == view->button && HIWORD(wparam) == BN_CLICKED) {
        ui->Run([&](Program& p) { p.Click(form, controls::panel::kOk); });
      }
      return 0;
    }
    case WM_SYSCOMMAND:
      // Under an X window manager the word that the window was minimised (as
      // the program asked) can come after a bring-back undid it, and would
      // minimise it again: then it is brought back once more. Nothing else
      // minimises the main window through the window manager so soon after
      // (it has no button and no taskbar entry).
      if ((wparam & 0xFFF0) == SC_MINIMIZE && form == FormId::Form1 && view->brought_back_at &&
          GetTickCount64() - view->brought_back_at < 5000) {
        view->brought_back_at = 0;
        DefWindowProcA(hwnd, msg, wparam, lparam);
        ShowWindow(hwnd, SW_RESTORE);
        return 0;
      }
      return DefWindowProcA(hwnd, msg, wparam, lparam);
    case WM_CLOSE:
      // Alt+F4 or the window manager's close: the main window's X; any other
      // window closes as at Escape.
      if (form == FormId::Form1) ui->Run([](Program& p) { p.SystemClose(); });
      else ui->Run([&](Program& p) { p.Dismiss(form); });
      return 0;
    case WM_QUERYENDSESSION:
    case WM_ENDSESSION:
      // The user logs off: what waits is written before the process ends.
      if (form == FormId::Form1 && ui->program && (msg == WM_QUERYENDSESSION || wparam))
        ui->program->WriteWhatWaits();
      return msg == WM_QUERYENDSESSION ? TRUE : 0;
    case WM_SIZE:
      if (wparam == SIZE_MINIMIZED) view->minimised = true;
      if (wparam == SIZE_RESTORED && view->minimised) {
        view->minimised = false;
        ui->Run([&](Program& p) { p.Restored(form); });
      }
      return 0;
    case kDpiChanged: {
      view->dpi = HIWORD(wparam);
      const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      ui->Place(*view);
      return 0;
    }
    case kOpenMenu:
      ui->OpenMenu(*view);
      return 0;
    case WM_GETOBJECT:
      return AnswerGetObject(*view, wparam, lparam);
    case kPressLabel:
      if (wparam < view->design->controls.size()) {
        const std::string control(view->design->controls[wparam].name);
        ui->Run([&](Program& p) { p.Click(form, control); });
      }
      return 0;
    case kNextNotice:
      ui->ShowNextNotice();
      return 0;
    case kAlreadyRunningMessage:
      if (form == FormId::Form1 && !ui->closed) {
        ui->BringBack(*view);
        ui->AlreadyRunning();
      }
      return 0;
    case kTrayMessage:
      switch (LOWORD(lparam)) {
        case NIN_BALLOONUSERCLICK:
          // The return's summary: the log, at the first entry since the user left.
          ui->Run([](Program& p) { p.NotificationChosen(); });
          break;
        case WM_LBUTTONUP:
        case NIN_KEYSELECT:  // Enter or Space on the icon in the notification area
          ui->BringBack(*view);
          break;
        case WM_RBUTTONUP:
          if (!ui->tray_context_menu) ui->OpenTrayMenu(*view);
          break;
        case WM_CONTEXTMENU:
          ui->OpenTrayMenu(*view);
          break;
      }
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
}

}  // namespace rovanta
