// <windows.h> for the Win32 adapters' .cpp files only, never for a header that
// the logic sees. It defines macros named like the ports' methods
// (FindWindow, SendMessage, MessageBox...); they are undone here, and the
// adapters call the A-suffixed functions by name.
#pragma once

#ifndef _WIN32
#error "windows_api.h is for the Windows build only"
#endif

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef FindWindow
#undef FindWindowEx
#undef SendMessage
#undef PostMessage
#undef GetWindowText
#undef GetWindowTextLength
#undef MessageBox
#undef CreateWindow
#undef GetClassName

#include <cstdint>

#include "ports/window_system.h"

namespace rovanta::win32 {

// User handles carry 32 significant bits on 64-bit Windows too, and are
// sign-extended when widened.
inline Hwnd ToHwnd(HWND h) {
  return static_cast<Hwnd>(reinterpret_cast<std::uintptr_t>(h));
}
inline HWND ToHWND(Hwnd h) {
  return reinterpret_cast<HWND>(
      static_cast<std::intptr_t>(static_cast<std::int32_t>(h)));
}

}  // namespace rovanta::win32
