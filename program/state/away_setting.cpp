#include "program/state/away_setting.h"

#include <algorithm>

namespace rovanta {

const AwayMode* FindAwayMode(std::string_view on_item) {
  for (const AwayMode& mode : kAwayModes) {
    if (mode.on == on_item) return &mode;
  }
  return nullptr;
}

std::optional<int> ParseAwayMinutes(std::string_view text) {
  if (text.empty() || text.size() > 6) return std::nullopt;
  int minutes = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    minutes = minutes * 10 + (c - '0');
  }
  if (minutes > AwaySetting::kMostMinutes) return std::nullopt;
  return minutes;
}

std::optional<AwaySetting> ParseAwaySetting(std::string_view text, std::string& error) {
  AwaySetting setting;
  bool first = true;
  while (!text.empty()) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    const std::size_t end = std::min(text.find(' '), text.size());
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    if (first) {
      const auto minutes = ParseAwayMinutes(word);
      if (!minutes) {
        error = "the minutes are a whole number from 0 to " +
                std::to_string(AwaySetting::kMostMinutes);
        return std::nullopt;
      }
      setting.minutes = *minutes;
      first = false;
      continue;
    }
    const AwayMode* mode = FindAwayMode(word);
    if (mode == nullptr) {
      error = "no mode to turn on: " + std::string(word);
      return std::nullopt;
    }
    if (std::find(setting.modes.begin(), setting.modes.end(), mode->on) == setting.modes.end())
      setting.modes.push_back(mode->on);
  }
  if (first) {
    error = "no minutes";
    return std::nullopt;
  }
  return setting;
}

std::string AwaySettingText(const AwaySetting& setting) {
  std::string text = std::to_string(setting.minutes);
  for (std::string_view mode : setting.modes) text.append(" ").append(mode);
  return text;
}

}  // namespace rovanta
