// The setting that lets Rovanta go away by itself: after so many minutes
// without input (or at a lock) it turns on the modes chosen, named by their
// menu items. Its text, as files keep it and scripts write it, is the minutes
// and the items, one blank between ("10 messageidleon imansweron"); 0 minutes
// is off, the first run's state.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovanta {

struct AwaySetting {
  // The longest wait the setting takes: a year.
  static constexpr int kMostMinutes = 525600;

  int minutes = 0;                      // 0: off
  std::vector<std::string_view> modes;  // menu items of kAwayModes, each once, in the user's order

  bool On() const { return minutes > 0; }
  bool operator==(const AwaySetting&) const = default;
};

// The modes it may turn on, each with the item that turns it off again, in
// the menu's order.
struct AwayMode {
  std::string_view on;
  std::string_view off;
  std::string_view caption;  // for the panels
};
inline constexpr AwayMode kAwayModes[] = {
    {"regularidleon", "regularidleoff", "regular idle"},
    {"messageidleon", "messageidleoff", "message idle"},
    {"linkidleon", "linkidleoff", "link idle"},
    {"messagelinkidleon", "messagelinkidleoff", "message/link idle"},
    {"imansweron", "imansweroff", "IM answering machine"},
};

const AwayMode* FindAwayMode(std::string_view on_item);

// The minutes as a whole number within the bounds; nothing otherwise.
std::optional<int> ParseAwayMinutes(std::string_view text);
// The setting of a text ("MINUTES NAME ..."); nothing, and `error` says why,
// where a word is not a number of minutes or a mode's item. A mode named
// twice counts once.
std::optional<AwaySetting> ParseAwaySetting(std::string_view text, std::string& error);
// The text of the setting, as ParseAwaySetting reads it back; "0" when off.
std::string AwaySettingText(const AwaySetting& setting);

}  // namespace rovanta
