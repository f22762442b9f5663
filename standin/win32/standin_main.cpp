// rovanta-standin.exe: the stand-in chat client as a real Win32 program, for
// driving the Windows build from outside across processes. It registers the
// client's window classes and answers the program's messages as the stand-in
// on the simulated desktop does (standin/standin_client.cpp); the two keep the
// same window trees, found in the same order.
//
//   rovanta-standin.exe            a client signed on as "Jo Smith" in "Lobby 12"
//   rovanta-standin.exe --control  no client until told; a control channel of
//                                  lines on standard input and output
//
// Control lines (words and quoted strings, as in standin/control_line.h):
//   start "NAME" welcome|no-welcome "WELCOME CAPTION" "ROOM"...  (the first room on top)
//   say "NAME" "TEXT" | im "FROM" "TEXT" | room-open "NAME" | room-close
//   signoff | signon "NAME" | hang MS | notice-next | ignore-keywords
//   child "CAPTION" CLASS...     a bare inner window with one child per class
//   pane | send-ims | notice-shown | ims | sync | quit
// Every command is answered by one line "= ok [FIELDS]" or "= error "WHY"".
// What the client does is reported as it happens, by lines "! KIND FIELDS"
// with the kinds of the simulator's trace (chat, keyword, im-sent, ...).
// Standard input at its end ends the program.
#include "platform/win32/windows_api.h"
//
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/client_ops.h"
#include "platform/text.h"
#include "standin/client_text.h"
#include "standin/control_line.h"

namespace rovanta {
namespace {

namespace cls = client_class;

// Both loops that make icons count from 1, so the icon with i == kIcons is the last one made and
// the one whose click sends.
constexpr int kIcons = 9;  // the ninth is Send
// WM_APP and up is the range Windows leaves to applications, so neither message can collide with a
// system one. kControlLine carries a heap string in lparam; kControlEnd carries nothing.
constexpr UINT kControlLine = WM_APP + 1;
constexpr UINT kControlEnd = WM_APP + 2;
constexpr const char* kControlClass = "RovantaStandinControl";
constexpr const char* kNoticeText = "The member you tried to reach is not currently signed on.";

// Windows of the client with nothing to do of their own.
constexpr const char* kPlainClasses[] = {cls::Toolbar, cls::InnerToolbar, cls::Combobox,
                                         cls::Listbox, cls::Static, "_AOL_Edit"};

// Set first thing in Main, since class registration and every window creation pass it on.
HINSTANCE instance;
// Stays invalid unless the control channel is on, which makes Emit do nothing in a plain run: the
// client can report events without asking whether anyone listens.
HANDLE out = INVALID_HANDLE_VALUE;

// Text and newline go out in a single write. Only the window thread gets here, as the reader
// thread just posts messages, so replies and events need no lock to keep their lines apart.
void Emit(const std::string& line) {
  if (out == INVALID_HANDLE_VALUE || out == nullptr) return;
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void Event(std::string_view kind, std::vector<std::string> fields = {}) {
  Emit("! " + EventLine(kind, fields));
}

// The buffer has one byte more than the reported length for the terminator, then shrinks to what
// was really copied. For "abc" that is 4 bytes, 3 copied, size 3; an empty or failed read gives
// "".
std::string TextOf(HWND window) {
  const int length = GetWindowTextLengthA(window);
  std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
  const int got = GetWindowTextA(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(got, 0)));
  return text;
}


// The client keeps its strings in ANSI and the control channel speaks UTF-8, so text is converted
// here on its way out and by Ansi on its way in.
std::string Utf8(const std::string& ansi) { return AnsiToUtf8(ansi); }

class Client {
 public:
  struct Room {
    std::string name;  // ANSI, as every string of the client
    HWND window = nullptr, pane = nullptr, input = nullptr;
  };
  // An open conversation with one member. Im looks for an entry by `with` before it makes a
  // window, so a member has at most one.
  struct ImWindow {
    std::string with;
    HWND window = nullptr, conversation = nullptr, reply = nullptr, send = nullptr;
  };
  // A window for writing a new IM. The addressee is kept here as the keyword gave it, and
  // IconClicked reads it from here rather than from the address box.
  struct SendIm {
    std::string to;
    HWND window = nullptr, message = nullptr, send = nullptr;
  };

  bool control = false;

