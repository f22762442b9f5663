// The stand-in chat client, written once for every desktop it runs on: the
// window tree that the client operations expect (frame, toolbar path to the
// keyword box, MDI area, welcome window, chat rooms, instant-message windows,
// Send Instant Message windows, the notice box) and the way the client answers
// the program's messages. The world's own events (a member speaks, an IM
// arrives, a room opens) are the methods below. It is as hard to please as a
// real client: icons act on a press and a release, it can cap its chat panes,
// build an IM window in steps, call back while it handles a message, and hang.
// Strings at its methods are UTF-8; inside and on the desktop they are ANSI.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "world/client_host.h"

namespace rovanta {

// What the client does that can be seen from outside; an observer hears what
// it overrides.
class ClientObserver {
 public:
  virtual ~ClientObserver() = default;
  virtual void Chat(const std::string& /*text*/) {}
  virtual void ChatOther(const std::string& /*room*/, const std::string& /*text*/) {}
  virtual void Keyword(const std::string& /*text*/) {}
  virtual void ImSent(const std::string& /*to*/, const std::string& /*text*/) {}
  virtual void Notice(const std::string& /*text*/) {}
  virtual void NoticeDismissed() {}
  virtual void ImReply(const std::string& /*with*/, const std::string& /*text*/) {}
  virtual void ImClosed(const std::string& /*with*/) {}
  virtual void ImsSwitched(bool /*on*/) {}
  virtual void ImHeld(const std::string& /*from*/) {}
  // Something in the client changed that a view may want to show again.
  virtual void Changed() {}
};

struct ClientSetup {
  std::string screen_name = "Jo Smith";
  bool welcome = true;
  std::optional<std::string> welcome_caption = std::nullopt;  // otherwise "Welcome, " + name + "!"
  std::vector<std::string> rooms{"Lobby 12"};  // the first on top
  // Habits of a real client that the program must cope with (0: none).
  std::size_t pane_limit = 0;  // characters each chat room's pane keeps
  Millis im_build = 0;         // between the steps that build a new IM window
};

class ClientModel {
 public:
  ClientModel(ClientHost& host, ClientObserver* observer);
  virtual ~ClientModel();
  ClientModel(const ClientModel&) = delete;
  ClientModel& operator=(const ClientModel&) = delete;

  // Who hears what the client does from now on (none: nobody).
  void SetObserver(ClientObserver* observer) { observer_ = observer; }

  // Opens the client's windows as set up. Does nothing if it runs already.
  void Start(const ClientSetup& setup);
  bool Running() const { return frame_ != 0; }

  // The world's events; while the client hangs, they reach its windows once
  // it answers again, in order.
  void Say(const std::string& name, const std::string& text);  // in the top room
  void Im(const std::string& from, const std::string& text);
  void RoomOpen(const std::string& name);
  void RoomClose();  // the top room
  void SignOff();    // the welcome window closes
  void SignOn(const std::string& name);
  void Hang(Millis duration);
  // The whole client goes at once, every window of it; Start begins afresh.
  void Quit();
  void NoticeOnNextSend() { notice_next_send_ = true; }
  void IgnoreKeywords() { ignore_keywords_ = true; }
  void SetPaneLimit(std::size_t limit) { pane_limit_ = limit; }
  void SetImBuild(Millis step) { im_build_ = step; }
  // Whether the client calls back (ClientHost::CallBack) while it handles a
  // character the program sends.
  void SetCallBack(bool on) { call_back_ = on; }
  // An inner window on top with the caption and one child of each class, in
  // that order, that answers nothing of its own.
  void OpenBareChild(const std::string& caption, const std::vector<std::string>& classes);

