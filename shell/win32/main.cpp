// rovanta.exe: the program on the real Windows desktop, driving the chat
// client in its own process through user32. One static executable.
#include "platform/win32/windows_api.h"
//
#include <memory>

#include "client/chat_scan_control.h"
#include "platform/file_storage.h"
#include "platform/win32/user32_window_system.h"
#include "platform/win32/win32_event_loop.h"
#include "shell/program.h"
#include "shell/win32/win32_ui.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  using namespace rovanta;
  Win32EventLoop loop;
  User32WindowSystem windows;
  Win32Ui ui;
  PaneChatScan scan(windows, loop);
  // The log and settings are kept in %APPDATA%\\Rovanta (in memory only when
  // there is no such folder).
  std::unique_ptr<FileStorage> storage;
  if (auto folders = UserStorageFolders()) storage = std::make_unique<FileStorage>(*folders);
  Program program(ProgramPorts{windows, loop, ui, scan}, storage.get());
  ui.Attach(program);
  loop.Post([&] { program.Load(); });  // Form1's Load is the first event
  loop.Run();
  return 0;
}
