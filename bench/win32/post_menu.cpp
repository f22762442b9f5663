// rovanta-menu.exe ITEM...: chooses items of a running rovanta.exe's command
// menu, as the menu would (WM_COMMAND at the main window), once its main
// window is there. For the measurements of bench/wine_idle.sh.
#include "win32/windows_api.h"
//
#include <cstdio>
#include <string_view>

#include "program/shell/menu_table.h"
#include "win32/win32_ui.h"

int main(int argc, char** argv) {
  HWND main_window = nullptr;
  for (int waited = 0; waited < 20000 && !main_window; waited += 100) {
    main_window = FindWindowA(rovanta::Win32Ui::kFormClass, "Rovanta 2.0");
    if (!main_window) Sleep(100);
  }
  if (!main_window) {
    std::fprintf(stderr, "rovanta-menu: no rovanta.exe main window\n");
    return 1;
  }
  const auto rows = rovanta::MenuTable();
  for (int a = 1; a < argc; ++a) {
    bool found = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].name != std::string_view(argv[a])) continue;
      PostMessageA(main_window, WM_COMMAND,
                   MAKEWPARAM(rovanta::Win32Ui::kFirstMenuId + static_cast<int>(i), 0), 0);
      found = true;
    }
    if (!found) {
      std::fprintf(stderr, "rovanta-menu: no menu item %s\n", argv[a]);
      return 2;
    }
    Sleep(4000);  // the item's lines and pauses
  }
  return 0;
}
