// The storage port: what the program keeps between runs, the message log's
// journal and the settings. The program holds both in memory as it always has;
// a store only keeps a copy, so nothing the store does (a bad file, a full
// disk, a folder it may not write) can take an entry or a setting from the
// running program.
//
// Adapters: MemoryStorage (below; tests and the simulator unless a script
// names a folder) and FileStorage (files/file_storage.h; the desktop
// programs, and the simulator's state-dir).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

class Storage {
 public:
  // No more of the journal is read at start than the message log holds: its
  // entries, and the bytes of their texts.
  static constexpr std::size_t kReadEntries = 100000;
  static constexpr std::size_t kReadTextBytes = std::size_t{64} << 20;

  virtual ~Storage() = default;

  // What an earlier run left, oldest entry first; each is read once, at start.
  virtual std::vector<StoredEntry> ReadJournal() = 0;
  virtual std::vector<StoredSetting> ReadSettings() = 0;

  // Keeps one more entry; it is kept for good (flushed to the device) when this
  // returns true. Otherwise it waits in memory, in order after any other that
  // waits, until a later write succeeds (see Flush).
  virtual bool Append(const StoredEntry& entry) = 0;
  // Keeps one more entry as Append does, but where a write costs a sync it
  // waits, with those that fall due with it, for the next Flush: one write
  // and one sync for them all. Waiting() tells whether it waits.
  virtual void Keep(const StoredEntry& entry) { Append(entry); }
  // Empties the journal at one stroke: the old one or an empty one, never half.
  virtual bool ClearJournal() = 0;
  // Replaces the kept settings with these, at one stroke.
  virtual bool WriteSettings(const std::vector<StoredSetting>& settings) = 0;
  // Tries again to write whatever waits (entries, a clearing, settings);
  // true when nothing waits any more.
  virtual bool Flush() { return true; }
  virtual bool Waiting() const { return false; }

  // What could not be read or written since the last call, for the user's
  // eyes: each trouble is told once, however often it recurs.
  virtual std::vector<std::string> TakeProblems() = 0;
};

// Keeps everything in memory: what one Program writes, the next Program on the
// same store reads, as a restart would.
class MemoryStorage : public Storage {
 public:
  std::vector<StoredEntry> ReadJournal() override { return journal_; }
  std::vector<StoredSetting> ReadSettings() override { return settings_; }
  bool Append(const StoredEntry& entry) override {
    journal_.push_back(entry);
    return true;
  }
  bool ClearJournal() override {
    journal_.clear();
    return true;
  }
  bool WriteSettings(const std::vector<StoredSetting>& settings) override {
    settings_ = settings;
    ++settings_writes_;
    return true;
  }
  std::vector<std::string> TakeProblems() override { return {}; }

  const std::vector<StoredEntry>& journal() const { return journal_; }
  const std::vector<StoredSetting>& settings() const { return settings_; }
  int settings_writes() const { return settings_writes_; }

 private:
  std::vector<StoredEntry> journal_;
  std::vector<StoredSetting> settings_;
  int settings_writes_ = 0;
};

}  // namespace rovanta
