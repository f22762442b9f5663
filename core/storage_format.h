// The form of the files the program keeps: plain text, one record a line, each
// text in double quotes with the escapes of core/quoted.h, so that any byte
// of a message survives and a person can read the file in a text editor.
//
//   rovanta messages 1
//   2026-12-20T06:01:02.345Z "chatroom" "Ann" "trigger here back at six"
//   2026-12-20T06:01:09.000Z "im answer" "\r\n" "Bob:\thi\r\n" window 1234
//
//   rovanta settings 1
//   IdleReason "out for lunch"
//   Colour "red"
//
// The first line names the kind and version of the file. A record counts only
// with its line end, so a record cut short by a crash is never taken for a
// whole one. A line end of CR LF (a file saved by an editor) reads as LF.
// An answer's record ends with the IM window it answered.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/stored_records.h"

namespace rovanta {

inline constexpr std::string_view kJournalHeader = "rovanta messages 1\n";
inline constexpr std::string_view kSettingsHeader = "rovanta settings 1\n";

// What reading a file found besides its records.
struct Damage {
  bool other_format = false;  // no header of this kind and version: nothing was read
  std::size_t bad_lines = 0;  // whole lines that are no record, left out
  bool cut = false;           // the last line has no line end, left out
  bool any() const { return other_format || bad_lines > 0 || cut; }
};

// When an entry was taken, as JournalTime gives it, held in place: a start
// reads a time for each of up to 100 000 records, and a string of this length
// would be one more allocation each.
class JournalStamp {
 public:
  // Longer than any time JournalTime gives.
  static constexpr std::size_t kRoom = 31;
  JournalStamp() = default;
  JournalStamp(std::string_view text) : size_(static_cast<unsigned char>(std::min(text.size(), kRoom))) {
    text.copy(text_, size_);
  }
  JournalStamp(const std::string& text) : JournalStamp(std::string_view(text)) {}
  JournalStamp(const char* text) : JournalStamp(std::string_view(text)) {}
  std::string_view view() const { return {text_, size_}; }
  bool operator==(const JournalStamp& other) const { return view() == other.view(); }

 private:
  char text_[kRoom] = {};
  unsigned char size_ = 0;
};

struct JournalRecord {
  JournalStamp time;  // when the entry was taken
  StoredEntry entry;
  bool operator==(const JournalRecord&) const = default;
};

struct JournalReading {
  std::vector<JournalRecord> records;
  Damage damage;
};

struct SettingsReading {
  std::vector<StoredSetting> settings;  // in file order; a later line wins
  Damage damage;
};

// A moment in UTC with milliseconds, "2026-12-20T06:01:02.345Z".
std::string JournalTime(std::int64_t unix_millis);

// One record, with its line end.
std::string JournalLine(const JournalRecord& record);
// The same appended to `out`.
void AppendJournalLine(std::string& out, const JournalStamp& time, const StoredEntry& entry);
std::string SettingLine(const StoredSetting& setting);

// A whole file's text; an empty text is a file with nothing in it yet.
JournalReading ReadJournalText(std::string_view text);
// The same for whole lines that follow the header (the header not among them).
JournalReading ReadJournalLines(std::string_view lines);
// The same, the records added at the end of `records`.
Damage ReadJournalLines(std::string_view lines, std::vector<JournalRecord>& records);
// The same, each record's entry added at the end of `entries` and its time at
// the end of `times`, so that the entries need not be moved out of records.
Damage ReadJournalLines(std::string_view lines, std::vector<StoredEntry>& entries,
                        std::vector<JournalStamp>& times);
SettingsReading ReadSettingsText(std::string_view text);
std::string SettingsText(const std::vector<StoredSetting>& settings);

}  // namespace rovanta
