#include "world/sim_desktop.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace rovanta {
namespace {

// A letter in Windows-1252 as its small form, as user32 compares names.
constexpr unsigned char Fold(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 0x20);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
  if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<unsigned char>(c + 0x10);
  if (c == 0x9F) return 0xFF;
  return c;
}

constexpr std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> table{};
  for (unsigned c = 0; c < 256; ++c) table[c] = Fold(static_cast<unsigned char>(c));
  return table;
}

// Every window walk compares names: folded by table rather than by tests.
constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

// A null name matches any; the length test first, since most names differ in it.
inline bool Matches(std::string_view have, const char* want, std::size_t want_size) {
  if (want == nullptr) return true;
  if (have.size() != want_size) return false;
  const auto* a = reinterpret_cast<const unsigned char*>(have.data());
  const auto* b = reinterpret_cast<const unsigned char*>(want);
  for (std::size_t i = 0; i < want_size; ++i) {
    if (kFold[a[i]] != kFold[b[i]]) return false;
  }
  return true;
}

constexpr Hwnd kSlotBits = 0xFFFF;
// High words 0 and 0xFFFF stand for any use of a slot: a handle never has them.
constexpr Hwnd kLastUse = 0xFFFE;

constexpr std::uint32_t kBackspace = 8;
constexpr std::uint32_t kTab = 9;
constexpr std::uint32_t kCarriageReturn = 13;

// Texts cross user32's A calls as C strings: a NUL ends them. Cut in place
// (GCC 12 at -O3 warned of a moved-from temporary read uninitialized).
void CutAtNul(std::string& text) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
}

std::string_view UpToNul(std::string_view text) {
  return text.substr(0, std::min(text.size(), text.find('\0')));
}

const std::vector<Hwnd> kNoChildren;
const std::string kNoText;

}  // namespace

SimDesktop::SimDesktop(EventLoop& loop, std::function<void(Millis)> block_until)
    : loop_(loop), block_until_(std::move(block_until)) {}

SimDesktop::Window* SimDesktop::Get(Hwnd window) {
  const std::size_t slot = window & kSlotBits;
  if (slot == 0 || slot > slots_.size()) return nullptr;
  Window& w = slots_[slot - 1];
  if (w.handle == 0) return nullptr;
  const Hwnd use = window >> 16;
  return w.handle == window || use == 0 || use == kSlotBits ? &w : nullptr;
}

Hwnd SimDesktop::Full(Hwnd window) const {
  const Window* w = Get(window);
  return w ? w->handle : 0;
}

const SimDesktop::Window* SimDesktop::Get(Hwnd window) const {
  return const_cast<SimDesktop*>(this)->Get(window);
}

std::vector<Hwnd>& SimDesktop::ChildList(Hwnd parent) {
  return parent == 0 ? top_level_ : Get(parent)->children;
}

Hwnd SimDesktop::Create(Hwnd parent, std::string_view cls, std::string text,
                        std::shared_ptr<WindowProc> proc, Control control) {
  if (parent != 0 && Get(parent) == nullptr) return 0;
  parent = Full(parent);
  std::size_t slot;
  Hwnd uses = 1;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
    const Hwnd last = slots_[slot - 1].handle_uses;
    uses = last >= kLastUse ? 1 : last + 1;
  } else if (slots_.size() < kMaxWindows) {
    slots_.emplace_back();
    slot = slots_.size();
  } else {
    return 0;  // the desktop is full, as user32's handle table can be
  }
  Window& w = slots_[slot - 1];
  w.handle_uses = uses;
  w.handle = static_cast<Hwnd>(slot) | (uses << 16);
  w.parent = parent;
  w.cls = std::string(cls);
  w.text = std::move(text);
  CutAtNul(w.text);
  w.dropped = 0;
  w.control = control;
  w.caption = control == Control::Plain ? std::string() : w.text;
  w.caret = 0;
  w.proc = std::move(proc);
  const Hwnd handle = w.handle;
  auto& siblings = ChildList(parent);
  if (parent == 0) {
    siblings.insert(siblings.begin(), handle);
  } else {
    siblings.push_back(handle);
  }
  NotifyChange(handle, WindowChange::Created);
  return handle;
}

