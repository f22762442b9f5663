#include "program/client/client_ops.h"

#include <cstring>
#include <optional>
#include <vector>

#include "core/text.h"

namespace rovanta {
namespace cls = client_class;

Hwnd ClientOps::NthChild(Hwnd parent, const char* cls, int n) {
  if (parent == 0) return 0;
  Hwnd child = 0;
  for (int i = 0; i < n; ++i) {
    child = ws_.FindWindowEx(parent, child, cls, nullptr);
    if (child == 0) return 0;
  }
  return child;
}

Hwnd ClientOps::FindCaptioned(Hwnd parent, const char* cls, std::string_view caption,
                              bool skip_rooms) {
  // user32 matches a caption without regard to letter case, the client's
  // captions are exact: find by class and compare here. One byte more than
  // the caption tells a longer caption apart.
  std::vector<char> buffer(caption.size() + 2, '\0');
  for (Hwnd w = ws_.FindWindowEx(parent, 0, cls, nullptr); w != 0;
       w = ws_.FindWindowEx(parent, w, cls, nullptr)) {
    const int got = ws_.GetWindowText(w, buffer.data(), static_cast<int>(buffer.size()));
    if (got >= 0 && std::string_view(buffer.data(), static_cast<std::size_t>(got)) == caption &&
        !(skip_rooms && IsChatRoom(w))) {
      return w;
    }
  }
  return 0;
}

Hwnd ClientOps::FindMdiArea() {
  const Hwnd frame = ws_.FindWindow(cls::Frame, nullptr);
  if (frame == 0) return 0;
  return ws_.FindWindowEx(frame, 0, cls::MdiClient, nullptr);
}

bool ClientOps::IsChatRoom(Hwnd window) {
  return window != 0 && ws_.FindWindowEx(window, 0, cls::RichText, nullptr) != 0 &&
         ws_.FindWindowEx(window, 0, cls::Listbox, nullptr) != 0 &&
         ws_.FindWindowEx(window, 0, cls::Icon, nullptr) != 0 &&
         ws_.FindWindowEx(window, 0, cls::Static, nullptr) != 0;
}

Hwnd ClientOps::FindChatRoom() {
  const Hwnd mdi = FindMdiArea();
  if (mdi == 0) return 0;
  for (Hwnd child = ws_.FindWindowEx(mdi, 0, cls::Child, nullptr); child != 0;
       child = ws_.FindWindowEx(mdi, child, cls::Child, nullptr)) {
    if (IsChatRoom(child)) return child;
  }
  return 0;
}

Hwnd ClientOps::RoomInput() {
  const bool told = ws_.Notices() == ChangeNotices::Complete;
  const std::uint64_t changes = ws_.TreeChanges();
  if (told && input_kept_ && input_changes_ == changes) return input_;
  // Counted before the look-up: a change while it runs (the client may
  // change its windows between any two calls) makes the next one look again.
  const Hwnd input = NthChild(FindChatRoom(), cls::RichText, 2);
  input_kept_ = told;
  input_changes_ = changes;
  input_ = input;
  return input;
}

void ClientOps::ChatSend(const std::string& text) {
  const Hwnd input = RoomInput();
  if (input == 0) return;
  SendText(ws_, input, Utf8ToAnsi(text));
  ws_.SendMessage(input, wm::Char, 13, 0);
}

ClientOps::Delivery ClientOps::TryChatSend(const std::string& text, int& step, Millis bound) {
  const Hwnd input = RoomInput();
  if (input == 0) return Delivery::Nowhere;
  if (step == 2 && !text.empty()) {
    // A message that timed out is not taken back: the client handles it when
    // it gets to it, before anything sent after it. So once it answers this,
    // an empty box means the return went through late and the line was said.
    const std::optional<LResult> length =
        ws_.TrySendMessage(input, wm::GetTextLength, 0, 0, bound);
    if (!length) return Delivery::NotAnswered;
    if (*length == 0) {
      step = 3;
      return Delivery::Taken;
    }
  }
  // The text again and the carriage return where the return was not taken:
  // the box holds the same text either way.
  const std::string ansi = Utf8ToAnsi(text);
  if (!ws_.TrySendMessage(input, wm::SetText, 0, reinterpret_cast<LParam>(ansi.c_str()), bound))
    return Delivery::NotAnswered;
  if (!ws_.TrySendMessage(input, wm::Char, 13, 0, bound)) {
    step = 2;
    return Delivery::NotAnswered;
  }
  step = 3;
  return Delivery::Taken;
}

Millis RoundToEvenSecond(Millis t) {
  // Floor division, so that the rule holds for any time.
  Millis seconds = t / 1000;
  Millis rest = t % 1000;
  if (rest < 0) {
    rest += 1000;
    --seconds;
  }
  if (rest > 500 || (rest == 500 && seconds % 2 != 0)) ++seconds;
  return seconds * 1000;
}

void ClientOps::Pause(int seconds) {
  const Millis start = RoundToEvenSecond(loop_.Now());
  loop_.WaitUntil(start + static_cast<Millis>(seconds) * 1000);
}

std::string ClientOps::GetWindowCaption(Hwnd window) {
  if (window == 0) return {};
  const int length = ws_.GetWindowTextLength(window);
  // Another program answers for the length: past the bound it reads as none.
  if (length <= 0 || static_cast<std::size_t>(length) > kMaxWindowText) return {};
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
  const int got = ws_.GetWindowText(window, buffer.data(), length + 1);
  // Only what was copied: a caption that shrank in between leaves no NULs.
  return AnsiToUtf8(std::string_view(buffer.data(), got > 0 ? static_cast<std::size_t>(got) : 0));
}

std::string ClientOps::GetControlText(Hwnd window) {
  if (window == 0) return {};
  const LResult length = ws_.SendMessage(window, wm::GetTextLength, 0, 0);
  // The control answers for its own length; a failed answer or one past the
  // bound reads as the empty text rather than as a buffer of that size.
  if (length <= 0 || static_cast<std::uint64_t>(length) > kMaxWindowText) return {};
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
  const LResult got = ws_.SendMessage(window, wm::GetText, buffer.size(),
                                      reinterpret_cast<LParam>(buffer.data()));
  const std::size_t n = got > 0 ? std::min(static_cast<std::size_t>(got), buffer.size() - 1) : 0;
  return AnsiToUtf8(std::string_view(buffer.data(), n));
}

void ClientOps::CloseWindow(Hwnd window) {
  if (window == 0) return;
  ws_.PostMessage(window, wm::Close, 0, 0);
}

std::string ClientOps::GetScreenName() {
  const Hwnd mdi = FindMdiArea();
  if (mdi == 0) return {};
  const std::string_view prefix = kWelcomePrefix;
  for (Hwnd child = ws_.FindWindowEx(mdi, 0, cls::Child, nullptr); child != 0;
       child = ws_.FindWindowEx(mdi, child, cls::Child, nullptr)) {
    const std::string caption = GetWindowCaption(child);
    if (caption.compare(0, prefix.size(), prefix) != 0) continue;
    // Anyone may name a room; a room is never the welcome window.
    if (IsChatRoom(child)) continue;
    // Everything after "Welcome, " up to the first "!"; all of it when there
    // is no "!".
    const std::size_t bang = caption.find('!', prefix.size());
    return caption.substr(prefix.size(),
                          bang == std::string::npos ? std::string::npos : bang - prefix.size());
  }
  return {};
}

void ClientOps::SendKeyword(const std::string& keyword) {
  const Hwnd frame = ws_.FindWindow(cls::Frame, nullptr);
  const Hwnd toolbar = NthChild(frame, cls::Toolbar, 1);
  const Hwnd inner = NthChild(toolbar, cls::InnerToolbar, 1);
  const Hwnd combo = NthChild(inner, cls::Combobox, 1);
  const Hwnd box = NthChild(combo, cls::Edit, 1);
  if (box == 0) return;
  SendText(ws_, box, Utf8ToAnsi(keyword));
  ws_.SendMessage(box, wm::Char, 32, 0);
  ws_.SendMessage(box, wm::Char, 13, 0);
}

void ClientOps::SendInstantMessage(const std::string& screen_name, const std::string& message) {
  const Hwnd mdi = FindMdiArea();
  SendKeyword(kImKeywordPrefix + screen_name);

  // Anyone may name a room "Send Instant Message": a room is never that window.
  const auto find_send_window = [&] {
    return mdi == 0 ? 0 : FindCaptioned(mdi, cls::Child, kSendImCaption, true);
  };
  Hwnd window = 0, box = 0, send = 0;
  const bool opened = loop_.WaitUntil(loop_.Now() + kImWaitLimit, [&] {
    window = find_send_window();
    box = NthChild(window, cls::RichText, 1);
    send = NthChild(window, cls::Icon, 9);
    return window != 0 && box != 0 && send != 0;
  });
  if (!opened) return;  // nothing is typed without the box and the button

  SendText(ws_, box, Utf8ToAnsi(message));
  ws_.SendMessage(send, wm::LButtonDown, 0, 0);
  ws_.SendMessage(send, wm::LButtonUp, 0, 0);

  Hwnd notice = 0;
  const bool over = loop_.WaitUntil(loop_.Now() + kImWaitLimit, [&] {
    notice = FindCaptioned(0, cls::Dialog, kNoticeCaption);
    window = find_send_window();
    return notice != 0 || window == 0;
  });
  if (!over || notice == 0) return;  // sent, or left as it is

  if (const Hwnd button = NthChild(notice, cls::Button, 1)) {
    ws_.PostMessage(button, wm::KeyDown, kVkSpace, 0);
    ws_.PostMessage(button, wm::KeyUp, kVkSpace, 0);
  }
  if (window != 0) ws_.PostMessage(window, wm::Close, 0, 0);
}

bool ClientOps::HasImCaption(Hwnd window) {
  static constexpr std::string_view kWords = "Instant Message";
  // The first occurrence starts at character 1, 2 or 3 exactly when some
  // occurrence does, so the first 17 characters of a caption decide. This runs
  // at the answering machine's pace: no more of a caption is read, and it is
  // compared as ANSI, where a byte is a character.
  constexpr std::size_t kDeciding = kWords.size() + 2;
  char buffer[kDeciding + 1];
  const int got = ws_.GetWindowText(window, buffer, static_cast<int>(sizeof buffer));
  const std::string_view head(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
  for (std::size_t at = 0; at + kWords.size() <= head.size(); ++at) {
    if (head[at] == kWords[0] && head.substr(at, kWords.size()) == kWords) return true;
  }
  return false;
}

Hwnd ClientOps::FindInstantMessage() { return FindInstantMessage(ws_.FindWindow(cls::Frame, nullptr)); }

Hwnd ClientOps::FindInstantMessage(Hwnd frame) {
  const Hwnd mdi = frame == 0 ? 0 : ws_.FindWindowEx(frame, 0, cls::MdiClient, nullptr);
  if (mdi == 0) return 0;
  for (Hwnd child = ws_.FindWindowEx(mdi, 0, cls::Child, nullptr); child != 0;
       child = ws_.FindWindowEx(mdi, child, cls::Child, nullptr)) {
    // Anyone may name a room, so a room is never taken for an IM window; the
    // room test runs only on a caption that fits, to keep the poll cheap.
    if (HasImCaption(child) && !IsChatRoom(child)) return child;
  }
  return 0;
}

void ClientOps::ReplyInstantMessage(const std::string& text) {
  ReplyInstantMessage(FindInstantMessage(), text);
}

void ClientOps::ReplyInstantMessage(Hwnd im, const std::string& text) {
  if (im == 0) return;
  const Hwnd reply = NthChild(im, cls::RichText, 2);
  const Hwnd send = NthChild(im, cls::Icon, 9);
  if (reply == 0 || send == 0) return;
  SendText(ws_, reply, Utf8ToAnsi(text));
  loop_.RunPending();
  ws_.SendMessage(send, wm::LButtonDown, 0, 0);
  ws_.SendMessage(send, wm::LButtonUp, 0, 0);
}

ClientOps::Delivery ClientOps::TryReplyInstantMessage(Hwnd im, const std::string& text, int& step,
                                                     Millis bound,
                                                     const std::function<void()>& typed) {
  // A window that has gone reads no caption (an IM window always has one).
  if (im == 0 || ws_.GetWindowTextLength(im) <= 0) return Delivery::Nowhere;
  const Hwnd reply = NthChild(im, cls::RichText, 2);
  const Hwnd send = NthChild(im, cls::Icon, 9);
  if (reply == 0 || send == 0) return Delivery::Nowhere;
  if (step == 0) {
    const std::string ansi = Utf8ToAnsi(text);
    if (!ws_.TrySendMessage(reply, wm::SetText, 0, reinterpret_cast<LParam>(ansi.c_str()), bound))
      return Delivery::NotAnswered;
    step = 1;
    typed();
  }
  if (step == 1) {
    if (!ws_.TrySendMessage(send, wm::LButtonDown, 0, 0, bound)) return Delivery::NotAnswered;
    step = 2;
  }
  if (!ws_.TrySendMessage(send, wm::LButtonUp, 0, 0, bound)) return Delivery::NotAnswered;
  step = 3;
  return Delivery::Taken;
}

}  // namespace rovanta
