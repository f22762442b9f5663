#include "world/client_model.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "world/client_windows.h"
#include "core/text.h"
#include "world/client_text.h"

namespace rovanta {
using namespace standin;

// A room's window handle is also its key in rooms_. A name must go into members and present
// together: present answers whether it is known, members keeps the order.
struct ClientModel::Room {
  std::string name;  // ANSI
  Hwnd window = 0, pane = 0, input = 0, people = 0;
  std::vector<std::string> members;  // ANSI, in the order they came
  std::unordered_set<std::string> present;  // the same names, to look up in a crowded room
};

// The handles other than window stay 0 until build step 1 has run, and texts collect in waiting
// until step 2 sets complete.
struct ClientModel::ImWindow {
  std::string with;  // ANSI
  Hwnd window = 0, conversation = 0, reply = 0, send = 0;
  std::uint64_t serial = 0;          // tells this window from a later one
  bool complete = false;             // all its steps are built
  std::vector<std::string> waiting;  // ANSI texts that came before the pane shows them
};

// The recipient is fixed when the window is built: a click on Send uses this field and does not
// read the recipient's box again.
struct ClientModel::SendIm {
  std::string to;  // ANSI
  Hwnd window = 0, message = 0, send = 0;
};

namespace {

constexpr int kIcons = 9;  // the ninth is Send
constexpr const char* kNoticeText = "The member you tried to reach is not currently signed on.";
constexpr std::uint32_t kCarriageReturn = 13;

}  // namespace

ClientModel::ClientModel(ClientHost& host, ClientObserver* observer)
    : host_(host), observer_(observer) {}

ClientModel::~ClientModel() = default;

void ClientModel::Changed() {
  if (observer_) observer_->Changed();
}

// True means the host has the event and the caller must return. The event calls the same method
// again with taking_event_ set, so this gives false the second time and the method does its work.
// An event raised while another is being taken in therefore runs directly. The host may keep an
// event longer than the model lives, hence the weak pointer.
bool ClientModel::TakenByHost(std::function<void()> event) {
  if (taking_event_) return false;
  const std::weak_ptr<int> alive = alive_;
  host_.WhenAnswering([this, alive, event = std::move(event)] {
    if (alive.expired()) return;
    // The destructor clears the flag even if the event throws; left set, it would make later
    // events bypass a hang.
    struct Taking {
      bool& flag;
      ~Taking() { flag = false; }
    } taking{taking_event_ = true};
    event();
  });
  return true;
}

Hwnd ClientModel::Make(Hwnd parent, const char* cls, const std::string& text) {
  return host_.Create(parent, ClientHost::Kind::Control, cls, text);
}

Hwnd ClientModel::MakeTextBox(Hwnd parent) {
  return host_.Create(parent, ClientHost::Kind::TextBox, cls::RichText, "");
}

Hwnd ClientModel::MakeInner(const std::string& caption) {
  return host_.Create(mdi_, ClientHost::Kind::Inner, cls::Child, caption);
}

// Does nothing while the client runs, and stops early if the host cannot make the frame, so a
// later call can try again. Changed comes once, after the whole client stands.
void ClientModel::Start(const ClientSetup& setup) {
  if (Running()) return;
  screen_name_ = Utf8ToAnsi(setup.screen_name);
  pane_limit_ = setup.pane_limit;
  im_build_ = setup.im_build;
  frame_ = host_.Create(0, ClientHost::Kind::Frame, cls::Frame, "America  Online");
  if (frame_ == 0) return;
  mdi_ = host_.Create(frame_, ClientHost::Kind::MdiArea, cls::MdiClient, "");
  const Hwnd toolbar = Make(frame_, cls::Toolbar);
  const Hwnd inner = Make(toolbar, cls::InnerToolbar);
  const Hwnd combo = Make(inner, cls::Combobox);
  keyword_box_ = host_.Create(combo, ClientHost::Kind::Keyword, cls::Edit, "");
  // Made before the rooms, so it lies beneath them. The caption is still UTF-8 here, as
  // MakeWelcome converts it.
  if (setup.welcome) {
    MakeWelcome(setup.welcome_caption.value_or("Welcome, " + setup.screen_name + "!"));
  }
  // Each room opened comes on top, so the first is opened last.
  for (auto it = setup.rooms.rbegin(); it != setup.rooms.rend(); ++it) MakeRoom(*it);
  Changed();
}

void ClientModel::MakeWelcome(const std::string& caption) {
  const Hwnd window = MakeInner(Utf8ToAnsi(caption));
  welcome_ = window;
  Make(window, cls::Icon);
  Make(window, cls::Static);
}

Hwnd ClientModel::MakeRoom(const std::string& name) {
  auto room = std::make_unique<Room>();
  room->name = Utf8ToAnsi(name);
  room->window = MakeInner(room->name);
  // Found in the order made: chat pane, input box, people list, icons, title.
  room->pane = MakeTextBox(room->window);
  room->input = MakeTextBox(room->window);
  room->people = Make(room->window, cls::Listbox);
  for (int i = 0; i < 3; ++i) Make(room->window, cls::Icon);
  Make(room->window, cls::Static, room->name);
  // The user counts as the first member, so a line said under the same name does not list it
  // twice.
  room->members.push_back(screen_name_);
  room->present.insert(screen_name_);
  // Copied first, because room is empty once it has been moved into the map.
  const Hwnd window = room->window;
  rooms_[window] = std::move(room);
  return window;
}

// The window goes into none of the maps, so TopRoom passes over it; ChildClosed still closes it,
// by its parent.
void ClientModel::OpenBareChild(const std::string& caption,
                                const std::vector<std::string>& classes) {
  if (!Running()) return;
  const Hwnd window = MakeInner(Utf8ToAnsi(caption));
  for (const std::string& c : classes) Make(window, c.c_str());
}

// Walks the inner windows from the top and takes the first that is a room: with an IM over room B
// over room A, it gives B. The pointer holds only until that room is erased from rooms_.
ClientModel::Room* ClientModel::TopRoom() const {
  if (mdi_ == 0) return nullptr;
  host_.ChildrenInto(mdi_, children_);
  for (Hwnd child : children_) {
    auto it = rooms_.find(child);
    if (it != rooms_.end()) return it->second.get();
  }
  return nullptr;
}

ClientModel::ImWindow* ClientModel::ImFrom(const std::string& name) {
  if (const auto it = im_from_.find(name); it != im_from_.end()) return ims_.at(it->second).get();
  // One the desktop had no room for, kept under no window.
  const auto none = ims_.find(0);
  return none != ims_.end() && none->second->with == name ? none->second.get() : nullptr;
}

namespace {

// A kept buffer taken for one use: empty, with the room it had. Taken rather
// than used in place, since the host's notices may bring a line in meanwhile.
std::string Borrow(std::string& kept) {
  std::string buffer = std::move(kept);
  buffer.clear();
  return buffer;
}

// Gives it back, unless a rare long text made it large.
void GiveBack(std::string& kept, std::string&& buffer) {
  // A larger buffer is simply freed with the caller's string, and the next Borrow starts small.
  if (buffer.capacity() <= 65536) kept = std::move(buffer);
}

}  // namespace

void ClientModel::AppendLine(Hwnd pane, const std::string& name, const std::string& text) {
  std::string line = Borrow(line_buffer_);
  AppendPaneLine(line, name, text);
  host_.AppendText(pane, line);
  GiveBack(line_buffer_, std::move(line));
}

void ClientHost::AppendCappedLine(Hwnd window, const std::string& line, std::size_t limit) {
  SetText(window, WithCappedLine(Text(window), line, limit));
}

// A limit of 0 means the pane grows without a cap.
void ClientModel::AppendRoomLine(Room& room, const std::string& name, const std::string& text) {
  if (pane_limit_ == 0) return AppendLine(room.pane, name, text);
  // One update, as the client makes it: the line comes and old lines go at once.
  std::string line = Borrow(line_buffer_);
  AppendPaneLine(line, name, text);
  host_.AppendCappedLine(room.pane, line, pane_limit_);
  GiveBack(line_buffer_, std::move(line));
}

void ClientModel::Say(const std::string& name, const std::string& text) {
  if (TakenAtOnce([&] { Say(name, text); })) return;
  // While it is taken in, the copies a handing over would make are not made.
  if (!taking_event_ && TakenByHost([=, this] { Say(name, text); })) return;
  Room* room = TopRoom();
  if (room == nullptr) return;
  const std::string who = Utf8ToAnsi(name);
  if (room->present.insert(who).second) {
    room->members.push_back(who);
  }
  // The line is made in one buffer, its text turned into the code page in
  // place: a long line said costs the pane's copy and this one.
  std::string line = Borrow(line_buffer_);
  line.append(who);
  ShowName(line, 0);
  line += ":\t";
  const std::size_t at = line.size();
  AppendUtf8ToAnsi(line, text);
  BlankBreaks(line, at);
  line += "\r\n";
  if (pane_limit_ == 0) {
    host_.AppendText(room->pane, line);
  } else {
    // One update, as the client makes it: the line comes and old lines go at once.
    host_.AppendCappedLine(room->pane, line, pane_limit_);
  }
  GiveBack(line_buffer_, std::move(line));
  Changed();
}

void ClientModel::Im(const std::string& from, const std::string& text) {
  if (TakenByHost([=, this] { Im(from, text); })) return;
  if (!Running()) return;
  const std::string who = Utf8ToAnsi(from);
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
    im->waiting.push_back(Utf8ToAnsi(text));
    im->window = MakeInner(">Instant Message From: " + who);
    const Hwnd window = im->window;
    const std::uint64_t serial = im->serial;
    if (window != 0) im_from_.emplace(who, window);
    ims_[window] = std::move(im);
    if (im_build_ <= 0) {
      BuildIm(window, serial, 1);
      BuildIm(window, serial, 2);
    } else {
      ScheduleBuild(window, serial, 1);
    }
  }
  Changed();
}

