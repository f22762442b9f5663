// The user-interface port in plain Win32 (see win32/win32_views.h for where
// each job of the views lives).
#include "core/text.h"
#include "program/shell/controls.h"
#include "program/shell/spoken.h"
#include "win32/resource_ids.h"
#include "win32/win32_views.h"

namespace rovanta {

using namespace win32_views;

// The current pointer is set before any window exists, because static callbacks such as NoticeProc
// have no other way to the Impl. If the picture does not load, background stays null and Paint
// leaves the main form black.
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
}

// The order matters: windows go first, while the fonts they were given still exist, and current is
// cleared last because NoticeProc uses it as a notice is destroyed. It is cleared only if it still
// points at this Impl.
Win32Ui::~Win32Ui() {
  CloseAll();
  if (impl_->key_hook) UnhookWindowsHookEx(impl_->key_hook);
  for (auto& [key, font] : impl_->fonts) DeleteObject(font);
  if (impl_->background) DeleteObject(impl_->background);
  if (Impl::current == impl_.get()) Impl::current = nullptr;
}

// Keeps a plain pointer and owns nothing, so the program must outlive its use here. Forms loaded
// before this call get no panel text or log rows from it.
void Win32Ui::Attach(Program& program) { impl_->program = &program; }

void Win32Ui::OfferLoginStart(LoginStartCalls calls) { impl_->login_start = std::move(calls); }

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
    switch (control.kind) {
      case layout::Kind::TextBox:
        // The box's prompt, as the label before it that a reader names it by;
        // never shown (the panel is as designed).
        CreateWindowExA(0, "Static", Utf8ToAnsi(std::string(spoken::PanelPrompt(form))).c_str(),
                        WS_CHILD | SS_NOPREFIX, 0, 0, 0, 0, view.hwnd, nullptr, Impl::Instance(),
                        nullptr);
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
        ui.CreateLogLists(view, control);
        break;
      case layout::Kind::Label:
        break;
    }
  }
  ui.Place(view);
  if (view.text && ui.program) PanelTextChanged(form, ui.program->PanelText(form));
  ui.FillLogLists(view);
  if (form == FormId::Form1) ui.Tray(view, NIM_ADD);
}

void Win32Ui::ShowForm(FormId form) {
  View* view = impl_->Live(form);
  if (!view) return;
  view->open = true;
  impl_->HookKeys();
  if (form == FormId::Form9) impl_->KeepOffMainControls(view->hwnd);
  ShowWindow(view->hwnd, view->minimised ? SW_RESTORE : SW_SHOW);
  view->minimised = false;
  UpdateWindow(view->hwnd);
  if (view->text) {
    // An opened panel takes the keyboard, with the caret in its box.
    SetForegroundWindow(view->hwnd);
    SetFocus(view->text);
    SendMessageA(view->text, EM_SETSEL, 0, -1);
  } else if (form == FormId::Form9 && view->lists[1]) {
    // So does the log window, opened only at the user's asking: on its messages.
    SetForegroundWindow(view->hwnd);
    SetFocus(view->lists[1]);
  }
}

// The window and its contents are kept, so ShowForm can bring it back without loading it again.
void Win32Ui::HideForm(FormId form) {
  if (View* view = impl_->Live(form)) {
    view->open = false;
    ShowWindow(view->hwnd, SW_HIDE);
    impl_->HookKeys();
  }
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
    // The pressed window may hold the mouse capture, which has to be given up before the system's
    // own move loop can follow the mouse.
    ReleaseCapture();
    // The window manager moves the window until the button is let go.
    SendMessageA(view->hwnd, WM_SYSCOMMAND, 0xF012, 0);
  }
}

// The caption passed in is only compared, not stored: the repaint fetches the text again through
// CaptionOf, so the program must already hold the new caption.
void Win32Ui::CaptionChanged(FormId form, std::string_view control, const std::string& caption) {
  View* view = impl_->Live(form);
  if (!view) return;
  // Only a label whose caption really changed is drawn again (the hover
  // title is set on every mouse move).
  const auto shown = view->shown.find(control);
  // Both sides are ANSI, as Paint stored them. A label not yet painted has no entry and is
  // invalidated.
  if (shown != view->shown.end() && shown->second == Utf8ToAnsi(caption)) return;
  for (const layout::Control& c : view->design->controls) {
    if (c.name != control) continue;
    const RECT r = PixelRect(c.rect, view->dpi);
    InvalidateRect(view->hwnd, &r, FALSE);
  }
}

