// What the program keeps between runs, one entry of the message log and one
// setting, as the storage port takes them and the storage format writes them.
#pragma once

#include <cstdint>
#include <string>

namespace rovanta {

// One entry of the message log as kept.
struct StoredEntry {
  std::string source;
  std::string name;
  std::string message;
  // The IM window an answer was given to (0 for any other entry), so that a
  // start after a crash in mid-answer knows that window was answered.
  std::uint64_t window = 0;
  bool operator==(const StoredEntry&) const = default;
};

// One setting as kept: its name (IdleReason, ..., Colour) and its text.
struct StoredSetting {
  std::string name;
  std::string text;
  bool operator==(const StoredSetting&) const = default;
};

}  // namespace rovanta
