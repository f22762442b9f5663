#include "program/messages/capture.h"

#include <cmath>

#include "program/messages/limit.h"
#include "program/messages/wildcard.h"
#include "core/text.h"

namespace rovanta {
namespace {

// The client renders the user's lines as markup, and the sender chose the
// name: its markup characters are written as entities, so it shows as typed.
std::string AsPlainText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string Capture::Acknowledgement(const std::string& name) {
  return std::string(kDecoration) + AsPlainText(LowerLatin1(name)) + " message logged ";
}

bool Capture::Refused(const MessageLog& log, const std::string& name, double limit) {
  if (log.Full()) return true;
  // Positions 0 to n - L are searched; a position past the last entry reads as
  // the empty text.
  const double n = static_cast<double>(log.Count());
  const double last = std::floor(n - limit);
  if (!(last >= 0)) return false;
  const std::size_t first = log.FirstPositionOf(name);
  if (first < log.Count() && static_cast<double>(first) <= last) return true;
  return name.empty() && last >= n;
}

void Capture::OnChatLine(const std::string& name, const std::string& text) {
  if (Refused(log_.log(), name, ReadMessageLimit(settings_.Read(Setting::MessageLimit)))) return;
  const std::string& trigger = settings_.Read(Setting::MessageTrigger);
  if (!pattern_made_ || trigger != trigger_) {
    trigger_ = trigger;
    pattern_ = LowerLatin1(trigger + " *");
    pattern_made_ = true;
  }
  if (!WildcardMatch(LowerLatin1(text), pattern_)) return;
  if (!log_.Add(name, text, kChatroomSource)) return;
  // When a Pause of one second begun now would end.
  const Millis when = RoundToEvenSecond(loop_.Now()) + 1000;
  loop_.ScheduleAt(when, [this, name] {
    if (!silent_) announce_.Announce(Acknowledgement(name));
  });
}

}  // namespace rovanta
