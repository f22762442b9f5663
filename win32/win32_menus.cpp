// The command menu (TrackPopupMenu) and the notification-area icon with its
// menu. A choice comes back to Form1 as WM_COMMAND.
#include "core/text.h"
#include "program/shell/spoken.h"
#include "win32/resource_ids.h"
#include "win32/win32_event_loop.h"
#include "win32/win32_views.h"

namespace rovanta {

using namespace win32_views;

// Appends the menu tree's rows under `into`: the top row's children go into
// `into` itself.
void Win32Ui::Impl::BuildMenu(std::span<const MenuItem> rows, HMENU into) {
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
    // A letter of its own to type in the open menu.
    const std::string caption = Utf8ToAnsi(spoken::MenuCaption(rows, i));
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
void Win32Ui::Impl::Track(HWND owner, HMENU menu, bool by_key) {
  POINT at;
  GetCursorPos(&at);
  // Opened by a key, it opens below the window, on its first row.
  RECT place;
  if (by_key && GetWindowRect(owner, &place)) at = {place.left, place.bottom};
  SetForegroundWindow(owner);
  if (by_key) PostMessageA(owner, WM_KEYDOWN, VK_DOWN, 0);
  {
    const MenuLoop open;
    TrackPopupMenu(menu, 0, at.x, at.y, 0, owner, nullptr);
  }
  PostMessageA(owner, WM_NULL, 0, 0);
  DestroyMenu(menu);
}

void Win32Ui::Impl::OpenMenu(View& view) {
  HMENU root = CreatePopupMenu();
  BuildMenu(view.menu, root);
  Track(view.hwnd, root, std::exchange(view.menu_by_key, false));
}

// The notification-area icon's menu: "Show", "Start at login" (ticked while
// on) where it is offered, then the whole command menu, then the away
// setting's panel,
// with the platform's idiom (the menu's owner brought to the foreground before
// it, a posted WM_NULL after it) and the icon's tooltip off while it is open,
// so that it covers no row. The owner is a 1x1 uncaptioned tool popup of our
// own under the pointer, shown without activation and then brought to the
// foreground: Wine's X11 driver hands such a window to no window manager and
// moves the keyboard to it itself. For a window the window manager handles it
// only asks, and is refused while another program's window is active (the
// menu then took no keys). The choice comes back to Form1.
void Win32Ui::Impl::OpenTrayMenu(View& view) {
  HMENU root = CreatePopupMenu();
  // "w": the command menu below takes "s" ("idle settings").
  AppendMenuA(root, MF_STRING, kShowCommand, "Sho&w");
  if (login_start.on && login_start.set)
    AppendMenuA(root, MF_STRING | (login_start.on() ? MF_CHECKED : MF_UNCHECKED), kLoginStartCommand,
                "Start at &login");
  if (program) {
    AppendMenuA(root, MF_SEPARATOR, 0, nullptr);
    BuildMenu(program->Menu(), root);
  }
  AppendMenuA(root, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(root, MF_STRING, kAwayCommand, "Away &by itself...\tCtrl+Shift+A");
  POINT at;
  GetCursorPos(&at);
  Tip(view, false);
  HWND keys = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "Static", "", WS_POPUP, at.x, at.y,
                              1, 1, view.hwnd, nullptr, Instance(), nullptr);
  HWND owner = keys ? keys : view.hwnd;
  if (keys) ShowWindow(keys, SW_SHOWNA);
  SetForegroundWindow(owner);
  SetFocus(owner);
  // Above the pointer: the notification area is at the screen's bottom.
  UINT chosen = 0;
  {
    const MenuLoop open;
    chosen = TrackPopupMenu(root, TPM_RIGHTBUTTON | TPM_BOTTOMALIGN | TPM_RETURNCMD | TPM_NONOTIFY,
                            at.x, at.y, 0, owner, nullptr);
  }
  PostMessageW(view.hwnd, WM_NULL, 0, 0);
  DestroyMenu(root);
  if (keys) DestroyWindow(keys);
  Tip(view, true);
  if (chosen) PostMessageA(view.hwnd, WM_COMMAND, chosen, 0);
}

void Win32Ui::Impl::TurnLoginStart() {
  if (!login_start.on || !login_start.set) return;
  std::string trouble;
  if (!login_start.set(!login_start.on(), trouble))
    ShowNotice(std::string(layout::kMessageBoxCaption), trouble);
}

void Win32Ui::Impl::BringBack(View& view) {
  view.brought_back_at = GetTickCount64();
  ShowWindow(view.hwnd, IsIconic(view.hwnd) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(view.hwnd);
}

// The icon's tooltip, on or off (while its menu is open, it would cover it).
void Win32Ui::Impl::Tip(View& view, bool on) {
  if (!tray) return;
  NOTIFYICONDATAA data{};
  data.cbSize = sizeof data;
  data.hWnd = view.hwnd;
  data.uID = kTrayId;
  data.uFlags = NIF_TIP;
  if (on) lstrcpynA(data.szTip, TipText().c_str(), sizeof data.szTip);
  Shell_NotifyIconA(NIM_MODIFY, &data);
}

// The program's name, and the status while there is one.
std::string Win32Ui::Impl::TipText() const {
  std::string tip(layout::kMessageBoxCaption);
  if (program && !program->Status().empty()) tip += ": " + Utf8ToAnsi(program->Status());
  return tip;
}

void Win32Ui::Impl::Tray(View& view, DWORD action) {
  NOTIFYICONDATAA data{};
  data.cbSize = sizeof data;
  data.hWnd = view.hwnd;
  data.uID = kTrayId;
  data.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
  data.uCallbackMessage = kTrayMessage;
  data.hIcon = static_cast<HICON>(LoadImageA(Instance(), MAKEINTRESOURCEA(ROVANTA_ICON), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), 0));
  lstrcpynA(data.szTip, TipText().c_str(), sizeof data.szTip);
  const bool done = Shell_NotifyIconA(action, &data);
  if (action != NIM_MODIFY) tray = done && action == NIM_ADD;
  if (done && action == NIM_ADD) {
    // The keyboard's own words from the icon: Enter (NIN_KEYSELECT) and the
    // menu key (WM_CONTEXTMENU), once the notification area has the focus.
    // The shell that takes it also follows a right click's WM_RBUTTONUP with
    // a WM_CONTEXTMENU: then only the latter opens the menu.
    data.uVersion = NOTIFYICON_VERSION;
    tray_context_menu = Shell_NotifyIconA(NIM_SETVERSION, &data) != FALSE;
  }
  if (data.hIcon) DestroyIcon(data.hIcon);
}

}  // namespace rovanta