  // frame_ is set once by Start and not cleared again, so a client that has started counts as
  // running until the program ends, even after SignOff.
  bool Running() const { return frame_ != nullptr; }

  void Start(const std::string& name, bool welcome, const std::string& caption,
             const std::vector<std::string>& rooms) {
    // A second start changes nothing, though Command still answers it with ok.
    if (Running()) return;
    screen_name_ = name;
    frame_ = CreateWindowExA(0, cls::Frame, "America  Online", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                             40, 40, 800, 600, nullptr, nullptr, instance, nullptr);
    // The MDI client window class requires this structure as its creation parameter; inner windows
    // get their child ids from 1000 up.
    CLIENTCREATESTRUCT ccs{};
    ccs.idFirstChild = 1000;
    mdi_ = CreateWindowExA(0, cls::MdiClient, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                           0, 40, 800, 540, frame_, nullptr, instance, &ccs);
    const HWND toolbar = Make(frame_, cls::Toolbar, "");
    const HWND inner = Make(toolbar, cls::InnerToolbar, "");
    const HWND combo = Make(inner, cls::Combobox, "");
    // The keyword box is a standard edit control inside the combo box, inside both toolbars. Its
    // class is not registered here, so its messages reach the client only through the procedure
    // swapped in next.
    keyword_box_ = Make(combo, cls::Edit, "");
    // The old procedure is kept because KeywordProc hands it all it does not take itself.
    edit_proc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(keyword_box_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&KeywordProc)));
    // Shown without being activated, so starting the client does not take the focus from the
    // program that drives it.
    ShowWindow(frame_, SW_SHOWNOACTIVATE);
    if (welcome) MakeWelcome(caption);
    // Each new inner window lands on top, so the rooms are made last to first. With rooms "A" and
    // "B", B is made first and A then covers it, which makes A the top room. The welcome window,
    // made earlier, lies beneath both.
    for (auto it = rooms.rbegin(); it != rooms.rend(); ++it) MakeRoom(*it);
  }

  HWND Make(HWND parent, const char* cls, const std::string& text) {
    return CreateWindowExA(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent,
                           nullptr, instance, nullptr);
  }

  // An inner window goes on top and becomes the active one, as in the client.
  HWND MakeInner(const std::string& caption) {
    return CreateMDIWindowA(cls::Child, caption.c_str(), WS_VISIBLE, CW_USEDEFAULT,
                            CW_USEDEFAULT, 300, 200, mdi_, instance, 0);
  }

  // Inner windows are destroyed through the MDI client, which then activates the next one; a bare
  // DestroyWindow would leave its bookkeeping behind. Callers remove their map entry first,
  // because Windows may give a freed handle to a later window.
  void DestroyInner(HWND window) { SendMessageA(mdi_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0); }

  std::vector<HWND> InnerWindows() const {
    std::vector<HWND> all;
    // The search passes from sibling to sibling in z-order, so the list runs from the topmost
    // window down. TopRoom and ImViews rely on that. Handles are collected before anything is
    // destroyed, so a caller may close one while it walks the list.
    for (HWND w = FindWindowExA(mdi_, nullptr, cls::Child, nullptr); w;
         w = FindWindowExA(mdi_, w, cls::Child, nullptr)) {
      all.push_back(w);
    }
    return all;
  }

  void MakeWelcome(const std::string& caption) {
    const HWND window = MakeInner(caption);
    Make(window, cls::Icon, "");
    Make(window, cls::Static, "");
  }

  void MakeRoom(const std::string& name) {
    Room room;
    room.name = name;
    room.window = MakeInner(name);
    // Children are found in the order they are made: chat pane, input box,
    // people list, icons, title.
    room.pane = Make(room.window, cls::RichText, "");
    room.input = Make(room.window, cls::RichText, "");
    Make(room.window, cls::Listbox, "");
    for (int i = 0; i < 3; ++i) Make(room.window, cls::Icon, "");
    Make(room.window, cls::Static, name);
    // Stored under the inner window's handle, the key by which TopRoom and ChildClosed look a room
    // up.
    rooms_[room.window] = room;
  }

  // The topmost inner window that is a room; IM, welcome and bare windows above it are passed
  // over. Gives null when no room is open or no client has started, and callers then do nothing.
  // The pointer holds until that room is erased.
  Room* TopRoom() {
    for (HWND w : InnerWindows()) {
      auto it = rooms_.find(w);
      if (it != rooms_.end()) return &it->second;
    }
    return nullptr;
  }

