// The simulated desktop: an in-process window manager with 32-bit handles,
// classes, captions, parents and children in stacking order, window
// procedures, sent messages (synchronous, bounded as with SMTO_ABORTIFHUNG),
// posted messages (handled by the loop's next step) and destruction. Every
// window on it belongs to the one client that can hang.
//
// It keeps user32's rules where the program could tell the difference (held
// to them by tests/probe, which runs the same calls against Wine's user32): a
// new child goes to the bottom of its siblings (creation order is child
// order), a new top-level window to the top, and an inner window comes to the
// top when it is activated; class names and captions are found without regard
// to letter case; texts stop at their first NUL; a destroyed window's slot is
// freed and used again, the newest freed first, under a new handle value whose
// high word is never 0 or 0xFFFF, so that a stale handle never reaches a later
// window; a destroyed window answers nothing. An edit control keeps its text
// apart from the caption it was created with, which is all that GetWindowText
// sees of another process's window, and takes characters it is sent that its
// owner leaves to it.
//
// A hung client answers no message, reads of a text included: a send waits
// its own bound from the moment it is made, and gives up at once where the
// client has answered nothing for five seconds when it starts (as
// SMTO_ABORTIFHUNG); what was posted to it, and what the world brought it, is
// taken in order once it answers again.
//
// Implements the window-system port, with the two extras an in-process desktop
// can offer: reading a control's text from an offset and change notifications.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/event_loop.h"
#include "ports/window_system.h"

namespace rovanta {

class WindowProc {
 public:
  virtual ~WindowProc() = default;
  // Gives nothing to let the desktop's default handling take the message
  // (caption texts and WM_CLOSE).
  virtual std::optional<LResult> Handle(Hwnd window, std::uint32_t msg, WParam wparam,
                                        LParam lparam) = 0;
};

class SimDesktop : public WindowSystem {
 public:
  // `block_until` holds the program's thread until the time given, running no
  // events: what a send to a client that does not answer costs.
  SimDesktop(EventLoop& loop, std::function<void(Millis)> block_until);

  // What a window is to the window manager: an edit control handles text and
  // characters itself.
  enum class Control { Plain, Edit, MultiLineEdit };

  Hwnd Create(Hwnd parent, std::string_view cls, std::string text,
              std::shared_ptr<WindowProc> proc, Control control = Control::Plain);
  void Destroy(Hwnd window);
  bool Exists(Hwnd window) const;
  Hwnd Parent(Hwnd window) const;
  const std::string& Class(Hwnd window) const;
  // The window's text (an edit control's contents), as its owner sees it.
  std::string_view Text(Hwnd window) const;
  // As WM_SETTEXT: an edit control's caret goes to the start.
  void SetText(Hwnd window, std::string text);
  // As EM_SETSEL to the end and EM_REPLACESEL: the caret after the new text.
  void AppendText(Hwnd window, std::string_view text);
  // Drops the first `drop` bytes of the text and adds `text` at its end, in
  // one change, as a client that caps its scrollback updates a pane. Costs
  // what is dropped and added, not the text's length.
  void DropAndAppendText(Hwnd window, std::size_t drop, std::string_view text);
  // Direct children, topmost first; parent 0 gives the top-level windows.
  const std::vector<Hwnd>& Children(Hwnd parent) const;
  // Activation: the window goes to the top of its siblings.
  void BringToTop(Hwnd window);
  // Slots in use and slots kept for reuse: what the desktop's memory grows with.
  std::size_t SlotCount() const { return slots_.size(); }

  // Handles are a slot number in the low 16 bits and the slot's use count in
  // the high 16 bits, as user32's are; a high word of 0 or 0xFFFF stands for
  // whichever window holds the slot now. Slot 0xFFFF is never used: that
  // handle is the broadcast address.
  static constexpr std::size_t kMaxWindows = 0xFFFE;

  // The client answers no message for `duration` from now.
  void HangFor(Millis duration);
  bool Hung() const;
  // Runs `event` now, or while the client hangs once it answers again, after
  // the messages posted to it and the events that came before. `timer`
  // events (the client's own timers) come after every one of those, as
  // WM_TIMER comes only to an empty queue.
  void WhenAnswering(std::function<void()> event, bool timer = false);
  // Whether WhenAnswering would run an event at once.
  bool AnswersAtOnce() const;
  // When the present hang ends (in the past when there is none).
  Millis HungUntil() const { return hang_end_; }
  // The loop the desktop's time runs on.
  EventLoop& loop() { return loop_; }

