// The message log window Form9 and its operations. Every one of them loads the
// window first (hidden) if it is not loaded yet; none but "view" shows it.
//
// The log is kept in the journal of the storage port as it grows: the entries
// one handler adds (the lines of one read of the room) are written together,
// with one sync, as soon as that handler has returned, so before anyone is
// told one was taken (an acknowledgement and a reply come a pause later).
// The log in memory is what the window shows; a journal that cannot be written
// takes nothing from it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "program/client/announcements.h"
#include "program/messages/message_log.h"
#include "core/event_loop.h"
#include "ports/storage.h"
#include "program/state/forms.h"

namespace rovanta {

inline constexpr const char* kChatroomSource = "chatroom";
inline constexpr const char* kImAnswerSource = "im answer";

// Told once a run, when the oldest entries first leave a full log.
inline constexpr const char* kLogFullNotice =
    "The message log is full (100 000 entries or 64 MiB of text): from now on the oldest entries "
    "leave the log window to make room for new ones. They stay in the journal on the disk.";

class LogWindow {
 public:
  // `stored` runs after each write to the journal (to tell of its troubles).
  LogWindow(Forms& forms, UserInterface& ui, Announcements& announce, Storage& storage,
            EventLoop& loop, std::function<void()> stored = {})
      : forms_(forms), ui_(ui), announce_(announce), storage_(storage), loop_(loop),
        stored_(std::move(stored)) {}

  const MessageLog& log() const { return log_; }

  // A place in the log that holds while the oldest entries leave it or the
  // log is cleared: every entry ever added counts once.
  std::uint64_t Mark() const { return gone_ + log_.Count(); }
  // Where that place stands in the log now (0 where it has left it).
  std::size_t IndexOf(std::uint64_t mark) const {
    return mark > gone_ ? static_cast<std::size_t>(mark - gone_) : 0;
  }

  // What an earlier run left, at start: into the log as it stands, within its
  // bounds, without loading the window (it shows them when it loads). The
  // texts are moved in, not copied.
  void Restore(std::vector<StoredEntry> entries);

  // Gives false, adding nothing, when the log does not take the entry.
  // `window` is the IM window an answer was given to, kept with the entry.
  bool Add(const std::string& name, const std::string& message, const std::string& source,
           std::uint64_t window = 0);
  void View() { forms_.Show(FormId::Form9); }
  void Hide();
  // The entries from `first` on are new to the user: the window marks them
  // until it has shown them and is put away (or the log is cleared).
  void MarkNewFrom(std::size_t first);
  // Shows the window with the entry `first` in view (the mark's first).
  void ViewFrom(std::size_t first);
  void Clear();
  void Count();
  void Drag();
  // Whether the oldest entries have just first left the log, to be told.
  bool TakeFull() { return std::exchange(full_untold_, false); }

 private:
  void Stored() {
    if (stored_) stored_();
  }

  Forms& forms_;
  UserInterface& ui_;
  Announcements& announce_;
  Storage& storage_;
  EventLoop& loop_;
  std::function<void()> stored_;
  bool write_posted_ = false;
  bool told_full_ = false;  // that the oldest entries leave the window
  std::uint64_t gone_ = 0;  // entries that have left the log, trimmed or cleared
  bool full_untold_ = false;
  // Gone with the window: a write posted then does nothing.
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
  MessageLog log_;
  bool marked_ = false;  // entries are marked as new
};

}  // namespace rovanta