  void AppendLine(HWND pane, const std::string& name, const std::string& text) {
    // The whole pane is read and set again with the line at its end: name "Ann" and text "hi" add
    // "Ann:\thi\r\n". Setting the text sends WM_SETTEXT, on which TextBoxProc raises its
    // accessibility event.
    SetWindowTextA(pane, (TextOf(pane) + name + ":\t" + OneLine(text) + "\r\n").c_str());
  }

  void Say(const std::string& name, const std::string& text) {
    if (Room* room = TopRoom()) AppendLine(room->pane, name, text);
  }

  void Im(const std::string& from, const std::string& text) {
    if (!Running()) return;
    // While IMs are off, no window is made and no text is kept; the report names only the sender.
    if (!ims_on_) {
      Event("im-held", {Utf8(from)});
      return;
    }
    for (auto& [w, im] : ims_) {
      // A further message from the same member joins the open conversation, and the window keeps
      // its place in the z-order. The names must match exactly, case included.
      if (im.with == from) {
        AppendLine(im.conversation, from, text);
        return;
      }
    }
    ImWindow im;
    im.with = from;
    im.window = MakeInner(">Instant Message From: " + from);
    im.conversation = Make(im.window, cls::RichText, "");
    im.reply = Make(im.window, cls::RichText, "");
    for (int i = 1; i <= kIcons; ++i) {
      const HWND icon = Make(im.window, cls::Icon, "");
      // Only the last of the icons is remembered; a click on one of the others matches no entry in
      // IconClicked and has no effect.
      if (i == kIcons) im.send = icon;
    }
    AppendLine(im.conversation, from, text);
    ims_[im.window] = im;
  }

  void RoomClose() {
    if (Room* room = TopRoom()) {
      // The handle is copied out first, since erasing the entry destroys the Room that the pointer
      // refers to.
      const HWND window = room->window;
      rooms_.erase(window);
      DestroyInner(window);
    }
  }

  void SignOff() {
    if (!Running()) return;
    for (HWND w : InnerWindows()) {
      // Signed on is shown by nothing but a window whose caption begins with "Welcome, ". The
      // topmost such window is destroyed; rooms, IMs and the screen name stay as they are.
      if (TextOf(w).rfind("Welcome, ", 0) == 0) {
        DestroyInner(w);
        return;
      }
    }
  }

  void SignOn(const std::string& name) {
    if (!Running()) return;
    screen_name_ = name;
    // The caption has the beginning that SignOff searches for, so a later sign-off finds this
    // window.
    MakeWelcome("Welcome, " + name + "!");
  }

  void Child(const std::string& caption, const std::vector<std::string>& classes) {
    if (!Running()) return;
    const HWND window = MakeInner(caption);
    for (const std::string& c : classes) Make(window, c.c_str(), "");
  }

  // Messages to the client's windows. Gives false to leave one to the default.
  bool Handle(HWND window, UINT msg, WPARAM wparam, LRESULT& result) {
    // ClientProc passes every message here, while the frame, inner window and keyword box
    // procedures pass just the ones they need handled. A message that is taken gives 0 as its
    // result.
    result = 0;
    switch (msg) {
      case WM_CHAR:
        // Characters are taken over whole in the keyword box and the room inputs: Enter (13)
        // submits, codes from 32 up are added at the end of the text, and other control codes are
        // swallowed. The caret plays no part. Other boxes, such as the reply box, leave characters
        // to their default procedure.
        if (window == keyword_box_ || IsRoomInput(window)) {
          if (wparam == 13) {
            if (window == keyword_box_) {
              KeywordEnter();
            } else {
              RoomInputEnter(window);
            }
          } else if (wparam >= 32) {
            SetWindowTextA(window, (TextOf(window) + static_cast<char>(wparam)).c_str());
          }
          return true;
        }
        return false;
      case WM_LBUTTONUP:
        if (!IsClass(window, cls::Icon)) return false;
        IconClicked(window);
        return true;
      case WM_CLOSE:
        // Taken for every window that passes it on, even where ChildClosed does nothing; the
        // default procedure would otherwise destroy the window.
        ChildClosed(window);
        return true;
      default:
        return false;
    }
  }

  void ShowNotice() {
    // One notice at a time: a request while one is up makes no second box and reports nothing.
    if (notice_) return;
    notice_ = MakeNotice();
    Event("notice", {kNoticeText});
  }

