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
#include <vector>

#include "program/client/announcements.h"
#include "program/messages/message_log.h"
#include "core/event_loop.h"
#include "ports/storage.h"
#include "program/state/forms.h"

namespace rovanta {

inline constexpr const char* kChatroomSource = "chatroom";
inline constexpr const char* kImAnswerSource = "im answer";

class LogWindow {
 public:
  // `stored` runs after each write to the journal (to tell of its troubles).
  LogWindow(Forms& forms, UserInterface& ui, Announcements& announce, Storage& storage,
            EventLoop& loop, std::function<void()> stored = {})
      : forms_(forms), ui_(ui), announce_(announce), storage_(storage), loop_(loop),
        stored_(std::move(stored)) {}

  const MessageLog& log() const { return log_; }

  // What an earlier run left, at start: into the log as it stands, within its
  // bounds, without loading the window (it shows them when it loads). The
  // texts are moved in, not copied.
  void Restore(std::vector<StoredEntry> entries);

  // Gives false, adding nothing, when the log does not take the entry.
  // `window` is the IM window an answer was given to, kept with the entry.
  bool Add(const std::string& name, const std::string& message, const std::string& source,
           std::uint64_t window = 0);
  void View() { forms_.Show(FormId::Form9); }
  void Hide() { forms_.Hide(FormId::Form9); }
  void Clear();
  void Count();
  void Drag();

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
  // Gone with the window: a write posted then does nothing.
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
  MessageLog log_;
};

}  // namespace rovanta
