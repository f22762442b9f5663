// The storage port: what the program keeps between runs, the message log's
// journal and the settings. The program holds both in memory as it always has;
// a store only keeps a copy, so nothing the store does (a bad file, a full
// disk, a folder it may not write) can take an entry or a setting from the
// running program.
//
// Adapters: MemoryStorage (world/memory_storage.h; tests) and FileStorage
// (files/file_storage.h; the desktop programs, and the simulator's
// state-dir).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/stored_records.h"

namespace rovanta {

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

}  // namespace rovanta