  void NoticeButton() {
    if (!notice_) return;
    const HWND box = notice_;
    // Cleared before the box is destroyed, so a message that arrives during destruction finds no
    // notice and cannot dismiss it twice.
    notice_ = nullptr;
    DestroyWindow(box);
    Event("notice-dismissed");
  }

  // Closing by the title bar removes the box as the button does, but reports no notice-dismissed,
  // so a driver can tell the two apart.
  void NoticeClosed() {
    if (!notice_) return;
    const HWND box = notice_;
    notice_ = nullptr;
    DestroyWindow(box);
  }

  std::string TopRoomPane() {
    Room* room = TopRoom();
    return room ? TextOf(room->pane) : std::string();
  }
  int SendImWindows() const { return static_cast<int>(send_ims_.size()); }
  bool NoticeShown() const { return notice_ != nullptr; }
  // Two fields for each open IM window, the member and then the conversation so far, topmost
  // window first. With none open the list is empty and the reply is a bare ok.
  std::vector<std::string> ImViews() {
    std::vector<std::string> fields;
    for (HWND w : InnerWindows()) {
      auto it = ims_.find(w);
      if (it == ims_.end()) continue;
      fields.push_back(Utf8(it->second.with));
      fields.push_back(Utf8(TextOf(it->second.conversation)));
    }
    return fields;
  }

  bool notice_next_send = false;
  bool ignore_keywords = false;
  HWND frame() const { return frame_; }

 private:
  static LRESULT CALLBACK KeywordProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

  static bool IsClass(HWND window, const char* name) {
    char buffer[64] = {};
    GetClassNameA(window, buffer, sizeof buffer);
    // Windows compares class names without regard to case, so this does too.
    return lstrcmpiA(buffer, name) == 0;
  }

  bool IsRoomInput(HWND window) const {
    for (const auto& [w, room] : rooms_) {
      if (room.input == window) return true;
    }
    return false;
  }

  void RoomInputEnter(HWND input) {
    Room* taker = nullptr;
    for (auto& [w, room] : rooms_) {
      if (room.input == input) taker = &room;
    }
    if (!taker) return;
    // Copied before the box is emptied, because the pane needs it afterwards. An empty box is
    // submitted as well and adds a line with a name and no text.
    const std::string line = TextOf(input);
    // A line sent in a room that lies under another is reported with its room's name, so a driver
    // can see that the text went to a room other than the top one.
    if (taker == TopRoom()) {
      Event("chat", {Utf8(line)});
    } else {
      Event("chat-other", {Utf8(taker->name), Utf8(line)});
    }
    SetWindowTextA(input, "");
    AppendLine(taker->pane, screen_name_, line);
  }

  void KeywordEnter() {
    const std::string keyword = Trim(TextOf(keyword_box_));
    // Emptied even when keywords are ignored: the box looks the same either way, and only the
    // missing event and window show the difference.
    SetWindowTextA(keyword_box_, "");
    if (ignore_keywords) return;
    Event("keyword", {Utf8(keyword)});
    const std::string_view prefix = kImKeywordPrefix;
    // A keyword shorter than the prefix compares unequal and ends here too. Past this point the
    // rest of the keyword is the addressee, which may be empty.
    if (keyword.compare(0, prefix.size(), prefix) != 0) return;
    SendIm send;
    send.to = keyword.substr(prefix.size());
    send.window = MakeInner(kSendImCaption);
    Make(send.window, cls::Static, "");
    for (int i = 1; i <= kIcons; ++i) {
      const HWND icon = Make(send.window, cls::Icon, "");
      if (i == kIcons) send.send = icon;
    }
    send.message = Make(send.window, cls::RichText, "");
    Make(send.window, "_AOL_Edit", send.to);
    send_ims_[send.window] = send;
  }

