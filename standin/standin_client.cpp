/*
 * Plays a chat client on the simulated desktop. Calls such as Say, Im and RoomOpen act for the
 * outside world, while what the program types, clicks or closes arrives as window messages in
 * Handle. Start builds the frame that the other windows depend on, and Quit forgets it all, so
 * that Start can run again. Rooms, IMs and send windows are kept in maps by window handle, but
 * which one is on top is asked of the desktop. Names and texts are held in ANSI and turned into
 * UTF-8 for the optional observer.
 */
#include "standin/standin_client.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "client/client_ops.h"
#include "platform/text.h"
#include "standin/client_text.h"

namespace rovanta {
namespace cls = client_class;

// Both name collections must change together: members gives the order for listing, and present
// tells whether a speaker is new.
struct StandinClient::Room {
  std::string name;  // ANSI
  Hwnd window = 0, pane = 0, input = 0, people = 0;
  std::vector<std::string> members;  // ANSI, in the order they came
  std::unordered_set<std::string> present;  // the same names, to look up in a crowded room
};

// Until complete is set, the panes may not exist yet, so new texts must go to waiting and not to
// conversation.
struct StandinClient::ImWindow {
  std::string with;  // ANSI
  Hwnd window = 0, conversation = 0, reply = 0, send = 0;
  std::uint64_t serial = 0;          // tells this window from a later one
  bool complete = true;              // all its steps are built
  std::vector<std::string> waiting;  // ANSI texts come before the pane shows them
};

// The recipient is fixed when the window is made. IconClicked reads it from here, not from the
// edit box that shows it.
struct StandinClient::SendIm {
  std::string to;  // ANSI
  Hwnd window = 0, message = 0, send = 0;
};

// One procedure for every window of the client; the client knows each one's role.
class ClientProc : public WindowProc {
 public:
  // Keeps a plain reference, so the client has to outlive any message sent to its windows.
  explicit ClientProc(StandinClient& client) : client_(client) {}
  std::optional<LResult> Handle(Hwnd window, std::uint32_t msg, WParam wparam,
                                LParam lparam) override {
    return client_.Handle(window, msg, wparam, lparam);
  }