void ClientModel::ImAdd(ImWindow& im, const std::string& text) {
  if (im.complete) {
    AppendLine(im.conversation, im.with, text);
  } else {
    im.waiting.push_back(text);
  }
}

// A new IM window is built as a client across processes builds it: the window
// and its caption, then (step 1) its panes and icons, then (step 2) the first
// message in its conversation pane, each step im_build_ after the one before.
void ClientModel::BuildIm(Hwnd window, std::uint64_t serial, int step) {
  auto it = ims_.find(window);
  if (it == ims_.end() || it->second->serial != serial) return;  // closed meanwhile
  ImWindow& im = *it->second;
  if (step == 1) {
    im.conversation = MakeTextBox(im.window);
    im.reply = MakeTextBox(im.window);
    for (int i = 1; i <= kIcons; ++i) {
      const Hwnd icon = Make(im.window, cls::Icon);
      if (i == kIcons) {
        im.send = icon;
        im_send_icons_.emplace(icon, window);
      }
    }
  } else {
    im.complete = true;
    for (const std::string& text : std::exchange(im.waiting, {})) {
      AppendLine(im.conversation, im.with, text);
    }
  }
  if (im_build_ > 0) {
    Changed();
    if (step == 1) ScheduleBuild(window, serial, 2);
  }
}

