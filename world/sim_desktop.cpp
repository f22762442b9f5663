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
inline bool Matches(const std::string& have, const char* want, std::size_t want_size) {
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

const std::vector<Hwnd> kNoChildren;
const std::string kNoText;

}  // namespace

SimDesktop::SimDesktop(EventLoop& loop, std::function<void(Millis)> block_until)
    : loop_(loop), block_until_(std::move(block_until)) {}

SimDesktop::Window* SimDesktop::Get(Hwnd window) {
  const std::size_t slot = window & kSlotBits;
  if (slot == 0 || slot > slots_.size()) return nullptr;
  Window& w = slots_[slot - 1];
  return w.handle == window ? &w : nullptr;
}

const SimDesktop::Window* SimDesktop::Get(Hwnd window) const {
  return const_cast<SimDesktop*>(this)->Get(window);
}

std::vector<Hwnd>& SimDesktop::ChildList(Hwnd parent) {
  return parent == 0 ? top_level_ : Get(parent)->children;
}

Hwnd SimDesktop::Create(Hwnd parent, std::string_view cls, std::string text,
                        std::shared_ptr<WindowProc> proc) {
  if (parent != 0 && Get(parent) == nullptr) return 0;
  std::size_t slot;
  Hwnd uses = 0;
  if (!free_.empty()) {
    slot = free_.front();
    free_.pop_front();
    uses = (slots_[slot - 1].handle_uses + 1) & kSlotBits;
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

const std::string& SimDesktop::Text(Hwnd window) const {
  const Window* w = Get(window);
  return w ? w->text : kNoText;
}

void SimDesktop::SetText(Hwnd window, std::string text) {
  Window* w = Get(window);
  if (w == nullptr) return;
  w->text = std::move(text);
  NotifyChange(window, WindowChange::TextChanged);
}

void SimDesktop::AppendText(Hwnd window, std::string_view text) {
  Window* w = Get(window);
  if (w == nullptr) return;
  w->text.append(text);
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

Hwnd SimDesktop::FindWindow(const char* cls, const char* caption) {
  return FindWindowEx(0, 0, cls, caption);
}

Hwnd SimDesktop::FindWindowEx(Hwnd parent, Hwnd after, const char* cls,
                              const char* caption) {
  if (parent != 0 && Get(parent) == nullptr) return 0;
  const auto& siblings = ChildList(parent);
  std::size_t i = 0;
  if (after != 0) {
    // A walk over the children asks for the one after the child it was last
    // given; start from there rather than from the top.
    if (hint_ < siblings.size() && siblings[hint_] == after) {
      i = hint_;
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
    if (Matches(w.cls, cls, cls_size) && Matches(w.text, caption, caption_size)) {
      hint_ = i;
      return siblings[i];
    }
  }
  return 0;
}

LResult SimDesktop::SendMessage(Hwnd window, std::uint32_t msg, WParam wparam,
                                LParam lparam) {
  if (Get(window) == nullptr) return 0;
  const Millis now = loop_.Now();
  if (now < hang_end_) {
    // As SMTO_ABORTIFHUNG: wait for the client at most until it has not
    // answered for five seconds, and give up at once once it counts as hung.
    const Millis give_up = std::max(now, hang_start_ + kSendTimeout);
    if (hang_end_ > give_up) {
      if (give_up > now) block_until_(give_up);
      return 0;
    }
    block_until_(hang_end_);
    if (Get(window) == nullptr) return 0;
  }
  return Deliver(window, msg, wparam, lparam);
}

bool SimDesktop::PostMessage(Hwnd window, std::uint32_t msg, WParam wparam, LParam lparam) {
  if (Get(window) == nullptr) return false;
  loop_.Post([this, window, msg, wparam, lparam] {
    if (Hung()) {
      // The client takes its queue up again when it answers again.
      loop_.ScheduleAt(hang_end_, [this, window, msg, wparam, lparam] {
        PostMessage(window, msg, wparam, lparam);
      });
      return;
    }
    if (Get(window) != nullptr) Deliver(window, msg, wparam, lparam);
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
  switch (msg) {
    case wm::SetText:
      SetText(window, lparam ? std::string(reinterpret_cast<const char*>(lparam)) : std::string());
      return 1;
    case wm::GetTextLength:
      return static_cast<LResult>(Get(window)->text.size());
    case wm::GetText: {
      if (wparam == 0 || lparam == 0) return 0;
      const std::string& text = Get(window)->text;
      const std::size_t n = std::min<std::size_t>(text.size(), wparam - 1);
      char* out = reinterpret_cast<char*>(lparam);
      std::memcpy(out, text.data(), n);
      out[n] = '\0';
      return static_cast<LResult>(n);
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
  return w ? static_cast<int>(w->text.size()) : 0;
}

int SimDesktop::GetWindowText(Hwnd window, char* buffer, int max) {
  if (buffer == nullptr || max <= 0) return 0;
  const Window* w = Get(window);
  if (w == nullptr) {
    buffer[0] = '\0';
    return 0;
  }
  const std::size_t n = std::min<std::size_t>(w->text.size(), static_cast<std::size_t>(max) - 1);
  std::memcpy(buffer, w->text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

std::optional<std::string> SimDesktop::GetControlTextFrom(Hwnd window, std::size_t offset,
                                                          Millis) {
  const Window* w = Get(window);
  if (w == nullptr || offset >= w->text.size()) return std::string();
  return w->text.substr(offset);
}

}  // namespace rovanta
