// What the file store's parts share: how a path and a trouble are told, and
// what reading a file found.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "core/storage_format.h"
#include "files/file_storage.h"

namespace rovanta::file_parts {

inline std::string PathText(const std::filesystem::path& p) {
  const std::u8string u8 = p.u8string();
  return std::string(u8.begin(), u8.end());
}

inline std::string DamageText(const Damage& damage, std::size_t read) {
  if (damage.other_format) return "is not a file of this program's";
  std::string what;
  if (damage.bad_lines > 0) {
    what = std::to_string(damage.bad_lines) +
           (damage.bad_lines == 1 ? " damaged line" : " damaged lines");
  }
  if (damage.cut) {
    if (!what.empty()) what += " and ";
    what += "its last line cut short";
  }
  return "could not be read whole (" + what + "; " + std::to_string(read) + " read)";
}

inline std::string Entries(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " entry" : " entries");
}

inline constexpr std::size_t kReadChunk = std::size_t{1} << 20;

}  // namespace rovanta::file_parts

namespace rovanta {

// What reading one of the two files found.
struct FileStorage::Reading {
  FileCalls::Kind kind = FileCalls::Kind::Absent;
  bool failed = false;  // it could not be opened or read: `reason`
  std::string reason;
  Damage damage;
  bool beyond = false;  // there is more than may be read
  // The journal's records: each entry, and beside it when it was taken.
  std::vector<StoredEntry> entries;
  std::vector<JournalStamp> times;
  std::string text;  // the settings: the whole lines read
};

}  // namespace rovanta