void ClientModel::ScheduleBuild(Hwnd window, std::uint64_t serial, int step) {
  const std::weak_ptr<int> alive = alive_;
  host_.After(im_build_, [this, alive, window, serial, step] {
    if (!alive.expired()) BuildIm(window, serial, step);
  });
}

void ClientModel::RoomOpen(const std::string& name) {
  if (TakenByHost([=, this] { RoomOpen(name); })) return;
  if (!Running()) return;
  MakeRoom(name);
  Changed();
}

void ClientModel::RoomClose() {
  if (TakenByHost([this] { RoomClose(); })) return;
  Room* room = TopRoom();
  if (room == nullptr) return;
  // Copied because erasing frees the Room. The room leaves the map before its window is destroyed,
  // so whoever looks during the destroying no longer finds it.
  const Hwnd window = room->window;
  rooms_.erase(window);
  host_.Destroy(window);
  Changed();
}

// Closes the topmost window whose caption starts with the welcome prefix, and only that one. The
// frame, rooms and IM windows stay, and so does a welcome window given a caption without that
// prefix.
void ClientModel::SignOff() {
  if (TakenByHost([this] { SignOff(); })) return;
  if (!Running()) return;
  for (Hwnd child : host_.Children(mdi_)) {
    // A room may be named like the welcome window; signing off closes no room.
    if (!rooms_.count(child) && host_.Text(child).rfind(kWelcomePrefix, 0) == 0) {
      if (child == welcome_) welcome_ = 0;
      host_.Destroy(child);
      break;
    }
  }
  Changed();
}

void ClientModel::SignOn(const std::string& name) {
  if (TakenByHost([=, this] { SignOn(name); })) return;
  if (!Running()) return;
  // Rooms already open keep the earlier name among their members; lines typed from now on carry
  // the new one.
  screen_name_ = Utf8ToAnsi(name);
  MakeWelcome(kWelcomePrefix + name + "!");
  Changed();
}

void ClientModel::Hang(Millis duration) {
  if (!Running()) return;
  host_.Hang(duration);
}