void SimDesktop::Destroy(Hwnd window) {
  window = Full(window);
  Window* w = Get(window);
  if (w == nullptr) return;
  // Children first, as a window manager does; copy, since each removes itself.
  const std::vector<Hwnd> children = w->children;
  for (Hwnd child : children) Destroy(child);
  w = Get(window);
  if (w == nullptr) return;
  auto& siblings = ChildList(w->parent);
  siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
  // The slot gives back what it held and waits to be used again.
  w->handle = 0;
  w->parent = 0;
  std::string().swap(w->cls);
  std::string().swap(w->text);
  w->dropped = 0;
  std::string().swap(w->caption);
  std::vector<Hwnd>().swap(w->children);
  w->proc.reset();
  free_.push_back(window & kSlotBits);
  NotifyChange(window, WindowChange::Destroyed);
}

bool SimDesktop::Exists(Hwnd window) const { return Get(window) != nullptr; }

Hwnd SimDesktop::Parent(Hwnd window) const {
  const Window* w = Get(window);
  return w ? w->parent : 0;
}

const std::string& SimDesktop::Class(Hwnd window) const {
  const Window* w = Get(window);
  return w ? w->cls : kNoText;
}

std::string_view SimDesktop::Text(Hwnd window) const {
  const Window* w = Get(window);
  return w ? TextOf(*w) : std::string_view();
}

void SimDesktop::SetText(Hwnd window, std::string text) {
  Window* w = Get(window);
  if (w == nullptr) return;
  w->text = std::move(text);
  CutAtNul(w->text);
  w->dropped = 0;
  w->caret = 0;
  NotifyChange(window, WindowChange::TextChanged);
}

void SimDesktop::AppendText(Hwnd window, std::string_view text) {
  Window* w = Get(window);
  if (w == nullptr) return;
  std::string& all = EditableText(*w);
  all.append(UpToNul(text));
  w->caret = all.size();
  NotifyChange(window, WindowChange::TextChanged);
}

void SimDesktop::DropAndAppendText(Hwnd window, std::size_t drop, std::string_view text) {
  Window* w = Get(window);
  if (w == nullptr) return;
  w->dropped += std::min(drop, w->text.size() - w->dropped);
  // What went is given back once it outweighs what stays, so each byte is
  // moved a bounded number of times.
  if (w->dropped > w->text.size() - w->dropped) EditableText(*w);
  w->text.append(UpToNul(text));
  w->caret = w->text.size() - w->dropped;
  NotifyChange(window, WindowChange::TextChanged);
}

const std::vector<Hwnd>& SimDesktop::Children(Hwnd parent) const {
  if (parent == 0) return top_level_;
  const Window* w = Get(parent);
  return w ? w->children : kNoChildren;
}

void SimDesktop::BringToTop(Hwnd window) {
  Window* w = Get(window);
  if (w == nullptr) return;
  auto& siblings = ChildList(w->parent);
  auto it = std::find(siblings.begin(), siblings.end(), window);
  if (it == siblings.end() || it == siblings.begin()) return;
  std::rotate(siblings.begin(), it, it + 1);
  NotifyChange(window, WindowChange::Reordered);
}

void SimDesktop::HangFor(Millis duration) {
  const Millis now = loop_.Now();
  // A client that hangs already has not answered since its hang began.
  if (!Hung()) hang_start_ = now;
  hang_end_ = std::max(hang_end_, now + std::max<Millis>(duration, 0));
}

bool SimDesktop::Hung() const { return loop_.Now() < hang_end_; }

bool SimDesktop::HungForLong() const {
  const Millis now = loop_.Now();
  return now < hang_end_ && now - hang_start_ >= kSendTimeout;
}

bool SimDesktop::AnswersAtOnce() const { return !Hung() && queued_.empty() && timers_.empty(); }

void SimDesktop::WhenAnswering(std::function<void()> event, bool timer) {
  if (AnswersAtOnce()) {
    event();
    return;
  }
  (timer ? timers_ : queued_).push_back(std::move(event));
  ScheduleWake();
}

