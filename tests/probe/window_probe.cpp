/*
 * Runs a fixed script of window calls against a client world and writes each answer to a
 * transcript, so that runs on different window systems can be laid side by side. Handles are
 * printed as names given in order of first sight, and durations are rounded to half seconds, which
 * keeps raw values out of the text. RunWindowProbe builds a Probe, and its Run goes through the
 * steps in order. Later steps reuse windows found or opened by earlier ones, so the steps can't be
 * reordered freely. A missing window or a standard exception ends the run with false.
 */
#include "probe/window_probe.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "world/client_windows.h"

namespace rovanta {
namespace {

namespace cls = standin::cls;

constexpr std::uint32_t kChar = wm::Char;

// Bytes outside printable ASCII come out as two hex digits, so a Windows-1252 é is told as \xE9.
// The loop variable is unsigned because a negative char would be widened to FFFFFFE9 by the
// format.
std::string Quoted(const std::string& bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out + "\"";
}

// Real time under Wine wanders: waits are told to the half second, and a
// call on a busy machine is late rather than early, so the slack is mostly
// on the late side (up to 350 ms late, 150 ms early).
std::string Seconds(Millis ms) {
  // The division rounds down after 150 is added, so 4850 to 5349 ms all give 10 halves, told as
  // 5.0 s, and 5350 ms gives 11, told as 5.5 s. A negative time counts as 0.
  const Millis halves = (std::max<Millis>(ms, 0) + 150) / 500;
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%d s", static_cast<long long>(halves / 2),
                halves % 2 ? 5 : 0);
  return text;
}

// Keeps the names of handles and the line count for one run. It holds the world and the stream by
// reference, so both must outlive it.
class Probe {
 public:
  Probe(ClientWorld& world, std::ostream& out) : world_(world), ws_(world.windows()), out_(out) {}

  bool Run();

 private:
  // A handle by when it was first seen; a new one says whose slot it took.
  std::string H(Hwnd h) {
    // The null handle gets no name and is not recorded, so a search that finds nothing prints 0
    // and leaves the numbering alone.
    if (h == 0) return "0";
    auto it = names_.find(h);
    if (it != names_.end()) return it->second;
    // The first handle becomes w1, the next w2. A call added early in the script that shows a new
    // window therefore renames the later ones in the transcript.
    const std::string name = "w" + std::to_string(names_.size() + 1);
    names_[h] = name;
    seen_.push_back(h);
    // A handle with such a high word can't be told from the shorthand forms tried near the end of
    // Run; the count is printed there.
    if ((h >> 16) == 0 || (h >> 16) == 0xFFFF) ++wildcard_like_;
    return name;
  }
  // Where a handle seen now for the first time came from: a slot used before
  // (whose window, how many uses later), or a slot not seen before.
  std::string Origin(Hwnd h) {
    // This test has to come before H, which records the handle and would make it look seen before.
    if (names_.count(h)) return H(h) + " (seen before)";
    std::string origin = "new slot";
    // Newest first, so that a slot used several times is compared with its latest known window.
    for (auto it = seen_.rbegin(); it != seen_.rend(); ++it) {
      if ((*it & 0xFFFF) == (h & 0xFFFF)) {
        // The high word is taken as the slot's use count: 0x00030012 seen after 0x00010012 is told
        // as use +2. A lower count prints with its own minus sign.
        const int uses = static_cast<int>((h >> 16) & 0xFFFF) - static_cast<int>((*it >> 16) & 0xFFFF);
        origin = "slot of " + names_[*it] + ", use " + (uses > 0 ? "+" : "") + std::to_string(uses);
        break;
      }
    }
    // Only now is the handle named, after the search, so it can't be found as its own predecessor.
    return H(h) + " (" + origin + ")";
  }

  // Only these lines are numbered; notes and step titles don't shift the count. The flush after
  // each one keeps the transcript up to the last finished call if a later one hangs.
  void Line(const std::string& call, const std::string& result) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d ", ++line_);
    out_ << number << call << " -> " << result << "\n";
    out_.flush();
  }
  void Note(const std::string& text) { out_ << "note " << text << "\n"; }
  void Step(const std::string& what) { out_ << "== " << what << "\n"; }