void ClientModel::Quit() {
  if (!Running()) return;
  const Hwnd frame = frame_, notice = notice_;
  // Forget everything first: destroying tells the program's listener, which
  // may look the client up again at once.
  frame_ = mdi_ = keyword_box_ = notice_ = notice_button_ = pressed_icon_ = welcome_ = 0;
  button_pressed_ = false;
  rooms_.clear();
  ims_.clear();
  im_from_.clear();
  im_send_icons_.clear();
  send_ims_.clear();
  ims_on_ = true;
  notice_next_send_ = ignore_keywords_ = false;
  if (notice != 0) host_.Destroy(notice);
  host_.Destroy(frame);
  Changed();
}

// An empty result marks a message the model does not act on; a value is the answer to one it has
// dealt with.
std::optional<LResult> ClientModel::Handle(Hwnd window, std::uint32_t msg, WParam wparam,
                                           LParam) {
  switch (msg) {
    case wm::Char: {
      const bool room_input = std::any_of(rooms_.begin(), rooms_.end(),
                                          [&](const auto& r) { return r.second->input == window; });
      if (window != keyword_box_ && !room_input) return std::nullopt;
      if (wparam == kCarriageReturn) {
        if (window == keyword_box_) {
          KeywordEnter(window);
        } else {
          RoomInputEnter(window);
        }
      } else if (wparam >= 32) {
        host_.AppendText(window, std::string(1, static_cast<char>(wparam)));
      }
      // A real client may send messages of its own before it answers ours
      // (after taking the character, so that what a sender that gave up on
      // us sends next comes after it).
      if (call_back_) host_.CallBack();
      return 0;
    }
    // A control acts on a press and a release on it, never on a release alone.
    case wm::LButtonDown:
      if (!host_.IsClass(window, cls::Icon)) return std::nullopt;
      pressed_icon_ = window;
      return 0;
    case wm::LButtonUp: {
      if (!host_.IsClass(window, cls::Icon)) return std::nullopt;
      // Press icon A, release on B, then release on A: no click, as the release on B already
      // cleared the press. It is cleared before IconClicked, which may destroy the icon along with
      // its window.
      const bool pressed = pressed_icon_ == window;
      pressed_icon_ = 0;
      if (pressed) IconClicked(window);
      return 0;
    }
    case wm::KeyDown:
      if (window != notice_button_ || wparam != kVkSpace) return std::nullopt;
      button_pressed_ = true;
      return 0;
    case wm::KeyUp:
      if (window != notice_button_ || wparam != kVkSpace) return std::nullopt;
      if (std::exchange(button_pressed_, false)) DismissNotice();
      return 0;
    // The frame gets the same answer of 0, although ChildClosed leaves it open.
    case wm::Close:
      ChildClosed(window);
      return 0;
    default:
      return std::nullopt;
  }
}

void ClientModel::RoomInputEnter(Hwnd input) {
  Room* taker = nullptr;
  for (auto& [w, room] : rooms_) {
    if (room->input == input) taker = room.get();
  }
  if (taker == nullptr) return;
  const std::string line = host_.Text(input);
  if (observer_) {
    // The line goes to the room that owns the input box, which need not be the top one; the
    // observer is told which case it is.
    if (taker == TopRoom()) {
      observer_->Chat(AnsiToUtf8(line));
    } else {
      observer_->ChatOther(AnsiToUtf8(taker->name), AnsiToUtf8(line));
    }
  }
  host_.SetText(input, "");
  AppendRoomLine(*taker, screen_name_, line);
  Changed();
}

void ClientModel::KeywordEnter(Hwnd box) {
  const std::string keyword = Trim(host_.Text(box));
  // Emptied even when keywords are being ignored; in that case the observer hears nothing.
  host_.SetText(box, "");
  if (ignore_keywords_) return;
  if (observer_) observer_->Keyword(AnsiToUtf8(keyword));
  const std::string_view prefix = kImKeywordPrefix;
  // A keyword shorter than the prefix compares unequal and leaves here, so the substr below stays
  // in range. The bare prefix gives an empty recipient.
  if (keyword.compare(0, prefix.size(), prefix) != 0) return;
  auto send = std::make_unique<SendIm>();
  send->to = keyword.substr(prefix.size());
  send->window = MakeInner(kSendImCaption);
  Make(send->window, cls::Static);
  for (int i = 1; i <= kIcons; ++i) {
    const Hwnd icon = Make(send->window, cls::Icon);
    if (i == kIcons) send->send = icon;
  }
  send->message = MakeTextBox(send->window);
  Make(send->window, "_AOL_Edit", send->to);
  const Hwnd window = send->window;
  send_ims_[window] = std::move(send);
  Changed();
}

