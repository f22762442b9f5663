// What the one stand-in client (world/client_model.h) needs of a desktop:
// windows of its own to make and destroy, their texts, children and parents,
// activation, and time. Behind it: the simulated desktop
// (world/standin_client.h) and real user32 (standin/win32/). Texts here are
// ANSI, as on the window-system port.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/event_loop.h"
#include "ports/window_system.h"

namespace rovanta {

class ClientHost {
 public:
  // What a new window is; a host makes each kind as its desktop does.
  enum class Kind {
    Frame,    // the client's top-level window
    MdiArea,  // the frame's area of inner windows
    Inner,    // an inner window: it comes on top and is activated
    Control,  // a plain control of the class given
    TextBox,  // a text box of the class given (on user32 a real edit control)
    Keyword,  // the toolbar's keyword box (on user32 a real edit control)
    Notice,   // the notice box, top-level, captioned as the client captions it,
              // with its OK button and `text` as its children
  };

  virtual ~ClientHost() = default;

  // The window's procedure is the model's Handle. Gives 0 when it cannot.
  virtual Hwnd Create(Hwnd parent, Kind kind, const char* cls, const std::string& text) = 0;
  virtual void Destroy(Hwnd window) = 0;
  virtual std::string Text(Hwnd window) = 0;
  virtual void SetText(Hwnd window, const std::string& text) = 0;
  // Adds to a text box's text, as a client adds a line to a pane.
  virtual void AppendText(Hwnd window, const std::string& text) = 0;
  // Adds a line to a pane that keeps at most `limit` characters, dropping
  // whole lines from its top (CappedCut), in one update.
  // The default sets the whole text anew.
  virtual void AppendCappedLine(Hwnd window, const std::string& line, std::size_t limit);
  // Direct children, topmost first.
  virtual std::vector<Hwnd> Children(Hwnd parent) = 0;
  // The same into `out`, whose room a host may use again.
  virtual void ChildrenInto(Hwnd parent, std::vector<Hwnd>& out) { out = Children(parent); }
  virtual Hwnd Parent(Hwnd window) = 0;
  virtual bool IsClass(Hwnd window, const char* cls) = 0;

  // Runs `step` `delay` milliseconds from now, as the client's own timer.
  virtual void After(Millis delay, std::function<void()> step) = 0;
  // The client answers no window message for `duration` from now.
  virtual void Hang(Millis duration) = 0;
  // Takes in one of the world's events (a member speaks, an IM arrives, a
  // room opens): at once, or while the client hangs once it answers again,
  // in the order they came. A host whose thread sleeps through a hang takes
  // nothing meanwhile anyway.
  virtual void WhenAnswering(std::function<void()> event) { event(); }
  // Whether WhenAnswering is sure to run an event at once, now: then the
  // model runs it without handing it over. False where it cannot tell.
  virtual bool AnswersAtOnce() const { return false; }
  // Sends a message back to the program's windows while the client handles
  // one of the program's, as settings broadcasts do. Nothing where the host
  // cannot.
  virtual void CallBack() {}
};

}  // namespace rovanta
