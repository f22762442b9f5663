// The message log window Form9 and its operations. Every one of them loads the
// window first (hidden) if it is not loaded yet; none but "view" shows it.
#pragma once

#include "idle/announcements.h"
#include "messages/message_log.h"
#include "state/forms.h"

namespace rovanta {

inline constexpr const char* kChatroomSource = "chatroom";
inline constexpr const char* kImAnswerSource = "im answer";

class LogWindow {
 public:
  LogWindow(Forms& forms, UserInterface& ui, Announcements& announce)
      : forms_(forms), ui_(ui), announce_(announce) {}

  const MessageLog& log() const { return log_; }

  // Gives false, adding nothing, when the log is full.
  bool Add(const std::string& name, const std::string& message, const std::string& source);
  void View() { forms_.Show(FormId::Form9); }
  void Hide() { forms_.Hide(FormId::Form9); }
  void Clear();
  void Count();
  void Drag();

 private:
  Forms& forms_;
  UserInterface& ui_;
  Announcements& announce_;
  MessageLog log_;
};

}  // namespace rovanta
