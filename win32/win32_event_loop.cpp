#include "win32/windows_api.h"
//
#include "win32/win32_event_loop.h"

#include <algorithm>

namespace rovanta {
namespace {

constexpr UINT kWakeMessage = WM_APP + 1;
constexpr UINT_PTR kWakeTimer = 1;
constexpr int kMaxStep = 10000;
constexpr const char* kWindowClass = "RovantaEventLoop";
// How often a wake-up held back while a menu is open looks again.
constexpr UINT kMenuRecheck = 50;

// Menus of this thread open now (TrackPopupMenu's own loop runs), as the
// views tell (MenuLoop): the system's own word for it (GetGUIThreadInfo's
// menu mode) was seen to stay set under Wine after a menu had closed.
thread_local int menus_open = 0;

bool InMenu() { return menus_open > 0; }

}  // namespace

MenuLoop::MenuLoop() { ++menus_open; }
MenuLoop::~MenuLoop() { --menus_open; }

struct Win32LoopBackend::Proc {
  // Reached through DispatchMessage from modal loops (a menu, a message box,
  // a window being dragged) as well as from our own sleeps.
  static LRESULT CALLBACK Handle(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == kWakeMessage || (msg == WM_TIMER && wparam == kWakeTimer)) {
      auto* self = reinterpret_cast<Win32LoopBackend*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
      if (self) {
        if (msg == kWakeMessage) self->wake_posted_ = false;
        // A fired timer stands until it is set again, which replaces it:
        // the loop sets the next wake-up as it runs what is due, so the
        // timer is killed only where nothing set it: here, where the loop
        // ran what was due (a toolkit's own loop runs), or else by the next
        // sleep of ours.
        if (msg == WM_TIMER) self->wake_timer_spent_ = true;
        // Nothing runs inside a menu's own loop: a handler there (an idle
        // block with its pauses, a send to a client that hangs) would take
        // the menu's keys and clicks from the queue and hold it open. What
        // falls due waits till the menu closes; a timer looks again.
        if (self->loop_ && InMenu()) {
          self->wake_timer_ =
              SetTimer(hwnd, kWakeTimer, kMenuRecheck, nullptr) != 0 || self->wake_timer_;
          self->wake_timer_spent_ = false;
          return 0;
        }
        if (self->loop_) self->loop_->Wake();
        if (self->wake_timer_spent_ && !self->interrupted_) self->StopWakeTimer();
        return 0;
      }
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
  }
};

Win32LoopBackend::Win32LoopBackend() {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &Proc::Handle;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kWindowClass;
  RegisterClassExA(&wc);  // fails harmlessly when a second loop registers it again
  HWND hwnd = CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              wc.hInstance, nullptr);
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  window_ = hwnd;
  SYSTEMTIME local;
  GetLocalTime(&local);
  start_tod_ = ((local.wHour * 60LL + local.wMinute) * 60 + local.wSecond) * 1000 +
               local.wMilliseconds;
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  start_count_ = count.QuadPart;
  frequency_ = frequency.QuadPart;
}

Win32LoopBackend::~Win32LoopBackend() {
  if (window_) DestroyWindow(static_cast<HWND>(window_));
}

Millis Win32LoopBackend::Now() {
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  const long long ticks = count.QuadPart - start_count_;
  // Whole seconds and the rest apart, so the product cannot overflow.
  return start_tod_ + ticks / frequency_ * 1000 + (ticks % frequency_) * 1000 / frequency_;
}

void Win32LoopBackend::StopWakeTimer() {
  // Each call is a round trip to the system: none for a timer not standing.
  wake_timer_spent_ = false;
  if (!wake_timer_) return;
  KillTimer(static_cast<HWND>(window_), kWakeTimer);
  wake_timer_ = false;
}

void Win32LoopBackend::ArmWake(Millis when) {
  HWND hwnd = static_cast<HWND>(window_);
  const Millis wait = when == kNever ? 0 : when - Now();
  if (when == kNever || wait <= 0) {
    StopWakeTimer();
    if (when != kNever && !wake_posted_) wake_posted_ = PostMessageA(hwnd, kWakeMessage, 0, 0) != 0;
    return;
  }
  // Set again under the same id, a standing timer is replaced: no kill first.
  // Where that fails, one may still stand, and is killed when next asked.
  const bool set =
      SetTimer(hwnd, kWakeTimer,
               static_cast<UINT>(std::clamp<Millis>(wait, USER_TIMER_MINIMUM, 0x7FFFFFFF)),
               nullptr) != 0;
  wake_timer_ = set || wake_timer_;
  if (set) wake_timer_spent_ = false;
}

bool Win32LoopBackend::HandleOne() {
  MSG msg;
  if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    if (loop_) loop_->EndProgram();
    return true;
  }
  if (msg.hwnd == static_cast<HWND>(window_)) {
    DispatchMessageA(&msg);  // a wake-up: the loop decides where it runs
    return true;
  }
  TranslateMessage(&msg);
  loop_->Deliver([&msg] { DispatchMessageA(&msg); });
  return true;
}

void Win32LoopBackend::Pump() {
  if (loop_->Depth() >= kMaxDepth) return;
  // Bounded, so that windows that keep posting cannot hold the step for ever.
  for (int n = 0; n < kMaxStep && !loop_->Ended() && HandleOne(); ++n) {
  }
}

void Win32LoopBackend::Sleep(Millis until) {
  interrupted_ = false;
  for (;;) {
    if (loop_->Depth() < kMaxDepth) {
      for (int n = 0; n < kMaxStep && !interrupted_ && !loop_->Ended() && HandleOne(); ++n) {
      }
    }
    if (interrupted_ || loop_->Ended()) break;
    const Millis now = Now();
    if (now >= until) break;
    if (wake_timer_spent_) StopWakeTimer();  // nothing set it again: it must not fire again
    const DWORD wait = until == kNever
                           ? INFINITE
                           : static_cast<DWORD>(std::min<Millis>(until - now, 0x7FFFFFFE));
    if (loop_->Depth() >= kMaxDepth) {
      // Nothing is taken at the bound; the queue stays full, so do not wait on it.
      ::Sleep(std::min<DWORD>(wait, 10));
    } else {
      MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
  }
  interrupted_ = false;
}

Win32EventLoop::Win32EventLoop() : EventLoop(static_cast<Win32LoopBackend&>(*this)) {
  loop_ = this;
}

Win32EventLoop::~Win32EventLoop() { loop_ = nullptr; }

}  // namespace rovanta
