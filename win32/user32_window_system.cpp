#include "win32/windows_api.h"
//
#include "win32/user32_window_system.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/event_loop.h"

namespace rovanta {

using win32::ToHWND;
using win32::ToHwnd;

namespace {

// Whether the ANSI code page has a byte a character: an ANSI length and a
// Unicode one are then the same.
bool ByteACharacter() {
  static const bool byte_a_character = [] {
    CPINFO info{};
    return GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 1;
  }();
  return byte_a_character;
}

}  // namespace

// One hook set at a time: a WinEvent callback carries no context pointer.
// The hooks are on the client's process alone, and only while someone
// listens, so that what other programs do costs nothing.
struct User32WindowSystem::Hooks {
  User32WindowSystem* owner = nullptr;
  std::vector<HWINEVENTHOOK> handles;
  DWORD hooked = 0;  // the process hooked, 0 for none
  DWORD wanted = 0;  // the process whose windows the listeners want to hear of
  Hwnd frame = 0;    // the window `wanted` was found from, 0 for none
  bool refused = false;
  static Hooks* active;

  static void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object,
                               LONG child, DWORD, DWORD) {
    // The window itself; a text box reports a new value on its client area.
    if (!active || !active->owner || !hwnd || child != CHILDID_SELF ||
        (object != OBJID_WINDOW && object != OBJID_CLIENT)) {
      return;
    }
    WindowChange change;
    switch (event) {
      case EVENT_OBJECT_CREATE: change = WindowChange::Created; break;
      case EVENT_OBJECT_DESTROY: change = WindowChange::Destroyed; break;
      case EVENT_OBJECT_SHOW: change = WindowChange::Shown; break;
      case EVENT_OBJECT_HIDE: change = WindowChange::Hidden; break;
      case EVENT_OBJECT_REORDER: change = WindowChange::Reordered; break;
      case EVENT_OBJECT_NAMECHANGE:
      case EVENT_OBJECT_VALUECHANGE: change = WindowChange::TextChanged; break;
      default: return;
    }
    if (object != OBJID_WINDOW && change != WindowChange::TextChanged) return;
    // A listener that ends the program must not unwind through user32.
    try {
      active->owner->NotifyChange(ToHwnd(hwnd), change);
    } catch (const ProgramEnded&) {
    }
  }

  void Unhook() {
    for (HWINEVENTHOOK h : handles) UnhookWinEvent(h);
    handles.clear();
    hooked = 0;
    if (active == this) active = nullptr;
  }

  // Hooks `process`, or nothing where it is 0, hooks are refused or another
  // window system holds them.
  void Hook(DWORD process) {
    if (process == hooked && !handles.empty()) return;
    Unhook();
    if (process == 0 || refused || (active && active != this)) return;
    const DWORD ranges[][2] = {{EVENT_OBJECT_CREATE, EVENT_OBJECT_REORDER},
                               {EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE},
                               {EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_VALUECHANGE}};
    for (const auto& range : ranges) {
      HWINEVENTHOOK h = SetWinEventHook(range[0], range[1], nullptr, &OnEvent, process, 0,
                                        WINEVENT_OUTOFCONTEXT);
      if (!h) {
        Unhook();
        return;
      }
      handles.push_back(h);
    }
    hooked = process;
    active = this;
  }
};

User32WindowSystem::Hooks* User32WindowSystem::Hooks::active = nullptr;

User32WindowSystem::User32WindowSystem() : hooks_(std::make_unique<Hooks>()) {
  hooks_->owner = this;
}

User32WindowSystem::~User32WindowSystem() {
  StopReader();
  hooks_->Unhook();
}

ChangeNotices User32WindowSystem::Notices() const {
  // Hooked out of context, the notices come as this thread takes its
  // messages: after the change, so a slow poll backs them up.
  return hooks_->handles.empty() ? ChangeNotices::None : ChangeNotices::Late;
}

void User32WindowSystem::WatchOwnerOf(Hwnd window) {
  // Every back-up poll names the client's frame again. A handle names one
  // window while it lives (a slot used again gets a new high word), and a
  // window keeps its process, so the same handle needs no second look-up.
  if (window == 0 || window != hooks_->frame) {
    DWORD process = 0;
    if (window != 0) GetWindowThreadProcessId(ToHWND(window), &process);
    // A window of our own is no client's.
    if (process == GetCurrentProcessId()) process = 0;
    hooks_->wanted = process;
    hooks_->frame = process != 0 ? window : 0;
  }
  if (HasChangeListeners()) hooks_->Hook(hooks_->wanted);
}

void User32WindowSystem::ListeningChanged(bool listening) {
  if (listening) {
    hooks_->Hook(hooks_->wanted);
  } else {
    hooks_->Unhook();
  }
}

