// The window-system port: the little of user32 that the program needs to drive
// another program's windows from outside. Text crosses this port as ANSI bytes
// (Windows-1252); converting to and from the program's UTF-8 is the caller's job
// (see text.h).
//
// Adapters: SimDesktop (in process, for tests, the simulator and the Linux build)
// and the user32 adapter of the Windows build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/event_loop.h"

namespace rovanta {

// 0 names no window.
using Hwnd = std::uint32_t;
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

namespace wm {
inline constexpr std::uint32_t SetText = 0x000C;
inline constexpr std::uint32_t GetText = 0x000D;
inline constexpr std::uint32_t GetTextLength = 0x000E;
inline constexpr std::uint32_t Close = 0x0010;
inline constexpr std::uint32_t KeyDown = 0x0100;
inline constexpr std::uint32_t KeyUp = 0x0101;
inline constexpr std::uint32_t Char = 0x0102;
inline constexpr std::uint32_t SysCommand = 0x0112;
inline constexpr std::uint32_t LButtonDown = 0x0201;
inline constexpr std::uint32_t LButtonUp = 0x0202;
}  // namespace wm

inline constexpr WParam kVkSpace = 0x20;

// The most text read from a window: another program's window answers for its
// own length, and an answer past this (or a failed one) reads as no text.
inline constexpr std::size_t kMaxWindowText = std::size_t{16} << 20;

// What a change notification is about.
enum class WindowChange { Created, Destroyed, TextChanged, Reordered, Shown, Hidden };

// How far a window system's change notifications go.
enum class ChangeNotices {
  None,      // it cannot tell: whoever needs to know polls
  Late,      // it tells of every change, but after a while (another process's
             // windows, by hooks): a slow poll backs the notices up
  Complete,  // it tells of every change as it happens
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // FindWindowA: the first top-level window of the class (and caption, unless
  // caption is null), in the window manager's order.
  virtual Hwnd FindWindow(const char* cls, const char* caption) = 0;

  // FindWindowExA: the first direct child of parent after `after` (0: from the
  // first child) with the class (and caption, unless caption is null), in
  // stacking order, topmost first. Parent 0 searches the top-level windows.
  // As in user32, names are compared without regard to letter case: where a
  // caption must match exactly, find by class and compare it yourself.
  virtual Hwnd FindWindowEx(Hwnd parent, Hwnd after, const char* cls,
                            const char* caption) = 0;

  // GetAncestor with GA_PARENT: the window's parent, 0 for a top-level window
  // or one that is gone.
  virtual Hwnd GetParent(Hwnd window) = 0;

  // Sends a message and waits for it to be handled, for 5 seconds at the most
  // (as SendMessageTimeoutA with SMTO_ABORTIFHUNG). A window that does not
  // exist, or a target that does not answer in time, gives 0 and nothing else
  // happens. While it waits, the program handles no events (only messages
  // that other threads send to its windows).
  virtual LResult SendMessage(Hwnd window, std::uint32_t msg, WParam wparam,
                              LParam lparam) = 0;

  // Queues a message for the window; it is handled later, by the target.
  virtual bool PostMessage(Hwnd window, std::uint32_t msg, WParam wparam,
                           LParam lparam) = 0;

  // GetWindowTextLengthA and GetWindowTextA: the caption, without sending the
  // window a message. GetWindowText copies at most max - 1 bytes and a NUL,
  // and gives the number of bytes copied.
  virtual int GetWindowTextLength(Hwnd window) = 0;
  virtual int GetWindowText(Hwnd window, char* buffer, int max) = 0;

  // SendMessage with a bound of its own, for a read that nobody waits on;
  // nothing where the window did not answer within it. Every adapter says how
  // it keeps the bound: a wrapper that forgot to pass it on would wait the
  // whole 5 seconds where a reader meant to give up.
  virtual std::optional<LResult> TrySendMessage(Hwnd window, std::uint32_t msg, WParam wparam,
                                                LParam lparam, Millis bound) = 0;

  // For a reader that nobody waits on (a background scan): the length of a
  // control's text, and its text from byte `offset` on, each message bounded
  // by `bound`; nothing where the control did not answer in time, so that the
  // reader tries again later rather than take it for an empty text. The
  // defaults send WM_GETTEXTLENGTH and WM_GETTEXT through TrySendMessage; an
  // in-process desktop can read them without a message (and so without
  // waiting on a hung client).
  virtual std::optional<std::size_t> GetControlTextLength(Hwnd window, Millis bound);
  virtual std::optional<std::string> GetControlTextFrom(Hwnd window, std::size_t offset,
                                                        Millis bound);
  // The same for a reader that keeps little of what it reads: the text is
  // lent, and stays valid only until the next call on this window system or
  // the next event. The default lends GetControlTextFrom's answer, kept until
  // then; an in-process desktop can lend its own text without a copy.
  virtual std::optional<std::string_view> ReadControlTextFrom(Hwnd window, std::size_t offset,
                                                              Millis bound);

  // Change notifications: a window created (so a child added), destroyed,
  // re-captioned or given new text, re-ordered among its siblings, shown or
  // hidden. Listeners are called synchronously as the window system learns
  // of a change, in the order they were added; a listener may add or remove
  // listeners. Notices() says how far they can be trusted: with None no
  // listener is ever called.
  using ChangeListener = std::function<void(Hwnd, WindowChange)>;
  using ListenerId = int;
  ListenerId AddChangeListener(ChangeListener listener);  // never 0
  void RemoveChangeListener(ListenerId id);              // 0 removes nothing
  virtual ChangeNotices Notices() const { return ChangeNotices::None; }
  // How many times the windows were made, destroyed, re-ordered, shown or
  // hidden, as told by change notices (new text is not counted). Where the
  // notices are Complete, a window found by class and place is still the
  // one found while this stays the same.
  std::uint64_t TreeChanges() const { return tree_changes_; }
  // The program whose windows the notices are about: the one that owns
  // `window` (the client's frame; 0 while there is none). A window system
  // whose windows all belong to the client ignores it.
  virtual void WatchOwnerOf(Hwnd window) { (void)window; }

 protected:
  // For adapters: tells every listener of a change.
  void NotifyChange(Hwnd window, WindowChange change);
  bool HasChangeListeners() const { return !listeners_.empty(); }
  // Called when the first listener comes and when the last one goes, so that
  // an adapter watches for changes only while someone listens.
  virtual void ListeningChanged(bool listening) { (void)listening; }

 private:
  struct Listener {
    ListenerId id;
    ChangeListener call;
  };
  std::vector<Listener> listeners_;
  ListenerId last_id_ = 0;
  int notifying_ = 0;  // listeners removed meanwhile are only emptied
  std::uint64_t tree_changes_ = 0;
  std::string lent_;   // the text ReadControlTextFrom lent last
};

// Shorthand for the sends that carry a string.
LResult SendText(WindowSystem& ws, Hwnd window, const std::string& ansi);

}  // namespace rovanta