void ClientModel::IconClicked(Hwnd icon) {
  for (auto& [window, send] : send_ims_) {
    if (send->send != icon) continue;
    if (notice_next_send_) {
      notice_next_send_ = false;
      ShowNotice();
      return;
    }
    const std::string to = send->to;
    const std::string text = host_.Text(send->message);
    if (observer_) observer_->ImSent(AnsiToUtf8(to), AnsiToUtf8(text));
    if (to == "$IM_OFF" || to == "$IM_ON") {
      ims_on_ = to == "$IM_ON";
      if (observer_) observer_->ImsSwitched(ims_on_);
    }
    const Hwnd closing = window;
    send_ims_.erase(closing);
    host_.Destroy(closing);
    Changed();
    return;
  }
  if (const auto sent = im_send_icons_.find(icon); sent != im_send_icons_.end()) {
    ImWindow* const im = ims_.at(sent->second).get();
    const std::string text = host_.Text(im->reply);
    if (observer_) observer_->ImReply(AnsiToUtf8(im->with), AnsiToUtf8(text));
    host_.SetText(im->reply, "");
    AppendLine(im->conversation, screen_name_, text);
    Changed();
    return;
  }
}

// One notice at a time. The host makes the OK button itself, so it is searched for among the
// children; Handle needs its handle to recognise the Space key.
void ClientModel::ShowNotice() {
  if (notice_ != 0) return;
  notice_ = host_.Create(0, ClientHost::Kind::Notice, cls::Dialog, kNoticeText);
  if (notice_ == 0) return;
  for (Hwnd child : host_.Children(notice_)) {
    if (host_.IsClass(child, cls::Button)) notice_button_ = child;
  }
  button_pressed_ = false;
  if (observer_) observer_->Notice(kNoticeText);
  Changed();
}

void ClientModel::DismissNotice() {
  if (notice_ == 0) return;
  const Hwnd box = notice_;
  // Cleared before destroying, so a second call made meanwhile finds no notice and returns.
  notice_ = notice_button_ = 0;
  host_.Destroy(box);
  if (observer_) observer_->NoticeDismissed();
  Changed();
}

void ClientModel::ChildClosed(Hwnd window) {
  if (window == notice_) {
    notice_ = notice_button_ = 0;
    host_.Destroy(window);
  } else if (auto im = ims_.find(window); im != ims_.end()) {
    const std::string with = im->second->with;
    im_from_.erase(with);
    im_send_icons_.erase(im->second->send);
    ims_.erase(im);
    host_.Destroy(window);
    if (observer_) observer_->ImClosed(AnsiToUtf8(with));
  } else if (mdi_ != 0 && host_.Parent(window) == mdi_) {
    rooms_.erase(window);
    send_ims_.erase(window);
    host_.Destroy(window);
  } else {
    return;  // the frame and the controls do not close on their own
  }
  Changed();
}

std::vector<std::string> ClientModel::RoomNames() const {
  std::vector<std::string> names;
  if (mdi_ == 0) return names;
  for (Hwnd child : host_.Children(mdi_)) {
    auto it = rooms_.find(child);
    if (it != rooms_.end()) names.push_back(AnsiToUtf8(it->second->name));
  }
  return names;
}

std::string ClientModel::TopRoomPane() const {
  const Room* room = TopRoom();
  return room ? AnsiToUtf8(host_.Text(room->pane)) : std::string();
}

std::vector<std::string> ClientModel::TopRoomPeople() const {
  std::vector<std::string> people;
  if (const Room* room = TopRoom()) {
    for (const auto& member : room->members) people.push_back(AnsiToUtf8(member));
  }
  return people;
}

// Topmost first. An IM has no pane before build step 1 and an empty one until step 2, so its text
// is empty in both stages.
std::vector<ClientModel::ImView> ClientModel::ImWindows() const {
  std::vector<ImView> views;
  if (mdi_ == 0) return views;
  for (Hwnd child : host_.Children(mdi_)) {
    auto it = ims_.find(child);
    if (it == ims_.end()) continue;
    const ImWindow& im = *it->second;
    views.push_back({AnsiToUtf8(im.with),
                     im.conversation ? AnsiToUtf8(host_.Text(im.conversation)) : std::string()});
  }
  return views;
}

int ClientModel::SendImWindows() const { return static_cast<int>(send_ims_.size()); }

}  // namespace rovanta
