#include "program/messages/capture.h"

#include <cmath>
#include <string_view>

#include "program/client/client_ops.h"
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

// The plain ASCII characters a pattern opens with, before anything that is
// not a literal: a text it matches opens with them too, byte for byte.
std::string LiteralHead(std::string_view pattern) {
  std::size_t n = 0;
  while (n < pattern.size() && static_cast<unsigned char>(pattern[n]) < 0x80 &&
         std::string_view("?*#[").find(pattern[n]) == std::string_view::npos) {
    ++n;
  }
  return std::string(pattern.substr(0, n));
}

// Whether `text`, lowered as LowerLatin1 lowers it, opens with `head` (plain
// ASCII, lowered): only the bytes A to Z of the text change in that range.
bool OpensWithLowered(std::string_view text, std::string_view head) {
  if (text.size() < head.size()) return false;
  for (std::size_t k = 0; k < head.size(); ++k) {
    const unsigned char b = static_cast<unsigned char>(text[k]);
    const unsigned lowered = static_cast<unsigned>(b - 'A') < 26u ? b + 32u : b;
    if (lowered != static_cast<unsigned char>(head[k])) return false;
  }
  return true;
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
    head_ = LiteralHead(pattern_);
    pattern_made_ = true;
  }
  // Most lines do not open with the trigger: they are told apart without
  // lowering them.
  if (!OpensWithLowered(text, head_)) return;
  if (!WildcardMatch(LowerLatin1(text), pattern_)) return;
  if (!log_.Add(name, text, kChatroomSource)) return;
  // When a Pause of one second begun now would end.
  const Millis when = RoundToEvenSecond(loop_.Now()) + 1000;
  loop_.ScheduleAt(when, [this, name] {
    if (!silent_) announce_.Announce(Acknowledgement(name));
  });
}

}  // namespace rovanta