void SimDesktop::ScheduleWake() {
  if (wake_scheduled_) return;
  wake_scheduled_ = true;
  loop_.ScheduleAt(std::max(hang_end_, loop_.Now()), [this] {
    wake_scheduled_ = false;
    Wake();
  });
}

void SimDesktop::Wake() {
  // What came first is taken first; what it does may hang the client again.
  while (!queued_.empty() || !timers_.empty()) {
    if (Hung()) return ScheduleWake();
    auto& queue = queued_.empty() ? timers_ : queued_;
    std::function<void()> event = std::move(queue.front());
    queue.pop_front();
    event();
  }
}

bool SimDesktop::WaitForAnswer(Millis bound) {
  const Millis now = loop_.Now();
  if (now >= hang_end_) return true;
  if (HungForLong()) return false;
  const Millis deadline = now + std::max<Millis>(bound, 1);
  if (hang_end_ <= deadline) {
    block_until_(hang_end_);
    return true;
  }
  block_until_(deadline);
  return false;
}

const SimDesktop::Window* SimDesktop::Read(Hwnd window, Millis bound) {
  if (Get(window) == nullptr) return nullptr;
  const Millis now = loop_.Now();
  if (now < reading_until_) return nullptr;  // the last read still waits for the client
  if (now >= hang_end_) return Get(window);
  if (HungForLong()) return nullptr;
  // The reader's own send ends with the hang or after its five seconds.
  const Millis done = std::min(hang_end_, now + kSendTimeout);
  const Millis deadline = now + std::max<Millis>(bound, 0);
  if (done <= deadline) {
    block_until_(done);
    return done == hang_end_ ? Get(window) : nullptr;
  }
  if (deadline > now) block_until_(deadline);
  reading_until_ = done;
  return nullptr;
}

Hwnd SimDesktop::FindWindow(const char* cls, const char* caption) {
  return FindWindowEx(0, 0, cls, caption);
}

Hwnd SimDesktop::FindWindowEx(Hwnd parent, Hwnd after, const char* cls,
                              const char* caption) {
  Window* const above = parent == 0 ? nullptr : Get(parent);
  if (parent != 0 && above == nullptr) return 0;
  // A high word of 0 is completed to the window's handle; 0xFFFF is not, so
  // such an `after` is no child (as Wine's user32 has it).
  if (after != 0 && ((after >> 16) == kSlotBits || (after = Full(after)) == 0)) return 0;
  const auto& siblings = above == nullptr ? top_level_ : above->children;
  std::size_t& hint = above == nullptr ? top_hint_ : above->find_hint;
  std::size_t i = 0;
  if (after != 0) {
    // A walk over the children asks for the one after the child it was last
    // given; start from there rather than from the top.
    if (hint < siblings.size() && siblings[hint] == after) {
      i = hint;
    } else {
      while (i < siblings.size() && siblings[i] != after) ++i;
      if (i == siblings.size()) return 0;  // not a child of parent
    }
    ++i;
  }
  const std::size_t cls_size = cls ? std::strlen(cls) : 0;
  const std::size_t caption_size = caption ? std::strlen(caption) : 0;
  for (; i < siblings.size(); ++i) {
    const Window& w = *Get(siblings[i]);
    if (Matches(w.cls, cls, cls_size) && Matches(Caption(w), caption, caption_size)) {
      hint = i;
      return siblings[i];
    }
  }
  return 0;
}

LResult SimDesktop::SendMessage(Hwnd window, std::uint32_t msg, WParam wparam,
                                LParam lparam) {
  return TrySendMessage(window, msg, wparam, lparam, kSendTimeout).value_or(0);
}

std::optional<LResult> SimDesktop::TrySendMessage(Hwnd window, std::uint32_t msg, WParam wparam,
                                                  LParam lparam, Millis bound) {
  window = Full(window);
  if (window == 0 || !WaitForAnswer(bound)) return std::nullopt;
  // It may have gone while the client was hung.
  if (Get(window) == nullptr) return std::nullopt;
  return Deliver(window, msg, wparam, lparam);
}

