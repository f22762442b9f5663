// Keeps the six settings, the colour and the away setting between runs, through the storage
// port: the kept texts replace the initial ones at start, and a change is
// written at once, or, when the last write is less than a second old, a
// second after it; whatever is still unwritten is written at the end. Only
// what differs from the start of a first run is kept, so a setting never
// changed keeps its initial text.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/event_loop.h"
#include "ports/storage.h"
#include "program/state/settings.h"

namespace rovanta {

class SettingsKeeper {
 public:
  static constexpr Millis kLeastInterval = 1000;
  // The colour's name in the file, beside the settings' names.
  static constexpr const char* kColour = "Colour";
  // The away setting's (program/state/away_setting.h), kept as its text.
  static constexpr const char* kAwayAfter = "AwayAfter";

  // `stored` runs after each write (to tell of its troubles). Reads the kept
  // settings into `store` at once, before anyone reads them.
  SettingsKeeper(SettingsStore& store, Storage& storage, EventLoop& loop,
                 std::function<void()> stored = {});
  SettingsKeeper(const SettingsKeeper&) = delete;
  SettingsKeeper& operator=(const SettingsKeeper&) = delete;

  // The name of the colour command chosen last (in this run or an earlier
  // one), empty when none was.
  const std::string& Colour() const { return colour_; }
  void SetColour(std::string name);
  // The colour a first run starts with: choosing it keeps no colour.
  void SetDefaultColour(std::string name) { default_colour_ = std::move(name); }

  // The away setting's text as kept ("0" in a first run).
  const std::string& AwayAfter() const { return away_after_; }
  void SetAwayAfter(std::string text);

  // Writes what is still unwritten (the program ends).
  void Flush(bool tell = true);

 private:
  std::vector<StoredSetting> Current() const;
  void Changed();
  void Write(bool tell);

  SettingsStore& store_;
  Storage& storage_;
  EventLoop& loop_;
  std::function<void()> stored_;
  std::string colour_;
  std::string default_colour_;
  static constexpr const char* kAwayOff = "0";
  std::string away_after_ = kAwayOff;
  EventLoop::TimerId timer_;
  bool pending_ = false;
  std::optional<Millis> last_write_;
  std::vector<StoredSetting> kept_;  // what the store holds now
};

}  // namespace rovanta
