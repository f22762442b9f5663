#include "win32/windows_api.h"
//
#include <shellapi.h>

#include "win32/win32_ui.h"

#include <array>
#include <map>
#include <vector>

#include "program/messages/message_log.h"
#include "core/event_loop.h"
#include "program/messages/message_log.h"
#include "core/text.h"
#include "program/shell/layout.h"
#include "program/shell/program.h"
#include "win32/resource_ids.h"

namespace rovanta {
namespace {

constexpr UINT kOpenMenu = WM_APP + 20;
constexpr UINT kDpiChanged = 0x02E0;  // WM_DPICHANGED
constexpr UINT kTrayId = 1;
constexpr int kBoxId = 100;  // a panel's edit box; its OK button is IDOK
constexpr int kBaseDpi = 96;
// A caption that does not fit its label at the designed size is drawn smaller,
// down to this many pixels high.
constexpr int kSmallestFontPixels = 7;

int Scale(int pixels, int dpi) { return MulDiv(pixels, dpi, kBaseDpi); }

RECT PixelRect(const layout::Rect& r, int dpi) {
  const int left = layout::Pixels(r.left), top = layout::Pixels(r.top);
  return RECT{Scale(left, dpi), Scale(top, dpi), Scale(left + layout::Pixels(r.width), dpi),
              Scale(top + layout::Pixels(r.height), dpi)};
}

int DpiOf(HWND hwnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto get_dpi = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
  if (get_dpi && hwnd) {
    if (const UINT dpi = get_dpi(hwnd)) return static_cast<int>(dpi);
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kBaseDpi;
}

// The faces to try for a designed face, best first: the face itself, then
// faces with the same metrics or shape that a machine is likelier to have.
struct FaceTwins {
  std::string_view face;
  std::array<const char*, 3> twins;
};
constexpr FaceTwins kFaceTwins[] = {
    {"MS Sans Serif", {"Microsoft Sans Serif", "Tahoma", "Liberation Sans"}},
    {"Times New Roman", {"Liberation Serif", nullptr, nullptr}},
    {"Tahoma", {"Liberation Sans", nullptr, nullptr}},
    {"U001TCon", {"Arial Narrow", "Liberation Sans Narrow", "Tahoma"}},
};

int CALLBACK NoteFace(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool Installed(const char* face) {
  LOGFONTA lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExA(screen, &lf, &NoteFace, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

std::string ReadText(HWND window) {
  const int length = GetWindowTextLengthA(window);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  text.resize(static_cast<std::size_t>(GetWindowTextA(window, text.data(), length + 1)));
  return text;
}

// Form9's lists, in the order of the log's fields: screen name, message, source.
namespace log_window = controls::log_window;
namespace panel = controls::panel;
constexpr std::string_view kLogLists[] = {log_window::kNames, log_window::kMessages,
                                          log_window::kSources};

struct View {
  FormId form = FormId::Form1;
  const layout::Form* design = nullptr;
  HWND hwnd = nullptr;
  HWND text = nullptr, button = nullptr;
  std::array<HWND, std::size(kLogLists)> lists{};
  int dpi = kBaseDpi;
  std::string pressed;  // the control a left press began on
  bool minimised = false;
  bool setting_text = false;  // the box's change notice is the view's own doing
  std::map<std::string, std::string, std::less<>> shown;  // each label's caption as painted
  std::span<const MenuItem> menu;
};

}  // namespace

struct Win32Ui::Impl {
  Program* program = nullptr;
  std::array<std::unique_ptr<View>, std::size(kAllForms)> views;
  HBITMAP background = nullptr;  // loaded once
  std::map<std::string, std::string, std::less<>> faces;  // designed face -> the one used
  std::map<std::pair<std::string, int>, HFONT> fonts;    // (face, pixel height)
  HHOOK key_hook = nullptr;
  bool tray = false;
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

  const std::string& Face(std::string_view designed) {
    auto found = faces.find(designed);
    if (found != faces.end()) return found->second;
    std::string chosen;  // empty: the system's default face
    if (!designed.empty()) {
      if (Installed(std::string(designed).c_str())) chosen = designed;
      for (const FaceTwins& row : kFaceTwins) {
        if (!chosen.empty() || row.face != designed) continue;
        for (const char* twin : row.twins) {
          if (twin && chosen.empty() && Installed(twin)) chosen = twin;
        }
      }
    }
    return faces.emplace(std::string(designed), chosen).first->second;
  }

  HFONT Font(const std::string& face, int pixels) {
    HFONT& font = fonts[{face, pixels}];
    if (!font) {
      LOGFONTA lf{};
      lf.lfHeight = -pixels;
      lf.lfCharSet = DEFAULT_CHARSET;
      lf.lfQuality = CLEARTYPE_QUALITY;
      lstrcpynA(lf.lfFaceName, face.c_str(), LF_FACESIZE);
      font = CreateFontIndirectA(&lf);
    }
    return font;
  }

  static const layout::Font& DesignedFont(const View& view, const layout::Control& control) {
    return control.font.family.empty() ? view.design->font : control.font;
  }

  static int FontPixels(const layout::Font& font, int dpi) {
    return std::max(1, static_cast<int>(font.points * dpi / 72.0 + 0.5));
  }

  // The control's font at the view's DPI, made smaller if need be until
  // `caption` fits the control's width on one line.
  HFONT FittedFont(const View& view, const layout::Control& control, const std::string& caption,
                   HDC dc) {
    const layout::Font& designed = DesignedFont(view, control);
    const std::string& face = Face(designed.family);
    const RECT r = PixelRect(control.rect, view.dpi);
    const int width = r.right - r.left;
    const int smallest = Scale(kSmallestFontPixels, view.dpi);
    for (int pixels = FontPixels(designed, view.dpi);; --pixels) {
      HFONT font = Font(face, pixels);
      if (pixels <= smallest || caption.empty()) return font;
      HGDIOBJ old = SelectObject(dc, font);
      SIZE extent{};
      GetTextExtentPoint32A(dc, caption.data(), static_cast<int>(caption.size()), &extent);
      SelectObject(dc, old);
      if (extent.cx <= width) return font;
    }
  }

  std::string CaptionOf(const View& view, const layout::Control& control) const {
    return program ? Utf8ToAnsi(program->Caption(view.form, control.name))
                   : Utf8ToAnsi(std::string(control.caption));
  }

  static std::string HitTest(const View& view, POINT p) {
    for (const layout::Control& control : view.design->controls) {
      if (control.kind != layout::Kind::Label) continue;
      const RECT r = PixelRect(control.rect, view.dpi);
      if (PtInRect(&r, p)) return std::string(control.name);
    }
    return {};
  }

  // Draws the whole client area off-screen and puts it on the screen at once.
  void Paint(View& view) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(view.hwnd, &ps);
    RECT client;
    GetClientRect(view.hwnd, &client);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP canvas = CreateCompatibleBitmap(dc, client.right, client.bottom);
    HGDIOBJ old_canvas = SelectObject(mem, canvas);
    const bool main = view.form == FormId::Form1;
    if (main) {
      FillRect(mem, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      if (background) {
        HDC picture = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(picture, background);
        SetStretchBltMode(mem, HALFTONE);
        StretchBlt(mem, 0, 0, Scale(layout::kBackgroundWidth, view.dpi),
                   Scale(layout::kBackgroundHeight, view.dpi), picture, 0, 0,
                   layout::kBackgroundWidth, layout::kBackgroundHeight, SRCCOPY);
        SelectObject(picture, old);
        DeleteDC(picture);
      }
    } else {
      FillRect(mem, &client, GetSysColorBrush(COLOR_BTNFACE));
    }
    SetBkMode(mem, TRANSPARENT);
    const layout::Rgb text = layout::kMainLabelText;
    SetTextColor(mem, main ? RGB(text.r, text.g, text.b) : GetSysColor(COLOR_BTNTEXT));
    for (const layout::Control& control : view.design->controls) {
      if (control.kind != layout::Kind::Label) continue;
      RECT r = PixelRect(control.rect, view.dpi);
      const std::string caption = CaptionOf(view, control);
      view.shown[std::string(control.name)] = caption;
      HGDIOBJ old = SelectObject(mem, FittedFont(view, control, caption, mem));
      DrawTextA(mem, caption.c_str(), static_cast<int>(caption.size()), &r,
                DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
      SelectObject(mem, old);
    }
    BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
           ps.rcPaint.bottom - ps.rcPaint.top, mem, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
    SelectObject(mem, old_canvas);
    DeleteObject(canvas);
    DeleteDC(mem);
    EndPaint(view.hwnd, &ps);
  }

  // Appends the menu tree's rows under `into`: the top row's children go into
  // `into` itself.
  static void BuildMenu(std::span<const MenuItem> rows, HMENU into) {
    std::map<std::string_view, HMENU> popups;
    for (const MenuItem& row : rows) {
      if (!row.parent.empty()) popups.emplace(row.parent, nullptr);
    }
    for (const MenuItem& row : rows) {
      if (row.parent.empty() && popups.count(row.name)) popups[row.name] = into;
    }
    for (auto& [name, menu] : popups) {
      if (!menu) menu = CreatePopupMenu();
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const MenuItem& row = rows[i];
      if (row.parent.empty()) continue;
      const std::string caption = Utf8ToAnsi(std::string(row.caption));
      HMENU parent = popups[row.parent];
      if (const auto own = popups.find(row.name); own != popups.end()) {
        AppendMenuA(parent, MF_POPUP, reinterpret_cast<UINT_PTR>(own->second), caption.c_str());
      } else {
        AppendMenuA(parent, MF_STRING, kFirstMenuId + i, caption.c_str());
      }
    }
    for (auto& [name, menu] : popups) {
      if (menu != into && IsMenu(menu) && GetMenuItemCount(menu) == 0) DestroyMenu(menu);
    }
  }

  // The choice comes back as WM_COMMAND, like any other.
  static void Track(HWND owner, HMENU menu) {
    POINT at;
    GetCursorPos(&at);
    SetForegroundWindow(owner);
    TrackPopupMenu(menu, 0, at.x, at.y, 0, owner, nullptr);
    PostMessageA(owner, WM_NULL, 0, 0);
    DestroyMenu(menu);
  }

  void OpenMenu(View& view) {
    HMENU root = CreatePopupMenu();
    BuildMenu(view.menu, root);
    Track(view.hwnd, root);
  }

  // The notification-area icon's menu: "Show", then the whole command menu.
  void OpenTrayMenu(View& view) {
    HMENU root = CreatePopupMenu();
    AppendMenuA(root, MF_STRING, kShowCommand, "Show");
    if (program) {
      AppendMenuA(root, MF_SEPARATOR, 0, nullptr);
      BuildMenu(program->Menu(), root);
    }
    Track(view.hwnd, root);
  }

  void BringBack(View& view) {
    ShowWindow(view.hwnd, IsIconic(view.hwnd) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(view.hwnd);
  }

  void Tray(View& view, DWORD action) {
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    data.hWnd = view.hwnd;
    data.uID = kTrayId;
    data.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
    data.uCallbackMessage = kTrayMessage;
    data.hIcon = static_cast<HICON>(LoadImageA(Instance(), MAKEINTRESOURCEA(ROVANTA_ICON), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));
    lstrcpynA(data.szTip, std::string(layout::kMessageBoxCaption).c_str(), sizeof data.szTip);
    tray = Shell_NotifyIconA(action, &data) && action == NIM_ADD;
    if (data.hIcon) DestroyIcon(data.hIcon);
  }

  // Places and fonts of a view's windows at its DPI.
  void Place(View& view) {
    const layout::Control* controls = view.design->controls.data();
    for (std::size_t i = 0; i < view.design->controls.size(); ++i) {
      const layout::Control& control = controls[i];
      HWND child = nullptr;
      if (control.name == panel::kText) child = view.text;
      if (control.name == panel::kOk) child = view.button;
      for (std::size_t l = 0; l < std::size(kLogLists); ++l) {
        if (control.name == kLogLists[l]) child = view.lists[l];
      }
      if (!child) continue;
      const RECT r = PixelRect(control.rect, view.dpi);
      MoveWindow(child, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
      HFONT font = Font(Face(DesignedFont(view, control).family),
                        FontPixels(DesignedFont(view, control), view.dpi));
      SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    InvalidateRect(view.hwnd, nullptr, TRUE);
  }

  // Enter and Tab in a panel, as in a dialog: on its way out of the queue, a
  // key for a panel goes through IsDialogMessage, whoever pumps the queue.
  static LRESULT CALLBACK KeyHook(int code, WPARAM wparam, LPARAM lparam) {
    if (code >= 0 && wparam == PM_REMOVE && current) {
      MSG* msg = reinterpret_cast<MSG*>(lparam);
      if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) {
        for (const auto& view : current->views) {
          if (!view || !view->text || !view->hwnd) continue;
          if (msg->hwnd != view->hwnd && !IsChild(view->hwnd, msg->hwnd)) continue;
          if (IsDialogMessageA(view->hwnd, msg)) msg->message = WM_NULL;
          break;
        }
      }
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
  }

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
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
      case DM_GETDEFID:
        return view->button ? MAKELRESULT(IDOK, DC_HASDEFID) : 0;
      case WM_COMMAND: {
        const HWND from = reinterpret_cast<HWND>(lparam);
        if (from == nullptr && HIWORD(wparam) == 0) {
          if (LOWORD(wparam) == kShowCommand) {
            ui->BringBack(*view);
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
          ui->Run([&](Program& p) { p.Click(form, panel::kOk); });
        }
        return 0;
      }
      case WM_CLOSE:
        if (form == FormId::Form1) ui->Run([](Program& p) { p.SystemClose(); });
        return 0;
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
      case kTrayMessage:
        switch (LOWORD(lparam)) {
          case WM_LBUTTONUP:
            ui->BringBack(*view);
            break;
          case WM_RBUTTONUP:
          case WM_CONTEXTMENU:
            ui->OpenTrayMenu(*view);
            break;
        }
        return 0;
      default:
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
  }
};

Win32Ui::Win32Ui() : impl_(std::make_unique<Impl>()) {
  Impl::current = impl_.get();
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &Impl::Proc;
  wc.hInstance = Impl::Instance();
  wc.hIcon = LoadIconA(wc.hInstance, MAKEINTRESOURCEA(ROVANTA_ICON));
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.lpszClassName = kFormClass;
  RegisterClassExA(&wc);
  impl_->background = static_cast<HBITMAP>(
      LoadImageA(Impl::Instance(), MAKEINTRESOURCEA(ROVANTA_BACKGROUND), IMAGE_BITMAP, 0, 0, 0));
  impl_->key_hook = SetWindowsHookExA(WH_GETMESSAGE, &Impl::KeyHook, nullptr, GetCurrentThreadId());
}

Win32Ui::~Win32Ui() {
  CloseAll();
  if (impl_->key_hook) UnhookWindowsHookEx(impl_->key_hook);
  for (auto& [key, font] : impl_->fonts) DeleteObject(font);
  if (impl_->background) DeleteObject(impl_->background);
  if (Impl::current == impl_.get()) Impl::current = nullptr;
}

void Win32Ui::Attach(Program& program) { impl_->program = &program; }

void Win32Ui::LoadForm(FormId form) {
  Impl& ui = *impl_;
  const layout::Form* design = layout::FindForm(form);
  if (!design || ui.closed) return;  // Form2 holds only the menu
  std::unique_ptr<View>& slot = ui.views[static_cast<std::size_t>(form)];
  if (slot && slot->hwnd) return;
  if (!slot) slot = std::make_unique<View>();
  View& view = *slot;
  view.form = form;
  view.design = design;
  const std::string caption(design->caption);
  RECT place = PixelRect(design->rect, kBaseDpi);
  // Every other window is owned by the main one: above it, with no taskbar
  // button of its own, and gone with it.
  View* main = form == FormId::Form1 ? nullptr : ui.Live(FormId::Form1);
  view.hwnd = CreateWindowExA(WS_EX_TOOLWINDOW, kFormClass, caption.c_str(),
                              WS_POPUP | WS_CLIPCHILDREN, place.left, place.top,
                              place.right - place.left, place.bottom - place.top,
                              main ? main->hwnd : nullptr, nullptr, Impl::Instance(), &view);
  view.dpi = DpiOf(view.hwnd);
  if (view.dpi != kBaseDpi) {
    place = PixelRect(design->rect, view.dpi);
    SetWindowPos(view.hwnd, nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  for (const layout::Control& control : design->controls) {
    const std::string name(control.name);
    switch (control.kind) {
      case layout::Kind::TextBox:
        view.text = CreateWindowExA(WS_EX_CLIENTEDGE, "Edit", "",
                                    WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 0, 0,
                                    view.hwnd, reinterpret_cast<HMENU>(kBoxId), Impl::Instance(),
                                    nullptr);
        break;
      case layout::Kind::Button:
        view.button = CreateWindowExA(
            0, "Button", std::string(control.caption).c_str(),
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0, 0, view.hwnd,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), Impl::Instance(), nullptr);
        break;
      case layout::Kind::List:
        for (std::size_t l = 0; l < std::size(kLogLists); ++l) {
          if (control.name != kLogLists[l]) continue;
          view.lists[l] = CreateWindowExA(
              WS_EX_CLIENTEDGE, "ListBox", name.c_str(),
              WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 0, 0, 0, 0, view.hwnd,
              nullptr, Impl::Instance(), nullptr);
        }
        break;
      case layout::Kind::Label:
        break;
    }
  }
  ui.Place(view);
  if (view.text && ui.program) PanelTextChanged(form, ui.program->PanelText(form));
  // The log's entries so far, some perhaps kept from an earlier run.
  if (view.lists[0] && ui.program) {
    const MessageLog& log = ui.program->Log();
    for (std::size_t i = 0; i < log.Count(); ++i) {
      const std::string fields[] = {log.Name(i), log.Message(i), log.Source(i)};
      for (std::size_t l = 0; l < std::size(fields); ++l) {
        SendMessageA(view.lists[l], LB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(Utf8ToAnsi(fields[l]).c_str()));
      }
    }
  }
  if (form == FormId::Form1) ui.Tray(view, NIM_ADD);
}

void Win32Ui::ShowForm(FormId form) {
  View* view = impl_->Live(form);
  if (!view) return;
  ShowWindow(view->hwnd, view->minimised ? SW_RESTORE : SW_SHOW);
  view->minimised = false;
  UpdateWindow(view->hwnd);
  if (view->text) {
    // An opened panel takes the keyboard, with the caret in its box.
    SetForegroundWindow(view->hwnd);
    SetFocus(view->text);
    SendMessageA(view->text, EM_SETSEL, 0, -1);
  }
}

void Win32Ui::HideForm(FormId form) {
  if (View* view = impl_->Live(form)) ShowWindow(view->hwnd, SW_HIDE);
}

void Win32Ui::MinimiseForm(FormId form) {
  if (View* view = impl_->Live(form)) {
    view->minimised = true;
    ShowWindow(view->hwnd, SW_MINIMIZE);
  }
}

void Win32Ui::StayOnTop(FormId form) {
  if (View* view = impl_->Live(form)) {
    SetWindowPos(view->hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

void Win32Ui::DragForm(FormId form) {
  if (View* view = impl_->Live(form)) {
    ReleaseCapture();
    // The window manager moves the window until the button is let go.
    SendMessageA(view->hwnd, WM_SYSCOMMAND, 0xF012, 0);
  }
}

void Win32Ui::CaptionChanged(FormId form, std::string_view control, const std::string& caption) {
  View* view = impl_->Live(form);
  if (!view) return;
  // Only a label whose caption really changed is drawn again (the hover
  // title is set on every mouse move).
  const auto shown = view->shown.find(control);
  if (shown != view->shown.end() && shown->second == Utf8ToAnsi(caption)) return;
  for (const layout::Control& c : view->design->controls) {
    if (c.name != control) continue;
    const RECT r = PixelRect(c.rect, view->dpi);
    InvalidateRect(view->hwnd, &r, FALSE);
  }
}

void Win32Ui::PanelTextChanged(FormId panel, const std::string& text) {
  View* view = impl_->Live(panel);
  if (!view || !view->text) return;
  // The box's own typing comes back here as the setting's new text: setting
  // it again would put the caret back at the start.
  const std::string ansi = Utf8ToAnsi(text);
  if (ReadText(view->text) == ansi) return;
  view->setting_text = true;
  SetWindowTextA(view->text, ansi.c_str());
  view->setting_text = false;
}

void Win32Ui::PopupMenu(std::span<const MenuItem> menu) {
  View* view = impl_->Live(FormId::Form1);
  if (!view) return;
  // Opened from the loop, so that this returns at once.
  view->menu = menu;
  PostMessageA(view->hwnd, kOpenMenu, 0, 0);
}

void Win32Ui::MessageBox(const std::string& caption, const std::string& text) {
  View* main = impl_->Live(FormId::Form1);
  MessageBoxA(main ? main->hwnd : nullptr, Utf8ToAnsi(text).c_str(), Utf8ToAnsi(caption).c_str(),
              MB_OK);
}

void Win32Ui::LogEntryAdded(const std::string& source, const std::string& name,
                            const std::string& message) {
  View* view = impl_->Live(FormId::Form9);
  if (!view) return;
  const std::string fields[] = {name, message, source};
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    SendMessageA(view->lists[i], LB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(Utf8ToAnsi(fields[i]).c_str()));
  }
}

void Win32Ui::LogCleared() {
  if (View* view = impl_->Live(FormId::Form9)) {
    for (HWND list : view->lists) SendMessageA(list, LB_RESETCONTENT, 0, 0);
  }
}

void Win32Ui::CloseAll() {
  Impl& ui = *impl_;
  ui.closed = true;
  if (View* main = ui.Live(FormId::Form1); main && ui.tray) ui.Tray(*main, NIM_DELETE);
  for (auto& view : ui.views) {
    if (!view || !view->hwnd) continue;
    const HWND window = view->hwnd;
    view->hwnd = view->text = view->button = nullptr;
    view->lists.fill(nullptr);
    DestroyWindow(window);
  }
}

}  // namespace rovanta