bool SimDesktop::PostMessage(Hwnd window, std::uint32_t msg, WParam wparam, LParam lparam) {
  window = Full(window);
  if (window == 0) return false;
  loop_.Post([this, window, msg, wparam, lparam] {
    // The client takes its queue up again when it answers again.
    WhenAnswering([this, window, msg, wparam, lparam] {
      if (Get(window) != nullptr) Deliver(window, msg, wparam, lparam);
    });
  });
  return true;
}

LResult SimDesktop::Deliver(Hwnd window, std::uint32_t msg, WParam wparam, LParam lparam) {
  // Keep the procedure alive across the call: it may destroy its own window.
  std::shared_ptr<WindowProc> proc = Get(window)->proc;
  if (proc) {
    if (auto handled = proc->Handle(window, msg, wparam, lparam)) return *handled;
    if (Get(window) == nullptr) return 0;
  }
  Window& w = *Get(window);
  switch (msg) {
    case wm::SetText:
      SetText(window, lparam ? std::string(reinterpret_cast<const char*>(lparam)) : std::string());
      return 1;
    case wm::GetTextLength:
      return static_cast<LResult>(TextOf(w).size());
    case wm::GetText: {
      if (wparam == 0 || lparam == 0) return 0;
      const std::string_view text = TextOf(w);
      const std::size_t n = std::min<std::size_t>(text.size(), wparam - 1);
      char* out = reinterpret_cast<char*>(lparam);
      std::memcpy(out, text.data(), n);
      out[n] = '\0';
      return static_cast<LResult>(n);
    }
    case wm::Char: {
      // An edit control takes the character at its caret; a multi-line one
      // makes a carriage return a line break and takes tabs.
      // It answers 1 for every character, taken or not.
      if (w.control == Control::Plain) return 0;
      const bool multi = w.control == Control::MultiLineEdit;
      std::string add;
      if (wparam == kCarriageReturn) {
        if (!multi) return 1;
        add = "\r\n";
      } else if (wparam == kTab) {
        if (!multi) return 1;
        add = "\t";
      } else if (wparam == kBackspace) {
        if (w.caret == 0) return 1;
        EditableText(w).erase(--w.caret, 1);
        NotifyChange(window, WindowChange::TextChanged);
        return 1;
      } else if (wparam >= 0x20 && wparam <= 0xFF) {
        add = std::string(1, static_cast<char>(wparam));
      } else {
        return 1;
      }
      std::string& all = EditableText(w);
      w.caret = std::min(w.caret, all.size());
      all.insert(w.caret, add);
      w.caret += add.size();
      NotifyChange(window, WindowChange::TextChanged);
      return 1;
    }
    case wm::Close:
      Destroy(window);
      return 0;
    default:
      return 0;
  }
}

int SimDesktop::GetWindowTextLength(Hwnd window) {
  const Window* w = Get(window);
  return w ? static_cast<int>(Caption(*w).size()) : 0;
}

// Another process's window, read without a message: what the window manager
// keeps of it, which an edit control's text is not.
int SimDesktop::GetWindowText(Hwnd window, char* buffer, int max) {
  if (buffer == nullptr || max <= 0) return 0;
  const Window* w = Get(window);
  if (w == nullptr) {
    buffer[0] = '\0';
    return 0;
  }
  const std::string_view caption = Caption(*w);
  const std::size_t n = std::min<std::size_t>(caption.size(), static_cast<std::size_t>(max) - 1);
  std::memcpy(buffer, caption.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

std::optional<std::size_t> SimDesktop::GetControlTextLength(Hwnd window, Millis bound) {
  const Window* w = Read(window, bound);
  if (w == nullptr) return std::nullopt;
  return TextOf(*w).size();
}

std::optional<std::string> SimDesktop::GetControlTextFrom(Hwnd window, std::size_t offset,
                                                          Millis bound) {
  const std::optional<std::string_view> text = ReadControlTextFrom(window, offset, bound);
  if (!text) return std::nullopt;
  return std::string(*text);
}

std::optional<std::string_view> SimDesktop::ReadControlTextFrom(Hwnd window, std::size_t offset,
                                                                Millis bound) {
  const Window* w = Read(window, bound);
  if (w == nullptr) return std::nullopt;
  const std::string_view text = TextOf(*w);
  if (offset >= text.size()) return std::string_view();
  return text.substr(offset);
}

}  // namespace rovanta