void User32WindowSystem::RefuseHooks(bool refuse) {
  hooks_->refused = refuse;
  if (refuse) hooks_->Unhook();
}

bool User32WindowSystem::Hooked() const { return !hooks_->handles.empty(); }

Hwnd User32WindowSystem::FindWindow(const char* cls, const char* caption) {
  return ToHwnd(FindWindowA(cls, caption));
}

Hwnd User32WindowSystem::FindWindowEx(Hwnd parent, Hwnd after, const char* cls,
                                      const char* caption) {
  return ToHwnd(FindWindowExA(parent ? ToHWND(parent) : nullptr,
                              after ? ToHWND(after) : nullptr, cls, caption));
}

Hwnd User32WindowSystem::GetParent(Hwnd window) {
  if (window == 0) return 0;
  // GA_PARENT, not GetParent: a top-level window's owner is no parent, and the
  // parent of a top-level window is the desktop.
  const HWND parent = GetAncestor(ToHWND(window), GA_PARENT);
  return parent == nullptr || parent == GetDesktopWindow() ? 0 : ToHwnd(parent);
}

LResult User32WindowSystem::SendMessage(Hwnd window, std::uint32_t msg, WParam wparam,
                                        LParam lparam) {
  return TrySendMessage(window, msg, wparam, lparam, kSendTimeoutMs).value_or(0);
}

std::optional<LResult> User32WindowSystem::TrySendMessage(Hwnd window, std::uint32_t msg,
                                                          WParam wparam, LParam lparam,
                                                          Millis bound) {
  // 0 would reach no window, and 0xFFFF (HWND_BROADCAST) every one.
  if (window == 0 || !IsWindow(ToHWND(window))) return std::nullopt;
  // Not SMTO_BLOCK: while it waits, this thread must go on taking the
  // messages sent to it, or a client that sends to us while it handles ours
  // (a broadcast, say) waits for us as we wait for it.
  DWORD_PTR result = 0;
  constexpr UINT flags = SMTO_NORMAL | SMTO_ABORTIFHUNG;
  const UINT timeout = static_cast<UINT>(std::max<Millis>(bound, 1));
  // A length asked for in ANSI makes Wine send another process's window its
  // whole text as well, with no bound, so that a client that hangs in
  // between holds this thread for the rest of its hang: the Unicode length
  // keeps the bound, and is the same where the code page has a byte a
  // character (as the reader's thread asks, below).
  const bool ok = msg == WM_GETTEXTLENGTH && ByteACharacter()
                      ? SendMessageTimeoutW(ToHWND(window), msg, wparam, lparam, flags, timeout,
                                            &result)
                      : SendMessageTimeoutA(ToHWND(window), msg, wparam, lparam, flags, timeout,
                                            &result);
  if (!ok) return std::nullopt;
  return static_cast<LResult>(result);
}

bool User32WindowSystem::PostMessage(Hwnd window, std::uint32_t msg, WParam wparam,
                                     LParam lparam) {
  // A null window would post to this thread's own queue.
  if (window == 0 || !IsWindow(ToHWND(window))) return false;
  return PostMessageA(ToHWND(window), msg, wparam, lparam) != 0;
}

int User32WindowSystem::GetWindowTextLength(Hwnd window) {
  if (window == 0) return 0;
  return GetWindowTextLengthA(ToHWND(window));
}

int User32WindowSystem::GetWindowText(Hwnd window, char* buffer, int max) {
  if (max > 0) buffer[0] = '\0';
  if (window == 0 || max <= 0) return 0;
  return GetWindowTextA(ToHWND(window), buffer, max);
}

// A background read of a control's text, made on the reader's thread: Wine
// keeps no bound on a send to another process whose thread sleeps, and there
// the send's own bound would not keep a reader from freezing this thread.
struct User32WindowSystem::Read {
  HWND window = nullptr;
  bool text = false;  // the text, or only its length
  std::atomic<bool> finished{false};
  // Set by the reading thread before `finished`.
  bool answered = false;
  std::size_t length = 0;
  std::string content;

  void Run(HANDLE done) {
    constexpr UINT flags = SMTO_NORMAL | SMTO_ABORTIFHUNG;
    DWORD_PTR got = 0;
    if (SendLength(got)) {
      // The window answers for its own length: one past the bound reads as no text.
      const auto answer = static_cast<LRESULT>(got);
      length = answer <= 0 || static_cast<std::uint64_t>(answer) > kMaxWindowText
                   ? 0
                   : static_cast<std::size_t>(answer);
      if (!text || length == 0) {
        answered = true;
      } else {
        std::string buffer(length + 1, '\0');
        if (SendMessageTimeoutA(window, WM_GETTEXT, buffer.size(),
                                reinterpret_cast<LPARAM>(buffer.data()), flags, kSendTimeoutMs,
                                &got)) {
          // The text may have shrunk in between: only what was copied counts.
          buffer.resize(std::min(static_cast<std::size_t>(got), length));
          content = std::move(buffer);
          answered = true;
        }
      }
    }
    finished = true;
    SetEvent(done);
  }