  void Wait(Millis ms) {
    EventLoop& loop = world_.loop();
    // The deadline is fixed before the dispatch, so time spent getting into the handler counts as
    // part of the wait.
    const Millis until = loop.Now() + ms;
    loop.Dispatch([&] {
      loop.WaitUntil(until);
      // Runs what is still queued when the deadline has passed, since a wait tests the clock first
      // and may leave it.
      loop.RunPending();
    });
  }
  // Lets the client take all that was posted to it.
  void Sync() { world_.TakeEvents(); }

  // A call with how long it took.
  template <class F>
  std::string Timed(F&& call) {
    EventLoop& loop = world_.loop();
    // The clock is read on both sides of the call, so the time includes turning the answer into
    // text.
    const Millis start = loop.Now();
    std::string result = call();
    return result + " after " + Seconds(loop.Now() - start);
  }

  std::string Caption(Hwnd h, int max = 256) {
    // One byte more than told, to see that nothing is written past `max`.
    std::vector<char> buffer(static_cast<std::size_t>(max) + 1, '\x7F');
    // The filler shows what the call left unwritten: with a max of 2 and no write at all the
    // result reads \x7F\x7F. The NUL set at the end beforehand lets strlen stop when the call puts
    // no terminator within `max`.
    buffer.back() = '\0';
    const int n = ws_.GetWindowText(h, buffer.data(), max);
    return std::to_string(n) + " " + Quoted(std::string(buffer.data(), std::strlen(buffer.data())));
  }
  // An empty optional has words of its own, so a send that got no reply isn't mistaken for one
  // answered with 0. The two overloads below do the same for lengths and texts.
  static std::string Answer(const std::optional<LResult>& r) {
    return r ? "answer " + std::to_string(*r) : "no answer";
  }
  static std::string Answer(const std::optional<std::size_t>& r) {
    return r ? "answer " + std::to_string(*r) : "no answer";
  }
  static std::string Answer(const std::optional<std::string>& r) {
    return r ? "answer " + Quoted(*r) : "no answer";
  }
  // Reads from offset 0 with a bound of 2000 ms, so it is meant for a client that is responding;
  // the hang steps pass shorter bounds themselves.
  std::string Text(Hwnd h) { return Answer(ws_.GetControlTextFrom(h, 0, 2000)); }
  // WM_GETTEXT into a buffer of 256 with a bound.
  std::optional<std::string> GetText(Hwnd h, Millis bound) {
    std::vector<char> buffer(256, '\0');
    // The client is told one byte less than there is, so the last byte stays NUL and strlen ends
    // inside the buffer.
    const std::optional<LResult> n = ws_.TrySendMessage(h, wm::GetText, buffer.size() - 1,
                                                         reinterpret_cast<LParam>(buffer.data()), bound);
    // Kept apart from an empty text, which would be an answer.
    if (!n) return std::nullopt;
    return std::string(buffer.data(), std::strlen(buffer.data()));
  }

  // The direct children, topmost first, each with its caption.
  void Children(const std::string& what, Hwnd parent) {
    std::string list;
    // Passing the last found window as the one to start after walks the siblings in order; null
    // class and caption match any window. It ends when 0 comes back.
    for (Hwnd w = ws_.FindWindowEx(parent, 0, nullptr, nullptr); w != 0;
         w = ws_.FindWindowEx(parent, w, nullptr, nullptr)) {
      // Zeroed, so a caption that can't be read prints as an empty string; one longer than 63
      // bytes is cut.
      char buffer[64] = {};
      ws_.GetWindowText(w, buffer, sizeof buffer);
      if (!list.empty()) list += ", ";
      list += H(w) + " " + Quoted(buffer);
    }
    Line("children of " + what + " " + H(parent), list.empty() ? "none" : list);
  }
  // The children of one class, in the order FindWindowEx gives them.
  std::vector<Hwnd> OfClass(Hwnd parent, const char* cls) {
    // The order is kept in the result because Room tells the boxes apart by position alone.
    std::vector<Hwnd> all;
    std::string list;
    for (Hwnd w = ws_.FindWindowEx(parent, 0, cls, nullptr); w != 0;
         w = ws_.FindWindowEx(parent, w, cls, nullptr)) {
      all.push_back(w);
      list += (list.empty() ? "" : ", ") + H(w);
    }
    Line(std::string("FindWindowEx(") + H(parent) + ", after each, " + Quoted(cls) + ")",
         list.empty() ? "none" : list);
    return all;
  }
  Hwnd Find(Hwnd parent, const char* cls, const char* caption) {
    const Hwnd w = ws_.FindWindowEx(parent, 0, cls, caption);
    // Null is tested before Quoted, as a std::string can't be built from a null pointer. It prints
    // without quotes, which sets it apart from an empty string.
    Line(std::string("FindWindowEx(") + H(parent) + ", 0, " + (cls ? Quoted(cls) : "null") +
             ", " + (caption ? Quoted(caption) : "null") + ")",
         H(w));
    return w;
  }
  bool Need(bool ok, const char* what) {
    // Prints only on failure, so a run that finds its windows has no extra numbered lines. It
    // doesn't stop anything itself: the caller has to return.
    if (!ok) Line(what, "missing: the probe stops");
    return ok;
  }