void Win32Ui::StatusChanged(const std::string&) {
  View* view = impl_->Live(FormId::Form1);
  if (!view) return;
  // The title label and the icon's tooltip read the status from the program.
  for (const layout::Control& c : view->design->controls) {
    if (c.name != controls::main_window::kTitle) continue;
    const RECT r = PixelRect(c.rect, view->dpi);
    InvalidateRect(view->hwnd, &r, FALSE);
  }
  // NIM_MODIFY is sent only for an icon that was added. Tray builds the tooltip afresh from the
  // program's status and leaves the tray flag as it is.
  if (impl_->tray) impl_->Tray(*view, NIM_MODIFY);
}

void Win32Ui::PanelTextChanged(FormId panel, const std::string& text) {
  View* view = impl_->Live(panel);
  if (!view || !view->text) return;
  // The box's own typing comes back here as the setting's new text: setting
  // it again would put the caret back at the start.
  const std::string ansi = Utf8ToAnsi(text);
  // If the user types "ab", the box already reads "ab" when the setting comes back, so nothing is
  // set and the caret stays.
  if (ReadText(view->text) == ansi) return;
  // The edit control sends its change notification while SetWindowTextA runs, so the flag is up
  // for just that call and marks the change as the program's, not the user's.
  view->setting_text = true;
  SetWindowTextA(view->text, ansi.c_str());
  view->setting_text = false;
}

// The view keeps a span, not a copy, so the rows must stay alive until the posted message is
// handled and OpenMenu has read them.
void Win32Ui::PopupMenu(std::span<const MenuItem> menu) {
  View* view = impl_->Live(FormId::Form1);
  if (!view) return;
  // Opened from the loop, so that this returns at once.
  view->menu = menu;
  PostMessageA(view->hwnd, kOpenMenu, 0, 0);
}

// Returns only when the user closes the box: the modal dialog runs its own message loop, so other
// windows' messages are still handled meanwhile.
void Win32Ui::MessageBox(const std::string& caption, const std::string& text) {
  impl_->ShowMessageBox(caption, text);
}

// Returns at once; the modeless box stays until it is dismissed or CloseNotices destroys it.
void Win32Ui::Notice(const std::string& caption, const std::string& text) {
  impl_->ShowNotice(caption, text);
}

void Win32Ui::LogEntryAdded(const std::string& source, const std::string& name,
                            const std::string& message) {
  // With no log window the entry is not lost: LoadForm fills the lists from the program's log when
  // the window is made.
  if (View* view = impl_->Live(FormId::Form9)) impl_->AddLogRow(*view, source, name, message);
}

void Win32Ui::LogCleared() {
  if (View* view = impl_->Live(FormId::Form9)) {
    impl_->ClearLogLists(*view);
  }
}

void Win32Ui::LogTrimmed(std::size_t oldest) {
  if (View* view = impl_->Live(FormId::Form9)) impl_->DropOldestLogRows(*view, oldest);
}

void Win32Ui::CloseAll() {
  Impl& ui = *impl_;
  ui.closed = true;
  if (View* main = ui.Live(FormId::Form1); main && ui.tray) ui.Tray(*main, NIM_DELETE);
  ui.CloseNotices();
  if (ui.away_panel) DestroyWindow(ui.away_panel);
  ui.away_panel = nullptr;
  if (ui.away_font) DeleteObject(ui.away_font);
  ui.away_font = nullptr;
  for (auto& view : ui.views) {
    if (!view || !view->hwnd) continue;
    const HWND window = view->hwnd;
    view->hwnd = view->text = view->button = nullptr;
    view->lists.fill(nullptr);
    DestroyWindow(window);
  }
  ui.HookKeys();
}

}  // namespace rovanta