  // The length as the Unicode message asks for it: asked for in ANSI, Wine
  // sends a window of another process the Unicode length and then, with no
  // bound, its whole text, to count the ANSI bytes. Where the code page has a
  // byte a character, a character is a byte: the lengths are the same (or the
  // Unicode one larger, for a character the code page lacks, which only
  // makes the buffer larger than what is copied).
  bool SendLength(DWORD_PTR& got) const {
    constexpr UINT flags = SMTO_NORMAL | SMTO_ABORTIFHUNG;
    return (ByteACharacter()
                ? SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, flags, kSendTimeoutMs, &got)
                : SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, flags, kSendTimeoutMs,
                                      &got)) != 0;
  }
};

// The one thread that makes the background reads, for the program's life.
// It may be in a send to a client that sleeps when the program ends, so it
// shares what it needs and is left to end by itself.
struct User32WindowSystem::Reader {
  // The system's own lock and condition rather than the C++ library's: on
  // Wine those of the library are semaphores, each hand-over two round trips
  // to the server, where these wait and wake in the process.
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE wake = CONDITION_VARIABLE_INIT;
  std::shared_ptr<Read> next;  // handed over, not started yet
  bool stop = false;
  // Set as each read finishes (auto-reset): one event for the reader's life
  // rather than one made and closed per read, each a round trip to the
  // system. A read given up on may set it late: the waiter tests `finished`.
  HANDLE done = CreateEventA(nullptr, FALSE, FALSE, nullptr);

  ~Reader() {
    if (done) CloseHandle(done);
  }

  static void Serve(std::shared_ptr<Reader> self) {
    for (;;) {
      std::shared_ptr<Read> read;
      AcquireSRWLockExclusive(&self->lock);
      while (!self->stop && !self->next) SleepConditionVariableSRW(&self->wake, &self->lock, INFINITE, 0);
      const bool stop = self->stop;
      if (!stop) read = std::move(self->next);
      ReleaseSRWLockExclusive(&self->lock);
      if (stop) return;
      read->Run(self->done);
    }
  }
};

void User32WindowSystem::StopReader() {
  if (!reader_) return;
  AcquireSRWLockExclusive(&reader_->lock);
  reader_->stop = true;
  ReleaseSRWLockExclusive(&reader_->lock);
  WakeConditionVariable(&reader_->wake);
  reader_.reset();
}

std::shared_ptr<User32WindowSystem::Read> User32WindowSystem::Background(Hwnd window, bool text,
                                                                        Millis bound) {
  if (window == 0 || !IsWindow(ToHWND(window))) return nullptr;
  // One still under way: the client has not answered the last read yet.
  if (reading_ && !reading_->finished) return nullptr;
  auto read = std::make_shared<Read>();
  read->window = ToHWND(window);
  read->text = text;
  if (!reader_) {
    auto reader = std::make_shared<Reader>();
    if (!reader->done) return nullptr;
    try {
      std::thread(Reader::Serve, reader).detach();
    } catch (const std::system_error&) {
      return nullptr;
    }
    reader_ = std::move(reader);
  }
  reading_ = read;
  AcquireSRWLockExclusive(&reader_->lock);
  reader_->next = read;
  ReleaseSRWLockExclusive(&reader_->lock);
  WakeConditionVariable(&reader_->wake);
  // Meanwhile messages sent to this thread are handled, as during a send.
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(std::max<Millis>(bound, 0));
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    const DWORD woke = MsgWaitForMultipleObjectsEx(1, &reader_->done, left, QS_SENDMESSAGE, 0);
    if (woke == WAIT_OBJECT_0 + 1) {
      MSG msg;
      PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
      continue;
    }
    // Set by this read, or late by one given up on before it.
    if (woke != WAIT_OBJECT_0 || read->finished || left == 0) break;
  }
  if (!read->finished) return nullptr;
  reading_.reset();
  return read->answered ? read : nullptr;
}

std::optional<std::size_t> User32WindowSystem::GetControlTextLength(Hwnd window, Millis bound) {
  const std::shared_ptr<Read> read = Background(window, false, bound);
  if (!read) return std::nullopt;
  return read->length;
}

std::optional<std::string> User32WindowSystem::GetControlTextFrom(Hwnd window,
                                                                  std::size_t offset,
                                                                  Millis bound) {
  const std::shared_ptr<Read> read = Background(window, true, bound);
  if (!read) return std::nullopt;
  if (read->content.size() <= offset) return std::string();
  return read->content.substr(offset);
}

unsigned User32WindowSystem::AnsiCodePage() { return GetACP(); }

}  // namespace rovanta
