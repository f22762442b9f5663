// The storage port on files: the journal of the message log and the settings,
// each a text file of core/storage_format.h in a folder of the user's.
//
// - An entry is appended with one write and synced to the device before
//   Append returns, so an entry whose acknowledgement went out survives a kill
//   or a power cut.
// - Clearing and the settings write a whole new file beside the old one, sync
//   it and rename it over the old one: a crash leaves the old file or the new.
// - A file that reads badly (cut short, damaged, of another kind, unreadable)
//   is renamed aside, never overwritten, and a new one holds what could be
//   read. A folder that cannot be written is told once, and what would have
//   gone there is kept in memory only from then on (an emptied journal there
//   takes entries again).
// Every trouble is told once through TakeProblems and as a line on the error
// stream.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "ports/storage.h"

namespace rovanta {

struct StorageFolders {
  std::filesystem::path data;    // the journal
  std::filesystem::path config;  // the settings
};

// The user's folders: on Windows %APPDATA%\Rovanta for both; elsewhere
// $XDG_DATA_HOME/rovanta (else ~/.local/share/rovanta) and $XDG_CONFIG_HOME/
// rovanta (else ~/.config/rovanta). Nothing when no home folder is known.
std::optional<StorageFolders> UserStorageFolders();

class FileStorage : public Storage {
 public:
  static constexpr const char* kJournalFile = "messages.txt";
  static constexpr const char* kSettingsFile = "settings.txt";

  // Milliseconds since 1970 (UTC): when an entry was taken.
  using Clock = std::function<std::int64_t()>;
  static std::int64_t SystemClock();

  explicit FileStorage(StorageFolders folders, Clock clock = SystemClock,
                       std::ostream* errors = nullptr);
  ~FileStorage() override;

  std::vector<StoredEntry> ReadJournal() override;
  std::vector<StoredSetting> ReadSettings() override;
  bool Append(const StoredEntry& entry) override;
  bool ClearJournal() override;
  bool WriteSettings(const std::vector<StoredSetting>& settings) override;
  std::vector<std::string> TakeProblems() override;

  std::filesystem::path JournalPath() const { return folders_.data / kJournalFile; }
  std::filesystem::path SettingsPath() const { return folders_.config / kSettingsFile; }

  class AppendFile;

 private:
  void Tell(std::string problem);
  // A write in `folder` failed: tells it, unless that folder was told already,
  // and keeps what goes there in memory from now on.
  void WriteFailed(const std::filesystem::path& folder, const std::filesystem::path& file,
                   const std::string& reason);
  bool OpenJournal();
  // Renames a file that read badly out of the way; gives its new name.
  std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file,
                                                 std::string& reason);

  StorageFolders folders_;
  Clock clock_;
  std::ostream* errors_;
  std::unique_ptr<AppendFile> journal_;
  bool journal_on_ = false;
  bool journal_keep_ = false;  // a bad journal that could not be renamed aside
  bool settings_on_ = true;
  std::set<std::filesystem::path> told_folders_;
  std::vector<std::string> problems_;
};

}  // namespace rovanta
