#include "platform/win32/windows_api.h"
//
#include "platform/win32/win32_event_loop.h"

#include <algorithm>

namespace rovanta {
namespace {

constexpr UINT kPostedMessage = WM_APP + 1;
constexpr UINT_PTR kScheduleTimer = 0x7FFF;  // timer ids of AddTimer are 1 + index
constexpr int kMaxStep = 10000;
constexpr const char* kWindowClass = "RovantaEventLoop";

LRESULT CALLBACK LoopProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

HWND MakeWindow() {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = LoopProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kWindowClass;
  RegisterClassExA(&wc);  // fails harmlessly when a second loop registers it again
  return CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         wc.hInstance, nullptr);
}

}  // namespace

struct Win32EventLoop::Impl {
  static void Handle(Win32EventLoop& loop, UINT msg, WPARAM wparam) {
    if (msg == kPostedMessage) {
      if (!loop.posted_.empty()) {
        Handler event = std::move(loop.posted_.front());
        loop.posted_.pop_front();
        loop.Dispatch(event);
      }
    } else if (wparam == kScheduleTimer) {
      loop.RunScheduled();
    } else {
      loop.FireTimer(static_cast<TimerId>(wparam) - 1);
    }
  }
};

namespace {
LRESULT CALLBACK LoopProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  // Reached through DispatchMessage from modal loops (a menu, a message box,
  // a window being dragged), so that timers and posted events go on there;
  // the handlers catch ProgramEnded before it could reach user32.
  if (msg == kPostedMessage || msg == WM_TIMER) {
    if (auto* loop = reinterpret_cast<Win32EventLoop*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA))) {
      Win32EventLoop::Impl::Handle(*loop, msg, wparam);
      return 0;
    }
  }
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}
}  // namespace

Win32EventLoop::Win32EventLoop() {
  window_ = MakeWindow();
  SetWindowLongPtrA(static_cast<HWND>(window_), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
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

Win32EventLoop::~Win32EventLoop() {
  if (window_) DestroyWindow(static_cast<HWND>(window_));
}

Millis Win32EventLoop::Now() {
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  const long long ticks = count.QuadPart - start_count_;
  // Whole seconds and the rest apart, so the product cannot overflow.
  return start_tod_ + ticks / frequency_ * 1000 + (ticks % frequency_) * 1000 / frequency_;
}

EventLoop::TimerId Win32EventLoop::AddTimer(Millis interval, Handler on_tick) {
  Timer timer;
  timer.interval = std::max<Millis>(interval, USER_TIMER_MINIMUM);
  timer.on_tick = std::move(on_tick);
  timers_.push_back(std::move(timer));
  return static_cast<TimerId>(timers_.size() - 1);
}

void Win32EventLoop::EnableTimer(TimerId id, bool enabled) {
  Timer& timer = timers_.at(static_cast<std::size_t>(id));
  if (enabled == timer.enabled) return;  // an enabled timer keeps its schedule
  timer.enabled = enabled;
  const UINT_PTR native = static_cast<UINT_PTR>(id) + 1;
  if (enabled) {
    SetTimer(static_cast<HWND>(window_), native, static_cast<UINT>(timer.interval), nullptr);
  } else {
    KillTimer(static_cast<HWND>(window_), native);
  }
}

bool Win32EventLoop::TimerEnabled(TimerId id) const {
  return timers_.at(static_cast<std::size_t>(id)).enabled;
}

void Win32EventLoop::Post(Handler event) {
  posted_.push_back(std::move(event));
  PostMessageA(static_cast<HWND>(window_), kPostedMessage, 0, 0);
}

void Win32EventLoop::ScheduleAt(Millis when, Handler event) {
  scheduled_.emplace(std::make_pair(when, seq_++), std::move(event));
  ArmSchedule();
}

void Win32EventLoop::ArmSchedule() {
  if (scheduled_.empty()) {
    KillTimer(static_cast<HWND>(window_), kScheduleTimer);
    return;
  }
  const Millis wait = std::max<Millis>(scheduled_.begin()->first.first - Now(), 0);
  SetTimer(static_cast<HWND>(window_), kScheduleTimer,
           static_cast<UINT>(std::clamp<Millis>(wait, USER_TIMER_MINIMUM, 0x7FFFFFFF)), nullptr);
}

void Win32EventLoop::Dispatch(const Handler& handler) {
  ScopedDepth depth(depth_);
  RunHandler(handler);
}

void Win32EventLoop::FireTimer(TimerId id) {
  if (id < 0 || static_cast<std::size_t>(id) >= timers_.size()) return;
  Timer& timer = timers_[static_cast<std::size_t>(id)];
  // A tick that comes while the handler still runs is dropped: SetTimer
  // keeps its own schedule meanwhile.
  if (!timer.enabled || timer.running) return;
  timer.running = true;
  struct Done {
    Timer& timer;
    ~Done() { timer.running = false; }
  } done{timer};
  const Handler handler = timer.on_tick;  // it may disable its own timer
  Dispatch(handler);
}

void Win32EventLoop::RunScheduled() {
  while (!ended_ && !scheduled_.empty() && scheduled_.begin()->first.first <= Now()) {
    Handler event = std::move(scheduled_.begin()->second);
    scheduled_.erase(scheduled_.begin());
    Dispatch(event);
  }
  ArmSchedule();
}

bool Win32EventLoop::HandleOne() {
  MSG msg;
  if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    EndProgram();
    return true;
  }
  if (msg.hwnd == static_cast<HWND>(window_) &&
      (msg.message == kPostedMessage || msg.message == WM_TIMER)) {
    Impl::Handle(*this, msg.message, msg.wParam);
    return true;
  }
  TranslateMessage(&msg);
  ScopedDepth depth(depth_);
  DispatchMessageA(&msg);
  return true;
}

void Win32EventLoop::RunPending() {
  if (ended_) throw ProgramEnded{};
  if (depth_ < kMaxDepth) {
    // Bounded, so that handlers that keep posting cannot hold the step for ever.
    for (int n = 0; n < kMaxStep && !ended_ && HandleOne(); ++n) {
    }
  }
  if (ended_) throw ProgramEnded{};
}

void Win32EventLoop::Sleep(Millis at_most) {
  if (at_most <= 0) return;
  MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(std::min<Millis>(at_most, 0x7FFFFFFF)),
                              QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

bool Win32EventLoop::WaitUntil(Millis deadline, const std::function<bool()>& done) {
  for (;;) {
    if (ended_) throw ProgramEnded{};
    Millis now = Now();
    if (now >= deadline) return done && done();
    RunPending();
    if (done && done()) return true;
    now = Now();
    if (now >= deadline) continue;
    Millis wait = deadline - now;
    if (done) wait = std::min(wait, kPollSlice);
    if (depth_ >= kMaxDepth) {
      // Nothing runs at the bound; the queue stays full, so do not wait on it.
      ::Sleep(static_cast<DWORD>(std::min<Millis>(wait, kPollSlice)));
    } else {
      Sleep(wait);
    }
  }
}

void Win32EventLoop::EndProgram() {
  ended_ = true;
  for (std::size_t i = 0; i < timers_.size(); ++i) {
    KillTimer(static_cast<HWND>(window_), i + 1);
  }
  KillTimer(static_cast<HWND>(window_), kScheduleTimer);
}

void Win32EventLoop::Run(const std::function<bool()>& stop) {
  while (!ended_) {
    if (stop && stop()) return;
    try {
      if (!HandleOne()) Sleep(stop ? kPollSlice : 0x7FFFFFFF);
    } catch (const ProgramEnded&) {
    }
  }
}

}  // namespace rovanta
