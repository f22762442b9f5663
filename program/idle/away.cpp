#include "program/idle/away.h"

#include <algorithm>

namespace rovanta {
namespace {

constexpr Millis kMinute = 60000;

// "1 hour", "2 minutes".
std::string Count(std::size_t n, std::string_view one) {
  std::string text = std::to_string(n) + " " + std::string(one);
  if (n != 1) text += 's';
  return text;
}

}  // namespace

Away::Away(EventLoop& loop, Presence* presence, UserInterface& ui, LogWindow& log,
           Commands commands)
    : loop_(loop),
      presence_(presence),
      ui_(ui),
      log_(log),
      commands_(std::move(commands)),
      // Held at all times: it runs only at the deadline it is held to.
      timer_(loop.AddTimer(1, [this] { Due(); })) {
  if (presence_ != nullptr) presence_->SetListener([this](PresenceChange c) { Changed(c); });
}

Away::~Away() {
  if (presence_ != nullptr) presence_->SetListener({});
}

std::string Away::Unavailable() const {
  if (presence_ == nullptr) return "nothing here tells when you are at the computer";
  return presence_->Unavailable();
}

void Away::Set(AwaySetting setting) {
  setting_ = std::move(setting);
  if (!setting_.On() && (state_ == State::Going || state_ == State::Away)) SeenBack();
  if (state_ == State::Present) Arm();
}

std::size_t Away::FirstNewEntry() const {
  return std::min(log_.IndexOf(first_entry_), log_.log().Count());
}

std::string Away::Summary(Millis ms, std::size_t messages, std::size_t ims) {
  const std::size_t minutes = static_cast<std::size_t>(std::max<Millis>(ms, 0) / kMinute);
  std::string text = "You were away ";
  if (minutes == 0) {
    text += "less than a minute";
  } else {
    const std::size_t days = minutes / 1440, hours = minutes / 60 % 24, rest = minutes % 60;
    std::string parts;
    const auto add = [&](std::size_t n, std::string_view unit) {
      if (n == 0) return;
      if (!parts.empty()) parts += ' ';
      parts += Count(n, unit);
    };
    add(days, "day");
    add(hours, "hour");
    add(rest, "minute");
    text += parts;
  }
  text += ": " + (messages == 0 ? std::string("no messages") : Count(messages, "message")) +
          " left, " + (ims == 0 ? std::string("no IMs") : Count(ims, "IM")) + " answered.";
  return text;
}

void Away::Changed(PresenceChange change) {
  switch (change) {
    case PresenceChange::Lock:
      if (!setting_.On()) return;
      if (state_ == State::Present) {
        Start();
      } else if (state_ == State::Returning) {
        away_pending_ = true;
      }
      return;
    case PresenceChange::Input:
      // Typing at the lock screen is no return: the unlock is.
      if (presence_->Locked()) {
        if (state_ == State::Going || state_ == State::Away) presence_->WatchInput(true);
        return;
      }
      [[fallthrough]];
    case PresenceChange::Unlock:
      away_pending_ = false;
      if (state_ == State::Going || state_ == State::Away) SeenBack();
      return;
  }
}

void Away::Arm() {
  if (!setting_.On() || !Unavailable().empty()) {
    loop_.EnableTimer(timer_, false);
    return;
  }
  const Millis now = loop_.Now();
  if (presence_->Locked()) return Hold(now);
  // An unlock is the user at the machine, whatever the source counts as input.
  const Millis since = std::max(presence_->LastInput(), back_since_);
  Hold(std::max(now, since + setting_.minutes * kMinute));
}

void Away::Hold(Millis until) {
  if (!loop_.TimerEnabled(timer_)) {
    loop_.HoldTimer(timer_);  // so that enabling it asks for no wake-up
    loop_.EnableTimer(timer_, true);
  }
  loop_.HoldTimer(timer_, until);
}

void Away::Due() {
  loop_.HoldTimer(timer_);
  if (state_ != State::Present || !setting_.On()) return;
  const Millis now = loop_.Now();
  const Millis since = std::max(presence_->LastInput(), back_since_);
  if (presence_->Locked() || now - since >= setting_.minutes * kMinute) {
    Start();
  } else {
    Arm();  // input came meanwhile: wait again from it
  }
}

void Away::Start() {
  loop_.EnableTimer(timer_, false);
  state_ = State::Going;
  back_pending_ = false;
  // Gone since the last input, or since the last return if that was later.
  left_ = std::min(std::max(presence_->LastInput(), back_since_), loop_.Now());
  first_entry_ = log_.Mark();
  turned_on_.clear();
  presence_->WatchInput(true);
  ui_.AwayChanged(true);
  for (std::string_view item : setting_.modes) {
    // Back while an earlier mode's block ran: the rest are not turned on.
    if (back_pending_) break;
    if (commands_.is_on(item)) continue;  // on by hand: it stays the user's
    turned_on_.push_back(item);
    commands_.run(item);
  }
  state_ = State::Away;
  if (back_pending_) {
    back_pending_ = false;
    Return();
  }
}

void Away::SeenBack() {
  if (state_ == State::Going && back_pending_) return;  // seen back already: that one counts
  presence_->WatchInput(false);
  back_.at = back_since_ = loop_.Now();
  back_.messages = back_.ims = 0;
  const MessageLog& log = log_.log();
  for (std::size_t i = FirstNewEntry(); i < log.Count(); ++i) {
    if (log.Source(i) == kChatroomSource) ++back_.messages;
    if (log.Source(i) == kImAnswerSource) ++back_.ims;
  }
  if (state_ == State::Going) {
    back_pending_ = true;
    return;
  }
  state_ = State::Returning;
  loop_.Post([this, alive = std::weak_ptr<const int>(alive_)] {
    if (!alive.expired()) Return();
  });
}

void Away::Return() {
  state_ = State::Returning;
  ui_.AwayChanged(false);
  ui_.Notify(Summary(back_.at - left_, back_.messages, back_.ims));
  log_.MarkNewFrom(FirstNewEntry());
  const std::vector<std::string_view> turned_on = std::move(turned_on_);
  turned_on_.clear();
  for (std::string_view item : turned_on) {
    // One the user turned off meanwhile stays off, with no second off block.
    if (!commands_.is_on(item)) continue;
    if (const AwayMode* mode = FindAwayMode(item)) commands_.run(mode->off);
  }
  state_ = State::Present;
  if (away_pending_ && setting_.On()) {
    away_pending_ = false;
    Start();
  } else {
    away_pending_ = false;
    Arm();
  }
}

}  // namespace rovanta
