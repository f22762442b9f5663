#include "program/state/settings_keeper.h"

namespace rovanta {

SettingsKeeper::SettingsKeeper(SettingsStore& store, Storage& storage, EventLoop& loop,
                               std::function<void()> stored)
    : store_(store), storage_(storage), loop_(loop), stored_(std::move(stored)) {
  kept_ = storage_.ReadSettings();
  for (const StoredSetting& s : kept_) {
    if (s.name == kColour) {
      colour_ = s.text;
    } else if (s.name == kAwayAfter) {
      away_after_ = s.text;
    } else if (auto setting = SettingFromName(s.name)) {
      store_.Set(*setting, s.text);
    }
  }
  // Observed only now, so that what was just read is not written back.
  store_.AddObserver([this](Setting, const std::string&) { Changed(); });
  timer_ = loop_.AddTimer(kLeastInterval, [this] {
    loop_.EnableTimer(timer_, false);
    if (pending_) Write(true);
  });
}

void SettingsKeeper::SetColour(std::string name) {
  colour_ = std::move(name);
  Changed();
}

void SettingsKeeper::SetAwayAfter(std::string text) {
  away_after_ = std::move(text);
  Changed();
}

std::vector<StoredSetting> SettingsKeeper::Current() const {
  std::vector<StoredSetting> now;
  for (Setting setting : kAllSettings) {
    const std::string& text = store_.Peek(setting);
    if (text != InitialText(setting)) now.push_back({std::string(SettingName(setting)), text});
  }
  if (!colour_.empty() && colour_ != default_colour_) now.push_back({kColour, colour_});
  if (away_after_ != kAwayOff) now.push_back({kAwayAfter, away_after_});
  return now;
}

void SettingsKeeper::Changed() {
  if (pending_) return;  // the timer writes it
  const Millis now = loop_.Now();
  // With the last write at 5000, a change at 5400 waits for the timer, while one at 6000 is
  // written at once.
  if (!last_write_ || now - *last_write_ >= kLeastInterval) {
    Write(true);
    return;
  }
  pending_ = true;
  loop_.EnableTimer(timer_, true);
}

void SettingsKeeper::Write(bool tell) {
  pending_ = false;
  std::vector<StoredSetting> now = Current();
  // A text changed and changed back leaves nothing to write, and last_write_ stays as it was, so
  // the next real change isn't delayed by it.
  if (now == kept_) return;
  last_write_ = loop_.Now();
  storage_.WriteSettings(now);
  kept_ = std::move(now);
  if (tell && stored_) stored_();
}

void SettingsKeeper::Flush(bool tell) {
  if (pending_) Write(tell);
}

}  // namespace rovanta
