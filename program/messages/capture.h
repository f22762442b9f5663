// Messages left in the room: the handler of the chat scan's ChatLine. A line is
// taken when its sender does not stand among the older part of the log (how
// much counts as older is the message limit) and it begins with the trigger
// word and a blank; it is logged at once and acknowledged a second later.
//
// The acknowledgement is scheduled rather than waited for, so that a stream of
// messages never nests one handler inside another: each acknowledgement comes
// about a second after its entry, in the order of the entries.
#pragma once

#include <string>

#include "program/client/announcements.h"
#include "program/messages/log_window.h"
#include "program/state/settings.h"

namespace rovanta {

class Capture {
 public:
  Capture(LogWindow& log, SettingsStore& settings, Announcements& announce, EventLoop& loop)
      : log_(log), settings_(settings), announce_(announce), loop_(loop) {}

  void OnChatLine(const std::string& name, const std::string& text);

  // The sender test alone: whether the log refuses a message from `name`.
  static bool Refused(const MessageLog& log, const std::string& name, double limit);

  // The line that acknowledges a message from `name`, without the colour.
  static std::string Acknowledgement(const std::string& name);

  // From now on no acknowledgement is posted, those still to come included:
  // the program is ending, and the handlers they stand for never resume.
  void Silence() { silent_ = true; }

 private:
  LogWindow& log_;
  SettingsStore& settings_;
  Announcements& announce_;
  EventLoop& loop_;
  // The trigger as last read and its pattern, made again only when it changes
  // (it is the same on every line).
  std::string trigger_;
  std::string pattern_;
  std::string head_;  // the pattern's plain opening (LiteralHead)
  bool pattern_made_ = false;
  bool silent_ = false;
};

}  // namespace rovanta