  void Room(Hwnd window, Hwnd& pane, Hwnd& input) {
    // The first rich text box is taken as the one that shows text and the second as the one typed
    // into. A missing box gives 0, which callers test with Need. Run uses it for the instant
    // message window too.
    const std::vector<Hwnd> boxes = OfClass(window, cls::RichText);
    pane = boxes.size() > 0 ? boxes[0] : 0;
    input = boxes.size() > 1 ? boxes[1] : 0;
  }

  ClientWorld& world_;
  WindowSystem& ws_;
  std::ostream& out_;
  // Entries stay after a window is destroyed, so a dead handle keeps its name in the later steps.
  std::map<Hwnd, std::string> names_;
  // The same handles in order of first sight, which the map, sorted by value, doesn't keep; Origin
  // searches it backwards.
  std::vector<Hwnd> seen_;
  int wildcard_like_ = 0;
  int line_ = 0;
};

// The first room's two boxes serve the hang steps, and the room with a NUL in its caption is
// opened midway and looked up again for the step on destroyed windows. Each hang must be over
// before the next begins, which the waits between them see to.
bool Probe::Run() {
  Step("creation order: rooms opened last come on top, children in creation order");
  ClientSetup setup;
  // UTF-8 here, Windows-1252 on the desktop: "Café Šÿ Œuvre".
  setup.rooms = {"Lobby 12", "Caf\xC3\xA9 \xC5\xA0\xC3\xBF \xC5\x92uvre"};
  world_.Start(setup);
  const Hwnd frame = ws_.FindWindow(cls::Frame, nullptr);
  Line("FindWindow(\"AOL Frame25\", null)", H(frame));
  if (!Need(frame != 0, "the client's frame")) return false;
  const Hwnd mdi = Find(frame, cls::MdiClient, nullptr);
  if (!Need(mdi != 0, "the frame's MDI area")) return false;
  Children("the MDI area", mdi);
  const Hwnd lobby = Find(mdi, cls::Child, "Lobby 12");
  if (!Need(lobby != 0, "the room")) return false;
  Children("the room", lobby);
  Hwnd pane = 0, input = 0;
  Room(lobby, pane, input);
  OfClass(lobby, cls::Icon);
  if (!Need(pane != 0 && input != 0, "the room's panes")) return false;

  Step("names are found without regard to case, Windows-1252 letters included");
  struct FindCase {
    const char* cls;
    const char* caption;
  };
  // Captions are given here as Windows-1252 bytes, unlike the UTF-8 in the setup, since they go
  // straight to FindWindowEx. The rows with a trailing space or a missing last digit try whether a
  // near match is accepted.
  const FindCase finds[] = {
      {"aol child", "LOBBY 12"},
      {"AOL CHILD", "lobby 12"},
      {"AOL Child", "Lobby 12 "},
      {"AOL Child", "Lobby 1"},
      {"AOL Child ", "Lobby 12"},
      {"AOL Child", "CAF\xC9 \x8A\x9F \x8CUVRE"},  // CAFÉ ŠŸ ŒUVRE
      {"AOL Child", "caf\xE9 \x9A\xFF \x9Cuvre"},  // café šÿ œuvre
      {"AOL Child", "Cafe \x8A\xFF \x8Cuvre"},     // e is not é
      {"AOL Child", "Caf\xC9 \x8A\xFF OEuvre"},    // Œ is not OE
      {"rovanta no such class", nullptr},
      {"_aol_icon", nullptr},
  };
  for (const FindCase& f : finds) Find(mdi, f.cls, f.caption);
  // The same question one level down, with both class and caption in lower case.
  Find(lobby, "_aol_static", "lobby 12");

  Step("captions read into small buffers");
  // `max` includes the terminator: 1 leaves room for no character, 2 for one and 9 for eight.
  for (int max : {0, 1, 2, 9, 256}) {
    Line("GetWindowText(" + H(frame) + ", " + std::to_string(max) + ")", Caption(frame, max));
  }
  Line("GetWindowTextLength(" + H(frame) + ")", std::to_string(ws_.GetWindowTextLength(frame)));

  Step("pane texts, NUL in what members say, WM_GETTEXT into small buffers");
  world_.Say("Ann", "hello");
  // The length is given because a plain literal would end at the NUL: two letters, the NUL and
  // four letters make 7.
  world_.Say("Bob", std::string("be\0fore", 7));
  world_.Say("Cy", "after");
  // The text is read only after the client has taken these lines; otherwise the answers would
  // depend on timing.
  Sync();
  Line("text of the pane " + H(pane), Text(pane));
  Line("GetControlTextLength(" + H(pane) + ")", Answer(ws_.GetControlTextLength(pane, 2000)));
  Line("SendMessage(" + H(pane) + ", WM_GETTEXTLENGTH)",
       std::to_string(ws_.SendMessage(pane, wm::GetTextLength, 0, 0)));
  // One byte more than the largest size, preset to NUL, bounds strlen. A size of 4 leaves room for
  // three characters and the terminator.
  for (WParam size : {WParam{1}, WParam{4}, WParam{256}}) {
    std::vector<char> buffer(257, '\x7F');
    buffer.back() = '\0';
    const LResult n =
        ws_.SendMessage(pane, wm::GetText, size, reinterpret_cast<LParam>(buffer.data()));
    Line("SendMessage(" + H(pane) + ", WM_GETTEXT, " + std::to_string(size) + ")",
         std::to_string(n) + " " + Quoted(std::string(buffer.data(), std::strlen(buffer.data()))));
  }
  Line("GetWindowText(" + H(pane) + ") of another process's edit control", Caption(pane));
  Note("Windows documents the same: GetWindowText cannot read a control of another process");

  Step("NUL in a caption; a bare window's children in creation order");
  // Stays open until the step on destroyed windows, which finds it by "Nul", the part before the
  // NUL.
  world_.RoomOpen(std::string("Nul\0Room", 8));
  Sync();
  Children("the MDI area", mdi);
  world_.OpenBareChild("Bare", {cls::Icon, "_AOL_Static", cls::Icon});
  Sync();
  const Hwnd bare = Find(mdi, cls::Child, "Bare");
  if (!Need(bare != 0, "the bare window")) return false;
  Children("the bare window", bare);
  Children("the MDI area", mdi);
  // Of the two icons this takes whichever FindWindowEx gives first.
  const Hwnd icon = ws_.FindWindowEx(bare, 0, cls::Icon, nullptr);
  const std::string nul_caption("cap\0tion", 8);
  Line("SendMessage(" + H(icon) + ", WM_SETTEXT, \"cap\\x00tion\")",
       std::to_string(SendText(ws_, icon, nul_caption)));
  // Read both as a caption and as a control's text, to see whether the two ways cut at the same
  // place.
  Line("GetWindowText(" + H(icon) + ")", Caption(icon));
  Line("text of " + H(icon), Text(icon));

  Step("an edit control the client leaves alone: its text, its caption, characters");
  world_.Im("Bob", "hi");
  Sync();
  // FindWindowEx compares the whole caption, so the leading '>' has to be there.
  const Hwnd im = Find(mdi, cls::Child, ">Instant Message From: Bob");
  if (!Need(im != 0, "the IM window")) return false;
  Hwnd conversation = 0, reply = 0;
  Room(im, conversation, reply);
  if (!Need(conversation != 0 && reply != 0, "the IM window's panes")) return false;
  Children("the MDI area", mdi);
  Line("text of " + H(conversation), Text(conversation));
  Line("GetWindowText(" + H(conversation) + ")", Caption(conversation));
  Line("SendMessage(" + H(reply) + ", WM_SETTEXT, \"typed\")",
       std::to_string(SendText(ws_, reply, "typed")));
  Line("text of " + H(reply), Text(reply));
  // After the text was set by message, this shows whether the caption another process reads
  // follows it.
  Line("GetWindowText(" + H(reply) + ")", Caption(reply));
  Line("GetWindowTextLength(" + H(reply) + ")", std::to_string(ws_.GetWindowTextLength(reply)));
  // A plain letter, a carriage return and a letter beyond ASCII, since an edit control may treat
  // each differently.
  for (WParam c : {WParam{'x'}, WParam{'\r'}, WParam{0xE9}}) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(c));
    Line("SendMessage(" + H(reply) + ", WM_CHAR, " + hex + ")",
         std::to_string(ws_.SendMessage(reply, kChar, c, 0)));
  }
  Line("text of " + H(reply), Text(reply));
  // A post returns before the character is handled, so this tells only whether it was queued; the
  // effect shows in the text read after Sync.
  Line("PostMessage(" + H(reply) + ", WM_CHAR, 'y')",
       ws_.PostMessage(reply, kChar, 'y', 0) ? "posted" : "refused");
  Sync();
  Line("text of " + H(reply), Text(reply));
  Line("SendMessage(" + H(reply) + ", WM_SETTEXT, \"ab\\x00cd\")",
       std::to_string(SendText(ws_, reply, std::string("ab\0cd", 5))));
  Line("text of " + H(reply), Text(reply));

  Step("a client that hangs for 1 s: a post, then a send that waits for it");
  world_.Hang(1000);
  Line("PostMessage(" + H(input) + ", WM_CHAR, 'p')",
       ws_.PostMessage(input, kChar, 'p', 0) ? "posted" : "refused");
  // This send has no bound, so it lasts as long as the client takes to wake. The text read
  // afterwards shows in what order the posted and the sent character arrived.
  Line("SendMessage(" + H(input) + ", WM_CHAR, 's')", Timed([&] {
         return std::to_string(ws_.SendMessage(input, kChar, 's', 0));
       }));
  Sync();
  Line("text of " + H(input), Text(input));

  Step("a client that hangs for 8 s: a send made at once runs out, and is dropped");
  world_.Hang(8000);
  // The bound of 5 s is shorter than the hang, so this uses up the first 5 s and sets the time at
  // which the next calls are made.
  Line("SendMessage(" + H(input) + ", WM_CHAR, 'x'), 5 s", Timed([&] {
         return Answer(ws_.TrySendMessage(input, kChar, 'x', 0, 5000));
       }));
  Line("SendMessage(" + H(input) + ", WM_GETTEXT), 5 s, once hung 5 s", Timed([&] {
         return Answer(GetText(input, 5000));
       }));
  Line("GetControlTextLength(" + H(pane) + ", 500 ms), once hung 5 s", Timed([&] {
         return Answer(ws_.GetControlTextLength(pane, 500));
       }));
  Note("under Wine the reader's own WM_GETTEXTLENGTH is not given up on once the client counts "
       "as hung (see the 7 s hang below): the reader waits out its bound; on Windows, at once");
  // Asks for a window's caption length rather than a control's text, to see whether that needs the
  // client to respond.
  Line("GetWindowTextLength(" + H(lobby) + "), during the hang", Timed([&] {
         return std::to_string(ws_.GetWindowTextLength(lobby));
       }));
  // About 5 s went into the first send, so 3.5 s more reach 8.5 s, past the hang even if the calls
  // between returned at once.
  Wait(3500);
  Sync();
  // Read once the client is awake, this shows whether the expired 'x' still arrived.
  Line("text of " + H(input), Text(input));

  Step("a client that hangs for 12 s: a send made 1 s in waits its own 5 s");
  world_.Hang(12000);
  // The send starts 1 s in and has 5 s of its own, so the two short calls after it come about 6 s
  // into the hang.
  Wait(1000);
  Line("SendMessage(" + H(input) + ", WM_GETTEXT), 5 s, 1 s in", Timed([&] {
         return Answer(GetText(input, 5000));
       }));
  Line("SendMessage(" + H(input) + ", WM_CHAR, 'x'), 500 ms, 6 s in", Timed([&] {
         return Answer(ws_.TrySendMessage(input, kChar, 'x', 0, 500));
       }));
  Line("GetControlTextFrom(" + H(pane) + ", 0, 500 ms), 6 s in", Timed([&] {
         return Answer(ws_.GetControlTextFrom(pane, 0, 500));
       }));
  // From about 6 s in, 6.5 s more pass the 12 s mark.
  Wait(6500);
  Sync();
  Line("text of " + H(input), Text(input));

  Step("a client that hangs for 7 s: WM_GETTEXTLENGTH with a bound of 2 s made 1 s in");
  world_.Hang(7000);
  Wait(1000);
  Line("SendMessage(" + H(pane) + ", WM_GETTEXTLENGTH), 2 s, 1 s in", Timed([&] {
         return Answer(ws_.TrySendMessage(pane, wm::GetTextLength, 0, 0, 2000));
       }));
  Note("Wine 8 keeps no bound on WM_GETTEXTLENGTH sent by SendMessageTimeoutA to a thread "
       "that does not answer (other messages keep theirs): it fails when the client answers "
       "again; Windows keeps the bound, as the simulated desktop does");
  // Enough in both cases: with the bound kept the call ends about 3 s in and this reaches 9.5 s;
  // without it the hang is over already.
  Wait(6500);
  Sync();

  Step("a client that hangs for 4 s: reads with a bound of 500 ms made 1 s in");
  world_.Hang(4000);
  Wait(1000);
  Line("GetControlTextLength(" + H(pane) + ", 500 ms), 1 s in", Timed([&] {
         return Answer(ws_.GetControlTextLength(pane, 500));
       }));
  // Made right after the first read ran out and before the client has woken, to see how the reader
  // copes with a request still open.
  Line("GetControlTextLength(" + H(pane) + ", 500 ms), while the last still waits", Timed([&] {
         return Answer(ws_.GetControlTextLength(pane, 500));
       }));
  // 1 s, at least one read of 500 ms and these 3 s make 4.5 s, past the 4 s hang. The next read
  // should then find the client responding.
  Wait(3000);
  Sync();
  Line("GetControlTextLength(" + H(pane) + ", 500 ms), after the hang", Timed([&] {
         return Answer(ws_.GetControlTextLength(pane, 500));
       }));

  Step("a client that hangs for 2 s: a send made 1 s in is answered as it wakes");
  world_.Hang(2000);
  Wait(1000);
  // About 1 s of the hang is left and the bound is 5 s, so the answer should come after about 1.0
  // s, well inside it.
  Line("SendMessage(" + H(input) + ", WM_GETTEXTLENGTH), 5 s, 1 s in", Timed([&] {
         return Answer(ws_.TrySendMessage(input, wm::GetTextLength, 0, 0, 5000));
       }));
  Sync();

  Step("a destroyed room answers nothing; its slots are used again, newest freed first");
  const Hwnd nul_room = Find(mdi, cls::Child, "Nul");
  if (!Need(nul_room != 0, "the room captioned at its NUL")) return false;
  Children("the room", nul_room);
  Hwnd old_pane = 0, old_input = 0;
  // The handles are collected before the room closes, because no search would give them
  // afterwards.
  Room(nul_room, old_pane, old_input);
  world_.RoomClose();
  Sync();
  Children("the MDI area", mdi);
  Line("SendMessage(" + H(old_pane) + ", WM_GETTEXTLENGTH), 500 ms",
       Answer(ws_.TrySendMessage(old_pane, wm::GetTextLength, 0, 0, 500)));
  // Without a bound there is only the raw result, in which a failed send and an answer of 0 look
  // alike; the bounded send before it tells them apart.
  Line("SendMessage(" + H(old_pane) + ", WM_GETTEXTLENGTH)",
       std::to_string(ws_.SendMessage(old_pane, wm::GetTextLength, 0, 0)));
  Line("GetControlTextLength(" + H(old_pane) + ", 500 ms)",
       Answer(ws_.GetControlTextLength(old_pane, 500)));
  Line("GetControlTextFrom(" + H(old_pane) + ", 0, 500 ms)",
       Answer(ws_.GetControlTextFrom(old_pane, 0, 500)));
  Line("PostMessage(" + H(old_input) + ", WM_CHAR, 'z')",
       ws_.PostMessage(old_input, kChar, 'z', 0) ? "posted" : "refused");
  Line("GetWindowTextLength(" + H(nul_room) + ")", std::to_string(ws_.GetWindowTextLength(nul_room)));
  Line("GetWindowText(" + H(nul_room) + ")", Caption(nul_room));
  Line("FindWindowEx(" + H(nul_room) + ", 0, null, null)",
       H(ws_.FindWindowEx(nul_room, 0, nullptr, nullptr)));
  // Here the dead window is the one to start after, not the parent, which tests the other handle
  // argument.
  Line("FindWindowEx(" + H(mdi) + ", " + H(nul_room) + ", null, null)",
       H(ws_.FindWindowEx(mdi, nul_room, nullptr, nullptr)));

  world_.RoomOpen("Again");
  Sync();
  // Called directly rather than through Find, which would name the handle and make Origin report
  // it as seen before.
  const Hwnd again = ws_.FindWindowEx(mdi, 0, cls::Child, "Again");
  Line("FindWindowEx(" + H(mdi) + ", 0, \"AOL Child\", \"Again\")", Origin(again));
  if (!Need(again != 0, "the room opened again")) return false;
  std::string list;
  // Origin has to meet these children before Children prints them, for the same reason. It tells
  // which of the freed slots each one took.
  for (Hwnd w = ws_.FindWindowEx(again, 0, nullptr, nullptr); w != 0;
       w = ws_.FindWindowEx(again, w, nullptr, nullptr)) {
    list += (list.empty() ? "" : ", ") + Origin(w);
  }
  Line("children of the room " + H(again), list);
  Children("the MDI area", mdi);

  Step("a handle whose high word is 0 or 0xFFFF stands for its slot's window");
  // Both forms keep the slot and replace the use count: 0x00030012 becomes 0x00000012 and
  // 0xFFFF0012. They aren't passed to H, so they get no names and don't add to the count below.
  for (Hwnd wild : {again & 0xFFFF, (again & 0xFFFF) | 0xFFFF0000u}) {
    char hex[16];
    // The label joins the kind of high word to the room's name, as in 0xFFFF|w9, so no raw value
    // enters the transcript.
    std::snprintf(hex, sizeof hex, "%s|%s", (wild >> 16) ? "0xFFFF" : "0", H(again).c_str());
    Line(std::string("GetWindowTextLength(") + hex + ")",
         std::to_string(ws_.GetWindowTextLength(wild)));
    Line(std::string("FindWindowEx(") + hex + ", 0, \"RICHCNTL\", null)",
         H(ws_.FindWindowEx(wild, 0, cls::RichText, nullptr)));
    // The shorthand stands in the place of the sibling to start after, which may be resolved
    // differently from the parent above.
    Line(std::string("FindWindowEx(") + H(mdi) + ", " + hex + ", \"AOL Child\", null)",
         H(ws_.FindWindowEx(mdi, wild, cls::Child, nullptr)));
  }
  Note("a high word of 0 is completed to the full handle everywhere; one of 0xFFFF only where "
       "the window is looked up, so that as FindWindowEx's child to start after it is none");
  // Counts handles the system itself gave out in such a form; above 0, some windows seen in the
  // run could have been confused with the shorthand.
  Line("handles seen with a high word of 0 or 0xFFFF", std::to_string(wildcard_like_));
  Note("the probe compares slots and uses, never handle values: Wine's low word is twice the "
       "slot plus 0x20, the simulated desktop's the slot");
  return true;
}

}  // namespace

// A standard exception is written to the same stream after the lines already flushed, and the
// result is false as for a missing window. Exceptions of other types go on to the caller.
bool RunWindowProbe(ClientWorld& world, std::ostream& out) {
  Probe probe(world, out);
  try {
    return probe.Run();
  } catch (const std::exception& e) {
    out << "the probe stopped: " << e.what() << "\n";
    return false;
  }
}

}  // namespace rovanta