  // What a view shows.
  const std::string& ScreenName() const { return screen_name_; }  // ANSI
  // Whether a user is signed on: the welcome window is open.
  bool SignedOn() const { return welcome_ != 0; }
  bool ImsOn() const { return ims_on_; }
  std::vector<std::string> RoomNames() const;     // top first
  std::string TopRoomPane() const;                // UTF-8
  std::vector<std::string> TopRoomPeople() const;
  struct ImView {
    std::string with;
    std::string conversation;
  };
  std::vector<ImView> ImWindows() const;  // top first
  int SendImWindows() const;
  bool NoticeShown() const { return notice_ != 0; }
  // Presses the notice box's button, as a person would.
  void DismissNotice();
  Hwnd Frame() const { return frame_; }

  // A message to one of the client's windows; nothing leaves it to the
  // desktop's default handling.
  std::optional<LResult> Handle(Hwnd window, std::uint32_t msg, WParam wparam, LParam lparam);

  struct Room;
  struct ImWindow;
  struct SendIm;

 private:
  Hwnd MakeRoom(const std::string& name);
  void MakeWelcome(const std::string& caption);
  Hwnd Make(Hwnd parent, const char* cls, const std::string& text = "");
  Hwnd MakeTextBox(Hwnd parent);
  Hwnd MakeInner(const std::string& caption);
  Room* TopRoom() const;
  ImWindow* ImFrom(const std::string& name);
  void RoomInputEnter(Hwnd input);
  void KeywordEnter(Hwnd box);
  void IconClicked(Hwnd icon);
  void ChildClosed(Hwnd window);
  void ShowNotice();
  void AppendLine(Hwnd pane, const std::string& name, const std::string& text);
  void AppendRoomLine(Room& room, const std::string& name, const std::string& text);
  void BuildIm(Hwnd window, std::uint64_t serial, int step);
  void ScheduleBuild(Hwnd window, std::uint64_t serial, int step);
  void ImAdd(ImWindow& im, const std::string& text);
  void Changed();
  // Hands a world event to the host, which takes it in now or once the client
  // answers again (never once the model is gone): true where it did, false
  // while it is the event being taken in.
  bool TakenByHost(std::function<void()> event);
  // Runs `now` as the event the host takes in, where the host takes it at
  // once (a line said costs no handing over then); false where it does not.
  template <class F>
  bool TakenAtOnce(F&& now) {
    if (taking_event_ || !host_.AnswersAtOnce()) return false;
    struct Taking {
      bool& flag;
      ~Taking() { flag = false; }
    } taking{taking_event_ = true};
    now();
    return true;
  }

  ClientHost& host_;
  ClientObserver* observer_;
  // Room kept from line to line, so that a line said costs no allocation.
  std::string line_buffer_;  // a pane line being made
  mutable std::vector<Hwnd> children_;  // the MDI area's, for TopRoom
  Hwnd frame_ = 0;
  Hwnd mdi_ = 0;
  Hwnd keyword_box_ = 0;
  Hwnd notice_ = 0;
  Hwnd notice_button_ = 0;
  Hwnd pressed_icon_ = 0;       // the icon the mouse went down on
  bool button_pressed_ = false;  // the notice button is held down
  std::string screen_name_;
  Hwnd welcome_ = 0;
  bool ims_on_ = true;
  bool notice_next_send_ = false;
  bool ignore_keywords_ = false;
  bool call_back_ = false;
  bool taking_event_ = false;
  std::size_t pane_limit_ = 0;
  Millis im_build_ = 0;
  std::uint64_t next_serial_ = 0;
  // Steps the host runs later hold this weakly: none runs once the model is gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::map<Hwnd, std::unique_ptr<Room>> rooms_;
  std::map<Hwnd, std::unique_ptr<ImWindow>> ims_;
  // The open IM windows by sender (one each) and by Send icon, so that an IM
  // or a reply costs the same however many wait.
  std::unordered_map<std::string, Hwnd> im_from_;
  std::unordered_map<Hwnd, Hwnd> im_send_icons_;
  std::map<Hwnd, std::unique_ptr<SendIm>> send_ims_;
};

}  // namespace rovanta
