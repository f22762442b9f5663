// The storage port's adapter in memory, for tests: what one Program writes,
// the next Program on the same store reads, as a restart would.
#pragma once

#include <string>
#include <vector>

#include "ports/storage.h"

namespace rovanta {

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