 private:
  StandinClient& client_;
};

namespace {

constexpr int kIcons = 9;  // the ninth is Send

}  // namespace

StandinClient::StandinClient(SimDesktop& desktop, ClientObserver* observer)
    : desktop_(desktop), observer_(observer), proc_(std::make_shared<ClientProc>(*this)) {}

// Defined here because Room, ImWindow and SendIm are complete types only in this file, and the
// unique_ptrs holding them need that to delete them.
StandinClient::~StandinClient() = default;

Hwnd StandinClient::MakeChild(Hwnd parent, const char* cls, const std::string& text) {
  return desktop_.Create(parent, cls, text, proc_);
}

void StandinClient::Start(const ClientSetup& setup) {
  if (Running()) return;
  // Has to be set before the rooms are made, since MakeRoom puts this name into each member list.
  screen_name_ = Utf8ToAnsi(setup.screen_name);
  pane_limit_ = setup.pane_limit;
  im_build_ = setup.im_build;
  frame_ = desktop_.Create(0, cls::Frame, "America  Online", proc_);
  mdi_ = MakeChild(frame_, cls::MdiClient, "");
  const Hwnd toolbar = MakeChild(frame_, cls::Toolbar, "");
  const Hwnd inner = MakeChild(toolbar, cls::InnerToolbar, "");
  const Hwnd combo = MakeChild(inner, cls::Combobox, "");
  keyword_box_ = MakeChild(combo, cls::Edit, "");
  if (setup.welcome) {
    MakeWelcome(setup.welcome_caption.value_or("Welcome, " + setup.screen_name + "!"));
  }
  // Each new window goes on top, so the first room is opened last.
  for (auto it = setup.rooms.rbegin(); it != setup.rooms.rend(); ++it) MakeRoom(*it);
  if (observer_) observer_->Changed();
}

void StandinClient::MakeWelcome(const std::string& caption) {
  const Hwnd window = MakeChild(mdi_, cls::Child, Utf8ToAnsi(caption));
  MakeChild(window, cls::Icon, "");
  MakeChild(window, cls::Static, "");
  welcome_ = window;
}

Hwnd StandinClient::MakeRoom(const std::string& name) {
  auto room = std::make_unique<Room>();
  room->name = Utf8ToAnsi(name);
  room->window = MakeChild(mdi_, cls::Child, room->name);
  // Children in reverse of the order in which they are found, top first:
  // chat pane, input box, people list, icons, title.
  MakeChild(room->window, cls::Static, room->name);
  for (int i = 0; i < 3; ++i) MakeChild(room->window, cls::Icon, "");
  room->people = MakeChild(room->window, cls::Listbox, "");
  room->input = MakeChild(room->window, cls::RichText, "");
  room->pane = MakeChild(room->window, cls::RichText, "");
  // The user's own name goes in first, and into both collections, so a later Say under the same
  // name adds no second entry.
  room->members.push_back(screen_name_);
  room->present.insert(screen_name_);
  // Copied out because the next statement moves room away.
  const Hwnd window = room->window;
  rooms_[window] = std::move(room);
  return window;
}

// Goes through the desktop's children from the top and skips those that are no rooms, so an IM
// window in front does not hide the room behind it. Gives null when no room is open.
StandinClient::Room* StandinClient::TopRoom() {
  for (Hwnd child : desktop_.Children(mdi_)) {
    auto it = rooms_.find(child);
    if (it != rooms_.end()) return it->second.get();
  }
  return nullptr;
}

const StandinClient::Room* StandinClient::TopRoom() const {
  return const_cast<StandinClient*>(this)->TopRoom();
}

// Names are compared byte for byte, so "Bob" and "bob" get separate windows.
StandinClient::ImWindow* StandinClient::ImFrom(const std::string& name) {
  for (auto& [window, im] : ims_) {
    if (im->with == name) return im.get();
  }
  return nullptr;
}

void StandinClient::AppendLine(Hwnd pane, const std::string& name, const std::string& text) {
  desktop_.AppendText(pane, name + ":\t" + OneLine(text) + "\r\n");
}

void StandinClient::AppendRoomLine(Room& room, const std::string& name, const std::string& text) {
  // One update, as the client makes it: the line comes and old lines go at once.
  desktop_.SetText(room.pane, WithCappedLine(desktop_.Text(room.pane),
                                             name + ":\t" + OneLine(text) + "\r\n", pane_limit_));
}

void StandinClient::Say(const std::string& name, const std::string& text) {
  Room* room = TopRoom();
  if (room == nullptr) return;
  const std::string who = Utf8ToAnsi(name);
  // insert reports true only for a name not yet there, so a stranger's first line also makes them
  // a member and later lines do not.
  if (room->present.insert(who).second) {
    room->members.push_back(who);
  }
  AppendRoomLine(*room, who, Utf8ToAnsi(text));
  if (observer_) observer_->Changed();
}

void StandinClient::Im(const std::string& from, const std::string& text) {
  if (!Running()) return;
  const std::string who = Utf8ToAnsi(from);
  // With IMs switched off no window opens and the text is not kept; the observer only learns who
  // wrote.
  if (!ims_on_) {
    if (observer_) observer_->ImHeld(from);
    return;
  }
  if (ImWindow* open = ImFrom(who)) {
    ImAdd(*open, Utf8ToAnsi(text));
  } else {
    auto im = std::make_unique<ImWindow>();
    im->with = who;
    im->serial = ++next_serial_;
    im->window = MakeChild(mdi_, cls::Child, ">Instant Message From: " + who);
    im->waiting.push_back(Utf8ToAnsi(text));
    im->complete = false;
    const Hwnd window = im->window;
    const std::uint64_t serial = im->serial;
    ims_[window] = std::move(im);
    // Without a delay both steps run before Im returns, so the window is complete at once and the
    // text already in its pane.
    if (im_build_ <= 0) {
      BuildIm(window, serial, 1);
      BuildIm(window, serial, 2);
    } else {
      ScheduleBuild(window, serial, 1);
    }
  }
  if (observer_) observer_->Changed();
}

// Queues a text while the window is still being built, so that it cannot show up ahead of the
// first message.
void StandinClient::ImAdd(ImWindow& im, const std::string& text) {
  if (im.complete) {
    AppendLine(im.conversation, im.with, text);
  } else {
    im.waiting.push_back(text);
  }
}

// A new IM window is built as a client across processes builds it: the window
// and its caption, then (step 1) its panes and icons, then (step 2) the first
// message in its conversation pane, each step im_build_ after the one before.
void StandinClient::BuildIm(Hwnd window, std::uint64_t serial, int step) {
  auto it = ims_.find(window);
  // The handle alone is not enough: if the IM was closed and a later one got the same handle, the
  // old pending step would build into the new window. The serial tells them apart.
  if (it == ims_.end() || it->second->serial != serial) return;  // closed meanwhile
  ImWindow& im = *it->second;
  if (step == 1) {
    // New windows go on top, so the children are made last to first: icon 9, made first, is found
    // ninth, and the conversation pane, made last, is found before the reply box.
    for (int i = kIcons; i >= 1; --i) {
      const Hwnd icon = MakeChild(im.window, cls::Icon, "");
      if (i == kIcons) im.send = icon;
    }
    im.reply = MakeChild(im.window, cls::RichText, "");
    im.conversation = MakeChild(im.window, cls::RichText, "");
  } else {
    im.complete = true;
    // Takes the whole queue out, leaving it empty, and writes the texts in the order they came.
    for (const std::string& text : std::exchange(im.waiting, {})) {
      AppendLine(im.conversation, im.with, text);
    }
  }
  if (observer_) observer_->Changed();
  // Step 2 is scheduled only once step 1 has run. With im_build_ at 500 the caption comes at 0,
  // the panes at 500 and the message at 1000 ms.
  if (im_build_ > 0 && step == 1) ScheduleBuild(window, serial, 2);
}

void StandinClient::ScheduleBuild(Hwnd window, std::uint64_t serial, int step) {
  // The event can still be in the loop when the client is gone, so it tests this weak pointer
  // before it touches the client.
  const std::weak_ptr<int> alive = alive_;
  EventLoop& loop = desktop_.loop();
  loop.ScheduleAt(loop.Now() + im_build_, [this, alive, window, serial, step] {
    if (!alive.expired()) BuildIm(window, serial, step);
  });
}

void StandinClient::RoomOpen(const std::string& name) {
  if (!Running()) return;
  MakeRoom(name);
  if (observer_) observer_->Changed();
}

void StandinClient::RoomClose() {
  Room* room = TopRoom();
  if (room == nullptr) return;
  const Hwnd window = room->window;
  // Erasing frees the Room, hence the copied handle. It comes before Destroy so that a listener
  // told of the destruction finds no entry for a dying window.
  rooms_.erase(window);
  desktop_.Destroy(window);
  if (observer_) observer_->Changed();
}

void StandinClient::SignOff() {
  if (!Running()) return;
  for (Hwnd child : desktop_.Children(mdi_)) {
    // rfind from position 0 can match only at the start, so this is a prefix test on the caption;
    // the first match ends the search.
    if (desktop_.Text(child).rfind("Welcome, ", 0) == 0) {
      desktop_.Destroy(child);
      break;
    }
  }
  if (observer_) observer_->Changed();
}

void StandinClient::SignOn(const std::string& name) {
  if (!Running()) return;
  // Rooms opened from now on list this name, and lines typed into a room or an IM reply are signed
  // with it.
  screen_name_ = Utf8ToAnsi(name);
  MakeWelcome("Welcome, " + name + "!");
  if (observer_) observer_->Changed();
}

void StandinClient::Hang(Millis duration) {
  if (!Running()) return;
  desktop_.HangFor(duration);
}

void StandinClient::Quit() {
  if (!Running()) return;
  const Hwnd frame = frame_, notice = notice_;
  // Forget everything first: destroying tells the program's listener, which
  // may look the client up again at once.
  frame_ = mdi_ = keyword_box_ = welcome_ = notice_ = notice_button_ = 0;
  rooms_.clear();
  ims_.clear();
  send_ims_.clear();
  ims_on_ = true;
  notice_next_send_ = ignore_keywords_ = false;
  // The notice was created without a parent, so it does not lie under the frame and is destroyed
  // separately.
  desktop_.Destroy(notice);
  desktop_.Destroy(frame);
  if (observer_) observer_->Changed();
}

// A result of 0 means the message was dealt with here; nullopt means this client has no use for
// it.
std::optional<LResult> StandinClient::Handle(Hwnd window, std::uint32_t msg, WParam wparam,
                                             LParam) {
  switch (msg) {
    case wm::Char: {
      Hwnd room_input = 0;
      for (auto& [w, room] : rooms_) {
        if (room->input == window) room_input = window;
      }
      // Only the keyword box and the rooms' input boxes take typed characters.
      if (window != keyword_box_ && room_input == 0) return std::nullopt;
      if (wparam == 13) {
        if (window == keyword_box_) {
          KeywordEnter(window);
        } else {
          RoomInputEnter(window);
        }
      } else if (wparam >= 32) {
        // Of the codes below 32 only 13, the Enter key, has an effect. So 65 appends "A", while 9
        // is swallowed and still counts as handled.
        desktop_.AppendText(window, std::string(1, static_cast<char>(wparam)));
      }
      return 0;
    }
    case wm::LButtonUp:
      if (desktop_.Class(window) != cls::Icon) return std::nullopt;
      IconClicked(window);
      return 0;
    case wm::KeyUp:
      if (window == notice_button_ && wparam == kVkSpace) {
        DismissNotice();
        return 0;
      }
      return std::nullopt;
    case wm::Close:
      ChildClosed(window);
      return 0;
    default:
      return std::nullopt;
  }
}

// The line goes to the room that owns the box, even if another room is on top; the observer hears
// of that case through ChatOther, with the room's name.
void StandinClient::RoomInputEnter(Hwnd input) {
  Room* taker = nullptr;
  for (auto& [w, room] : rooms_) {
    if (room->input == input) taker = room.get();
  }
  if (taker == nullptr) return;
  // Read before the box is cleared below, as the same text then goes into the pane.
  const std::string line = desktop_.Text(input);
  if (observer_) {
    if (taker == TopRoom()) {
      observer_->Chat(AnsiToUtf8(line));
    } else {
      observer_->ChatOther(AnsiToUtf8(taker->name), AnsiToUtf8(line));
    }
  }
  desktop_.SetText(input, "");
  AppendRoomLine(*taker, screen_name_, line);
  if (observer_) observer_->Changed();
}

void StandinClient::KeywordEnter(Hwnd box) {
  const std::string keyword = Trim(desktop_.Text(box));
  // The box is emptied even when keywords are being ignored, so the next one starts from a blank
  // box.
  desktop_.SetText(box, "");
  if (ignore_keywords_) return;
  if (observer_) observer_->Keyword(AnsiToUtf8(keyword));
  const std::string_view prefix = kImKeywordPrefix;
  // A keyword shorter than the prefix fails this comparison too, so substr below starts within the
  // text. All that follows the prefix is the recipient.
  if (keyword.compare(0, prefix.size(), prefix) != 0) return;
  auto send = std::make_unique<SendIm>();
  send->to = keyword.substr(prefix.size());
  send->window = MakeChild(mdi_, cls::Child, kSendImCaption);
  MakeChild(send->window, cls::Static, "");
  // Built last to first like an IM window: the recipient's edit box, made last, is found first,
  // then the message box, then the icons with Send as the ninth.
  for (int i = kIcons; i >= 1; --i) {
    const Hwnd icon = MakeChild(send->window, cls::Icon, "");
    if (i == kIcons) send->send = icon;
  }
  send->message = MakeChild(send->window, cls::RichText, "");
  MakeChild(send->window, "_AOL_Edit", send->to);
  const Hwnd window = send->window;
  send_ims_[window] = std::move(send);
  if (observer_) observer_->Changed();
}

// Looks for the icon among the send windows first, then among the open IMs. An icon that is
// nobody's Send button does nothing.
void StandinClient::IconClicked(Hwnd icon) {
  for (auto& [window, send] : send_ims_) {
    if (send->send != icon) continue;
    if (notice_next_send_) {
      // The flag works once: this click brings up the notice, nothing is sent and the window stays
      // open with its text, so a further click can send it.
      notice_next_send_ = false;
      ShowNotice();
      return;
    }
    const std::string to = send->to;
    const std::string text = desktop_.Text(send->message);
    if (observer_) observer_->ImSent(AnsiToUtf8(to), AnsiToUtf8(text));
    // These two recipients are switches, not members: after "$IM_OFF", Im holds back what comes in
    // until "$IM_ON" is sent.
    if (to == "$IM_OFF" || to == "$IM_ON") {
      ims_on_ = to == "$IM_ON";
      if (observer_) observer_->ImsSwitched(ims_on_);
    }
    // window refers to the key inside the map entry, so it is copied before the entry goes. The
    // loop must not continue after the erase either, hence the return below.
    const Hwnd closing = window;
    send_ims_.erase(closing);
    desktop_.Destroy(closing);
    if (observer_) observer_->Changed();
    return;
  }
  for (auto& [window, im] : ims_) {
    if (im->send != icon) continue;
    const std::string text = desktop_.Text(im->reply);
    if (observer_) observer_->ImReply(AnsiToUtf8(im->with), AnsiToUtf8(text));
    // Unlike a send window, an IM stays open after its Send: the reply box is emptied and the line
    // joins the conversation under the user's own name.
    desktop_.SetText(im->reply, "");
    AppendLine(im->conversation, screen_name_, text);
    if (observer_) observer_->Changed();
    return;
  }
}

void StandinClient::ShowNotice() {
  // Only one notice is up at a time, since notice_ and notice_button_ can follow just one.
  if (notice_ != 0) return;
  const std::string text = "The member you tried to reach is not currently signed on.";
  notice_ = desktop_.Create(0, cls::Dialog, kNoticeCaption, proc_);
  notice_button_ = MakeChild(notice_, cls::Button, "OK");
  MakeChild(notice_, "Static", text);
  if (observer_) {
    observer_->Notice(text);
    observer_->Changed();
  }
}

void StandinClient::DismissNotice() {
  if (notice_ == 0) return;
  const Hwnd box = notice_;
  // Cleared before Destroy, so that whoever is told of the destruction no longer sees a notice
  // here.
  notice_ = notice_button_ = 0;
  desktop_.Destroy(box);
  if (observer_) {
    observer_->NoticeDismissed();
    observer_->Changed();
  }
}

void StandinClient::ChildClosed(Hwnd window) {
  if (window == notice_) {
    notice_ = notice_button_ = 0;
    desktop_.Destroy(window);
  } else if (auto im = ims_.find(window); im != ims_.end()) {
    // Copied because the erase below frees the ImWindow, and the observer is told only after the
    // window is gone.
    const std::string with = im->second->with;
    ims_.erase(im);
    desktop_.Destroy(window);
    if (observer_) observer_->ImClosed(AnsiToUtf8(with));
  } else if (desktop_.Parent(window) == mdi_) {
    // Erasing a key that is not there does nothing, so this one branch serves rooms, send windows
    // and the welcome window alike.
    rooms_.erase(window);
    send_ims_.erase(window);
    desktop_.Destroy(window);
  } else {
    return;  // the frame and the controls do not close on their own
  }
  if (observer_) observer_->Changed();
}

// Walks the desktop's children and not rooms_, so the names come in stacking order, top room
// first.
std::vector<std::string> StandinClient::RoomNames() const {
  std::vector<std::string> names;
  for (Hwnd child : desktop_.Children(mdi_)) {
    auto it = rooms_.find(child);
    if (it != rooms_.end()) names.push_back(AnsiToUtf8(it->second->name));
  }
  return names;
}

// Gives an empty string when no room is open, the same as for an empty pane.
std::string StandinClient::TopRoomPane() const {
  const Room* room = TopRoom();
  return room ? AnsiToUtf8(desktop_.Text(room->pane)) : std::string();
}

std::vector<std::string> StandinClient::TopRoomPeople() const {
  std::vector<std::string> people;
  if (const Room* room = TopRoom()) {
    for (const auto& member : room->members) people.push_back(AnsiToUtf8(member));
  }
  return people;
}

// Lists the IMs in stacking order too, each with its partner and the conversation shown so far;
// texts still waiting are not in it.
std::vector<StandinClient::ImView> StandinClient::ImWindows() const {
  std::vector<ImView> views;
  for (Hwnd child : desktop_.Children(mdi_)) {
    auto it = ims_.find(child);
    if (it == ims_.end()) continue;
    views.push_back({AnsiToUtf8(it->second->with),
                     AnsiToUtf8(desktop_.Text(it->second->conversation))});
  }
  return views;
}

int StandinClient::SendImWindows() const { return static_cast<int>(send_ims_.size()); }

}  // namespace rovanta