  // The window-system port.
  Hwnd FindWindow(const char* cls, const char* caption) override;
  Hwnd FindWindowEx(Hwnd parent, Hwnd after, const char* cls, const char* caption) override;
  Hwnd GetParent(Hwnd window) override { return Parent(window); }
  LResult SendMessage(Hwnd window, std::uint32_t msg, WParam wparam, LParam lparam) override;
  bool PostMessage(Hwnd window, std::uint32_t msg, WParam wparam, LParam lparam) override;
  int GetWindowTextLength(Hwnd window) override;
  int GetWindowText(Hwnd window, char* buffer, int max) override;
  std::optional<LResult> TrySendMessage(Hwnd window, std::uint32_t msg, WParam wparam,
                                        LParam lparam, Millis bound) override;
  std::optional<std::size_t> GetControlTextLength(Hwnd window, Millis bound) override;
  std::optional<std::string_view> ReadControlTextFrom(Hwnd window, std::size_t offset,
                                                      Millis bound) override;
  std::optional<std::string> GetControlTextFrom(Hwnd window, std::size_t offset,
                                                Millis bound) override;
  ChangeNotices Notices() const override { return ChangeNotices::Complete; }

  // How long a send waits for a client that does not answer, and how long a
  // client must have answered nothing to count as hung.
  static constexpr Millis kSendTimeout = 5000;

 private:
  struct Window {
    Hwnd handle = 0;  // 0 while the slot is free
    Hwnd handle_uses = 0;  // how often the slot was used again, 16 bits
    Hwnd parent = 0;
    std::string cls;
    std::string text;       // from `dropped` on: what went from the top is freed in bulk
    std::size_t dropped = 0;
    Control control = Control::Plain;
    std::string caption;    // an edit control's creation caption
    std::size_t caret = 0;  // where an edit control takes a character
    std::shared_ptr<WindowProc> proc;
    std::vector<Hwnd> children;  // topmost first
    // Where FindWindowEx last found a window among the children: a walk over
    // them starts from there, whatever was looked up in between.
    std::size_t find_hint = 0;
  };
  Window* Get(Hwnd window);
  const Window* Get(Hwnd window) const;
  // The window's own handle where `window` names its slot alone.
  Hwnd Full(Hwnd window) const;
  std::vector<Hwnd>& ChildList(Hwnd parent);
  static std::string_view TextOf(const Window& w) {
    return std::string_view(w.text).substr(w.dropped);
  }
  // The text, made whole for an edit.
  static std::string& EditableText(Window& w) {
    if (w.dropped > 0) {
      w.text.erase(0, w.dropped);
      w.dropped = 0;
    }
    return w.text;
  }
  std::string_view Caption(const Window& w) const {
    return w.control == Control::Plain ? TextOf(w) : std::string_view(w.caption);
  }
  LResult Deliver(Hwnd window, std::uint32_t msg, WParam wparam, LParam lparam);
  // Waits as a bounded send to the client waits: true once it may be handled.
  bool WaitForAnswer(Millis bound);
  // A control's text read as the user32 adapter reads it, on a thread of its
  // own that waits for the client for five seconds while the caller waits
  // `bound`; nothing while an earlier read still waits.
  const Window* Read(Hwnd window, Millis bound);
  bool HungForLong() const;
  void ScheduleWake();
  void Wake();

  EventLoop& loop_;
  std::function<void(Millis)> block_until_;
  // Handle h is in slots_[(h & 0xFFFF) - 1]; a deque, so that a window
  // made moves none of the others (thousands of IM windows open at once).
  std::deque<Window> slots_;
  std::vector<std::size_t> free_;  // freed slots, the newest freed last
  std::vector<Hwnd> top_level_;
  std::size_t top_hint_ = 0;  // find_hint for the top-level windows
  Millis hang_start_ = 0;
  Millis hang_end_ = 0;
  Millis reading_until_ = 0;  // when a read's own wait ends
  bool wake_scheduled_ = false;
  std::deque<std::function<void()>> queued_;  // posts and events, for when it answers
  std::deque<std::function<void()>> timers_;  // the client's steps due meanwhile
};

}  // namespace rovanta
