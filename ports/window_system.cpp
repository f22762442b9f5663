// What the window-system port gives every adapter: the bounded reads of a
// control's text, made of the messages, and the change listeners.
#include "ports/window_system.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace rovanta {

std::optional<std::size_t> WindowSystem::GetControlTextLength(Hwnd window, Millis bound) {
  const std::optional<LResult> length = TrySendMessage(window, wm::GetTextLength, 0, 0, bound);
  if (!length) return std::nullopt;
  // The window answers for its own length: one past the bound reads as no text.
  if (*length <= 0 || static_cast<std::uint64_t>(*length) > kMaxWindowText) return 0;
  return static_cast<std::size_t>(*length);
}

std::optional<std::string> WindowSystem::GetControlTextFrom(Hwnd window, std::size_t offset,
                                                            Millis bound) {
  const std::optional<std::size_t> length = GetControlTextLength(window, bound);
  if (!length) return std::nullopt;
  if (*length <= offset) return std::string();
  std::vector<char> buffer(*length + 1, '\0');
  const std::optional<LResult> got = TrySendMessage(
      window, wm::GetText, buffer.size(), reinterpret_cast<LParam>(buffer.data()), bound);
  if (!got) return std::nullopt;
  // Only what was copied counts, and never past the buffer.
  const std::size_t n = *got > 0 ? std::min(static_cast<std::size_t>(*got), *length) : 0;
  if (n <= offset) return std::string();
  return std::string(buffer.data() + offset, n - offset);
}

std::optional<std::string_view> WindowSystem::ReadControlTextFrom(Hwnd window,
                                                                 std::size_t offset, Millis bound) {
  std::optional<std::string> text = GetControlTextFrom(window, offset, bound);
  if (!text) return std::nullopt;
  lent_ = std::move(*text);
  return std::string_view(lent_);
}

WindowSystem::ListenerId WindowSystem::AddChangeListener(ChangeListener listener) {
  const bool first = std::none_of(listeners_.begin(), listeners_.end(),
                                  [](const Listener& l) { return l.id != 0; });
  const ListenerId id = ++last_id_;
  listeners_.push_back({id, std::move(listener)});
  if (first) ListeningChanged(true);
  return id;
}

void WindowSystem::RemoveChangeListener(ListenerId id) {
  if (id == 0) return;
  const auto it = std::find_if(listeners_.begin(), listeners_.end(),
                               [id](const Listener& l) { return l.id == id; });
  if (it == listeners_.end()) return;
  if (notifying_ > 0) {
    it->call = nullptr;  // the walk over the list erases it
    it->id = 0;
  } else {
    listeners_.erase(it);
  }
  if (std::none_of(listeners_.begin(), listeners_.end(),
                   [](const Listener& l) { return l.id != 0; })) {
    if (notifying_ == 0) listeners_.clear();
    ListeningChanged(false);
  }
}

void WindowSystem::NotifyChange(Hwnd window, WindowChange change) {
  if (change != WindowChange::TextChanged) ++tree_changes_;
  if (listeners_.empty()) return;
  ++notifying_;
  struct Done {
    WindowSystem& ws;
    ~Done() {
      if (--ws.notifying_ == 0)
        std::erase_if(ws.listeners_, [](const Listener& l) { return l.id == 0; });
    }
  } done{*this};
  // By index: a listener may add others, which hear of the next change.
  const std::size_t count = listeners_.size();
  for (std::size_t i = 0; i < count && i < listeners_.size(); ++i) {
    if (listeners_[i].id == 0) continue;
    const ChangeListener call = listeners_[i].call;  // it may remove itself
    call(window, change);
  }
}

LResult SendText(WindowSystem& ws, Hwnd window, const std::string& ansi) {
  return ws.SendMessage(window, wm::SetText, 0, reinterpret_cast<LParam>(ansi.c_str()));
}

}  // namespace rovanta