  void IconClicked(HWND icon) {
    for (auto& [window, send] : send_ims_) {
      if (send.send != icon) continue;
      // Works for one click. The notice takes the place of the sending: nothing is reported as
      // sent, and the window stays open with its text, so a second click sends it.
      if (notice_next_send) {
        notice_next_send = false;
        ShowNotice();
        return;
      }
      const std::string to = send.to;
      const std::string text = TextOf(send.message);
      Event("im-sent", {Utf8(to), Utf8(text)});
      // These two addressees are switches: an IM to "$IM_OFF" makes Im hold incoming messages
      // until one goes to "$IM_ON". The im-sent event comes first, then the ims event with the new
      // state.
      if (to == "$IM_OFF" || to == "$IM_ON") {
        ims_on_ = to == "$IM_ON";
        Event("ims", {ims_on_ ? "on" : "off"});
      }
      // `window` refers to the key inside the map entry, so the handle is copied before the entry
      // is erased. The loop must not go on after that, as its iterator is gone.
      const HWND closing = window;
      send_ims_.erase(closing);
      DestroyInner(closing);
      return;
    }
    for (auto& [window, im] : ims_) {
      if (im.send != icon) continue;
      const std::string text = TextOf(im.reply);
      Event("im-reply", {Utf8(im.with), Utf8(text)});
      // A reply leaves its window open: the box is emptied and the text joins the conversation
      // under the client's own name.
      SetWindowTextA(im.reply, "");
      AppendLine(im.conversation, screen_name_, text);
      return;
    }
  }

  void ChildClosed(HWND window) {
    if (auto im = ims_.find(window); im != ims_.end()) {
      // Copied for the event, which is sent once both the entry and the window are gone.
      const std::string with = im->second.with;
      ims_.erase(im);
      DestroyInner(window);
      Event("im-closed", {Utf8(with)});
    } else if (GetParent(window) == mdi_) {
      // Rooms, send windows, the welcome window and bare ones share this path; erasing a key that
      // a map does not hold does nothing.
      rooms_.erase(window);
      send_ims_.erase(window);
      // With a control channel the frame ignores WM_CLOSE, and the program ends by quit or by the
      // end of input.
      DestroyInner(window);
    } else if (window == frame_ && !control) {
      PostQuitMessage(0);
    }
    // The frame and the controls do not close on their own.
  }

  HWND MakeNotice();

  // All null until Start runs; notice_ is null whenever no notice is up.
  HWND frame_ = nullptr, mdi_ = nullptr, keyword_box_ = nullptr, notice_ = nullptr;
  WNDPROC edit_proc_ = nullptr;
  std::string screen_name_;
  bool ims_on_ = true;
  // The three maps are keyed by inner window, and a window stands in at most one of them. The
  // welcome window and those made by Child stand in none.
  std::map<HWND, Room> rooms_;
  std::map<HWND, ImWindow> ims_;
  std::map<HWND, SendIm> send_ims_;
};

// One global client, because window procedures are plain functions that Windows calls with no
// object to go with them.
Client client;

LRESULT CALLBACK Client::KeywordProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  LRESULT result;
  if (msg == WM_CHAR && client.Handle(hwnd, msg, wparam, result)) return result;
  return CallWindowProcA(client.edit_proc_, hwnd, msg, wparam, lparam);
}

LRESULT CALLBACK ClientProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  LRESULT result;
  if (client.Handle(hwnd, msg, wparam, result)) return result;
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

// The text boxes tell accessibility hooks of each new text, as rich edit
// controls do (Wine's default window procedure does not).
LRESULT CALLBACK TextBoxProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  const LRESULT result = ClientProc(hwnd, msg, wparam, lparam);
  // Raised after the text has been stored, so a hook that reads the box on this event gets the new
  // text.
  if (msg == WM_SETTEXT) NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF);
  return result;
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  LRESULT result;
  if (msg == WM_CLOSE && client.Handle(hwnd, msg, wparam, result)) return result;
  // The MDI client is looked up rather than taken from the client object: the frame receives
  // messages while it is still being created, when no such window exists and null is the right
  // argument.
  return DefFrameProcA(hwnd, client.Running() ? FindWindowExA(hwnd, nullptr, cls::MdiClient, nullptr) : nullptr,
                       msg, wparam, lparam);
}

LRESULT CALLBACK InnerProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  LRESULT result;
  if (msg == WM_CLOSE && client.Handle(hwnd, msg, wparam, result)) return result;
  // MDI children need this default procedure in place of DefWindowProc, as it carries out their
  // activation and sizing within the MDI client.
  return DefMDIChildProcA(hwnd, msg, wparam, lparam);
}

INT_PTR CALLBACK NoticeProc(HWND, UINT msg, WPARAM wparam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK && HIWORD(wparam) == BN_CLICKED) client.NoticeButton();
      return TRUE;
    case WM_CLOSE: client.NoticeClosed(); return TRUE;
    default: return FALSE;
  }
}

