#include "win32/console_out.h"

#include "win32/windows_api.h"

namespace rovanta::win32 {

bool WriteToStartingConsole(std::string_view text) {
  // A GUI program started from a console gets no handles of it: its standard
  // output is unset, or a stale value that names nothing.
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  bool opened = false;
  if (out == nullptr || out == INVALID_HANDLE_VALUE || GetFileType(out) == FILE_TYPE_UNKNOWN) {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    out = CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    opened = true;
  }
  bool ok = true;
  while (!text.empty() && ok) {
    DWORD written = 0;
    ok = WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written > 0;
    text.remove_prefix(written);
  }
  if (opened) CloseHandle(out);
  return ok;
}

}  // namespace rovanta::win32
