// The program's hand on the chat client: every operation finds the client's
// windows afresh through the window-system port and works them with window
// messages. The operations report nothing and keep no state but the room's
// input box, kept only while the window system tells of every change and
// none has changed its windows; a missing window makes an operation do
// nothing. Strings are UTF-8 here and ANSI at the port.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/event_loop.h"
#include "ports/window_system.h"

namespace rovanta {

namespace client_class {
inline constexpr const char* Frame = "AOL Frame25";
inline constexpr const char* MdiClient = "MDIClient";
inline constexpr const char* Child = "AOL Child";
inline constexpr const char* RichText = "RICHCNTL";
inline constexpr const char* Listbox = "_AOL_Listbox";
inline constexpr const char* Icon = "_AOL_Icon";
inline constexpr const char* Static = "_AOL_Static";
inline constexpr const char* Toolbar = "AOL Toolbar";
inline constexpr const char* InnerToolbar = "_AOL_Toolbar";
inline constexpr const char* Combobox = "_AOL_Combobox";
inline constexpr const char* Edit = "Edit";
inline constexpr const char* Dialog = "#32770";
inline constexpr const char* Button = "Button";
}  // namespace client_class

inline constexpr const char* kSendImCaption = "Send Instant Message";
inline constexpr const char* kNoticeCaption = "America Online";
inline constexpr const char* kImKeywordPrefix = "aol://9293:";
inline constexpr const char* kWelcomePrefix = "Welcome, ";

// How long each of SendInstantMessage's two waits may last.
inline constexpr Millis kImWaitLimit = 10000;

// Where the client's change notices may come late, the chat scan and the
// answering machine each back them up with a poll of the client's windows.
// Both poll at the same times, the multiples of kBackUpPoll on the loop's
// clock, so that a program that waits wakes once for the two, not twice: on
// a system whose every call to another process's windows is a round trip,
// waking is what a quiet poll costs most.
inline constexpr Millis kBackUpPoll = 5000;
inline constexpr Millis NextBackUpPoll(Millis now) { return (now / kBackUpPoll + 1) * kBackUpPoll; }

// The start of a Pause: the time taken to the nearest whole second, an exact
// half to the even one.
Millis RoundToEvenSecond(Millis t);

class ClientOps {
 public:
  ClientOps(WindowSystem& windows, EventLoop& loop) : ws_(windows), loop_(loop) {}

  // What became of a message for the client sent with a bound.
  enum class Delivery {
    Taken,        // the client took it
    NotAnswered,  // the client did not answer in time: nothing of it was taken
    Nowhere,      // no window to take it: it is lost, as with no room open
  };

  Hwnd FindChatRoom();
  // The chat-room test: at least one direct child of each of the four classes.
  bool IsChatRoom(Hwnd window);
  void ChatSend(const std::string& text);
  // ChatSend with each message bounded by `bound`. `step` is kept across
  // tries of one line: 2 once a carriage return went unanswered, since the
  // client may still take it late and say the line, and a try made again
  // must then not say it twice.
  Delivery TryChatSend(const std::string& text, int& step, Millis bound);
  void Pause(int seconds);
  std::string GetWindowCaption(Hwnd window);
  std::string GetControlText(Hwnd window);
  void CloseWindow(Hwnd window);
  std::string GetScreenName();

  void SendKeyword(const std::string& keyword);
  void SendInstantMessage(const std::string& screen_name, const std::string& message);
  // Whether the window's caption names an IM window ("Instant Message" in it).
  bool HasImCaption(Hwnd window);
  Hwnd FindInstantMessage();
  Hwnd FindInstantMessage(Hwnd frame);  // the same under the client's frame, found already
  void ReplyInstantMessage(const std::string& text);
  // The reply typed into the given IM window; nothing when it has gone (a
  // window that no longer exists has no reply box).
  void ReplyInstantMessage(Hwnd im, const std::string& text);
  // The same with each message bounded by `bound`, in steps: `step` counts
  // those the client took (typed, Send pressed, Send released), so that a
  // try made again goes on where the last one stopped. `typed` runs where
  // ReplyInstantMessage runs the pending events, once the text is typed.
  Delivery TryReplyInstantMessage(Hwnd im, const std::string& text, int& step, Millis bound,
                                  const std::function<void()>& typed);

  // The n-th (from 1) direct child of a class, in stacking order; 0 if fewer.
  Hwnd NthChild(Hwnd parent, const char* cls, int n);
  // The client frame's MDI area, or 0.
  Hwnd FindMdiArea();

  WindowSystem& windows() { return ws_; }
  EventLoop& loop() { return loop_; }

 private:
  // The first window of the class under parent (0: the top-level windows)
  // whose caption is exactly `caption` (ANSI); a chat room is passed over
  // where `skip_rooms`.
  Hwnd FindCaptioned(Hwnd parent, const char* cls, std::string_view caption,
                     bool skip_rooms = false);

  // The top room's input box (its second rich-text child), or 0.
  Hwnd RoomInput();

  WindowSystem& ws_;
  EventLoop& loop_;
  // Each chat line is sent to the room: its input box is found once for as
  // long as no window is made, destroyed or moved (a handle found before
  // may since name no window, or another one).
  bool input_kept_ = false;
  std::uint64_t input_changes_ = 0;
  Hwnd input_ = 0;
};

}  // namespace rovanta