// A dialog template in memory: the box, its OK button first, then its text.
HWND Client::MakeNotice() {
  std::vector<WORD> t;
  const auto dword = [&](DWORD v) {
    t.push_back(LOWORD(v));
    t.push_back(HIWORD(v));
  };
  const auto wide = [&](const char* s) {
    // Templates hold UTF-16, and each byte is widened to one unit, which is correct for ASCII text
    // like the notice's.
    for (; *s; ++s) t.push_back(static_cast<unsigned char>(*s));
    t.push_back(0);
  };
  const auto align = [&] {
    // Each item must begin on a DWORD boundary, and t counts WORDs, so an odd size gets one zero
    // word. The "OK" item takes 15 words (4 for styles, 4 for its place, 1 id, 2 class, 3 text, 1
    // for no extra data), so one is added before the text item.
    if (t.size() % 2) t.push_back(0);
  };
  const auto item = [&](DWORD style, short x, short y, short cx, short cy, WORD id,
                        WORD atom, const char* text) {
    align();
    dword(style | WS_CHILD | WS_VISIBLE);
    dword(0);
    for (short v : {x, y, cx, cy}) t.push_back(static_cast<WORD>(v));
    t.push_back(id);
    // 0xFFFF says that a predefined class number follows instead of a class name: 0x0080 is a
    // button, 0x0082 a static text.
    t.push_back(0xFFFF);
    t.push_back(atom);
    wide(text);
    t.push_back(0);
  };
  dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE);
  dword(0);
  // The number of items, which must agree with the calls of `item` below.
  t.push_back(2);
  for (short v : {60, 60, 220, 70}) t.push_back(static_cast<WORD>(v));
  t.push_back(0);  // no menu
  t.push_back(0);  // the dialog class
  wide(kNoticeCaption);
  item(BS_DEFPUSHBUTTON | WS_TABSTOP, 85, 45, 50, 14, IDOK, 0x0080, "OK");
  item(SS_LEFT, 10, 10, 200, 30, 0xFFFF, 0x0082, kNoticeText);
  // A modeless dialog: the call returns at once and the main loop goes on, so control lines are
  // still answered while the notice is up.
  return CreateDialogIndirectParamA(instance, reinterpret_cast<LPCDLGTEMPLATEA>(t.data()),
                                    nullptr, NoticeProc, 0);
}

void Reply(std::vector<std::string> fields = {}) { Emit("= " + EventLine("ok", fields)); }
void ReplyError(const std::string& why) { Emit("= " + EventLine("error", {why})); }

std::string Ansi(const std::string& utf8) { return Utf8ToAnsi(utf8); }

void Command(const std::string& line) {
  const auto words = SplitControlLine(line);
  // Even a line that cannot be split is answered, so a driver that waits for one answer per line
  // does not stall.
  if (!words || words->empty()) return ReplyError("bad line");
  const std::vector<std::string>& w = *words;
  const std::string& verb = w[0];
  // Counts the words after the verb. A known verb with the wrong number of them matches no branch
  // and ends as an unknown command.
  const auto need = [&](std::size_t n) { return w.size() == n + 1; };
  if (verb == "start" && w.size() >= 4) {
    std::vector<std::string> rooms;
    // Words 0 to 3 are the verb, the name, the welcome choice and the caption; any further ones
    // are rooms, and there may be none.
    for (std::size_t i = 4; i < w.size(); ++i) rooms.push_back(Ansi(w[i]));
    client.Start(Ansi(w[1]), w[2] == "welcome", Ansi(w[3]), rooms);
  } else if (verb == "say" && need(2)) {
    client.Say(Ansi(w[1]), Ansi(w[2]));
  } else if (verb == "im" && need(2)) {
    client.Im(Ansi(w[1]), Ansi(w[2]));
  } else if (verb == "room-open" && need(1)) {
    // MakeRoom does not check for itself that there is a client to hold the room, so the check is
    // made here.
    if (client.Running()) client.MakeRoom(Ansi(w[1]));
  } else if (verb == "room-close" && need(0)) {
    client.RoomClose();
  } else if (verb == "signoff" && need(0)) {
    client.SignOff();
  } else if (verb == "signon" && need(1)) {
    client.SignOn(Ansi(w[1]));
  } else if (verb == "hang" && need(1)) {
    // Answered first: the driver's next message waits behind the sleep.
    Reply();
    // Sleeping on the window thread stops every window of the client, as a hung program would.
    // Control lines that arrive meanwhile are still read and wait in the queue. A word that is not
    // a number reads as 0.
    Sleep(static_cast<DWORD>(std::strtoul(w[1].c_str(), nullptr, 10)));
    return;
  } else if (verb == "notice-next" && need(0)) {
    client.notice_next_send = true;
  } else if (verb == "ignore-keywords" && need(0)) {
    client.ignore_keywords = true;
  } else if (verb == "child" && w.size() >= 2) {
    std::vector<std::string> classes(w.begin() + 2, w.end());
    client.Child(Ansi(w[1]), classes);
  } else if (verb == "pane" && need(0)) {
    return Reply({Utf8(client.TopRoomPane())});
  } else if (verb == "send-ims" && need(0)) {
    return Reply({std::to_string(client.SendImWindows())});
  } else if (verb == "notice-shown" && need(0)) {
    return Reply({client.NoticeShown() ? "yes" : "no"});
  } else if (verb == "ims" && need(0)) {
    return Reply(client.ImViews());
  } else if (verb == "sync" && need(0)) {
  } else if (verb == "quit" && need(0)) {
    Reply();
    PostQuitMessage(0);
    return;
  } else {
    return ReplyError("unknown command: " + verb);
  }
  // The answer for commands with nothing to tell, sync included. It says that the line was
  // understood, not that it had an effect: say with no room open gets ok too. Events the command
  // caused were written before it.
  Reply();
}

LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == kControlLine) {
    // Takes over the string that ReadControl allocated, so it is freed once the command has run.
    std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(lparam));
    Command(*line);
    return 0;
  }
  if (msg == kControlEnd) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

// Reads standard input on a thread of its own and hands each line to the
// window thread, in order.
DWORD WINAPI ReadControl(LPVOID param) {
  const HWND control = static_cast<HWND>(param);
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  std::string pending;
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    // A closed pipe shows as a failed read and a file's end as zero bytes; both end the loop.
    if (!ReadFile(in, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
    pending.append(buffer, got);
    // A read may end in the middle of a line or hold several. After "sync\r\npa" one line is
    // posted and "pa" waits; "ne\n" then completes "pane". Text with no newline after it when
    // input ends is not posted.
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      PostMessageA(control, kControlLine, 0, reinterpret_cast<LPARAM>(new std::string(std::move(line))));
    }
  }
  // Posted behind all the lines, and posted messages keep their order, so every command already
  // read runs before the program ends.
  PostMessageA(control, kControlEnd, 0, 0);
  return 0;
}

void RegisterClasses() {
  const auto reg = [](const char* name, WNDPROC proc, UINT style = 0) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    // A system colour used as a brush is given as its index plus one, so that index 0 is not
    // mistaken for no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = name;
    RegisterClassExA(&wc);
  };
  reg(cls::Frame, FrameProc);
  reg(cls::Child, InnerProc);
  reg(cls::RichText, TextBoxProc);
  reg(cls::Icon, ClientProc);
  for (const char* name : kPlainClasses) reg(name, ClientProc);
  reg(kControlClass, ControlProc);
}

int Main(bool control) {
  instance = GetModuleHandleA(nullptr);
  client.control = control;
  RegisterClasses();
  if (control) {
    out = GetStdHandle(STD_OUTPUT_HANDLE);
    // A message-only window: it receives posted messages but is not found among the top-level
    // windows, so the driver's search for the client does not come across it.
    const HWND window = CreateWindowExA(0, kControlClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                        nullptr, instance, nullptr);
    // Started after the window exists, as the thread needs its handle to post to. Closing the
    // thread's handle does not stop the thread; it runs until its input ends or the process exits.
    CloseHandle(CreateThread(nullptr, 0, ReadControl, window, 0, nullptr));
  } else {
    client.Start("Jo Smith", true, "Welcome, Jo Smith!", {"Lobby 12"});
  }
  MSG msg;
  // Zero means that quit was posted and -1 an error; the loop ends on both.
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    // Turns key presses into the WM_CHAR messages that Handle acts on, so real typing and posted
    // characters take the same path.
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}

}  // namespace
}  // namespace rovanta

int main(int argc, char** argv) {
  const bool control = argc > 1 && std::string(argv[1]) == "--control";
  return rovanta::Main(control);
}
