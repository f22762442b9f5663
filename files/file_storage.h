// The storage port on files: the journal of the message log and the settings,
// each a text file of core/storage_format.h in a folder of the user's.
//
// - One program per data folder: Claim takes its lock (files/folder_lock.h).
// - An entry is appended (every write goes to the end) with one write and
//   synced to the device before Append returns true. One that cannot be
//   written waits in memory, in order, and is written as soon as a write
//   succeeds again: with the next entry, at each Flush (once a minute, and at
//   the end). The settings wait the same way. The journal and the settings
//   fail and recover apart, even in one folder.
// - Clearing and the settings write a whole new file beside the old one,
//   under a name nobody can predict and created only if absent, sync it and
//   rename it over the old one: a crash leaves the old file or the new.
// - Only plain files are read, without waiting, and no more of the journal
//   than the log can hold. A file that reads badly (cut short, damaged, of
//   another kind, too long, no plain file) is kept aside, never overwritten:
//   the mended one, holding what could be read, is written first, then takes
//   the old one's name while the old one keeps another; so a crash at any
//   instant leaves the next start at least the whole records. At most
//   kKeptAside copies are kept, and one identical to a kept copy is not kept
//   again.
// Every trouble is told once through TakeProblems and as a line on the error
// stream: a folder that cannot be written once when it fails, and once when
// all that waited is written.
//
// One file per job: file_storage.cpp (what is told, and the flush),
// file_journal.cpp, file_settings.cpp, bounded_reader.cpp (reading either
// file), set_aside.cpp (whole files written beside, and bad ones kept
// aside); the system's calls behind file_calls.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "files/file_calls.h"
#include "files/folder_lock.h"
#include "files/user_folders.h"
#include "ports/storage.h"

namespace rovanta {

class FileStorage : public Storage {
 public:
  static constexpr const char* kJournalFile = "messages.txt";
  static constexpr const char* kSettingsFile = "settings.txt";
  static constexpr int kKeptAside = 3;
  // Times a file that cannot be read is tried at the start.
  static constexpr int kReadTries = 3;
  // More than a settings file ever holds.
  static constexpr std::size_t kSettingsBytes = std::size_t{16} << 20;

  // Milliseconds since 1970 (UTC): when an entry was taken.
  using Clock = std::function<std::int64_t()>;
  static std::int64_t SystemClock();

  explicit FileStorage(StorageFolders folders, Clock clock = SystemClock,
                       std::ostream* errors = nullptr, FileCalls& calls = FileCalls::System());
  ~FileStorage() override;

  // The data folder's lock, for one program per folder. Once it is held, the
  // temporary files a killed program left are removed. Where it cannot be
  // taken (Failed), that is told, and nothing is written to either folder
  // until a later write takes it.
  FolderLock::Result Claim(std::string& reason);

  std::vector<StoredEntry> ReadJournal() override;
  std::vector<StoredSetting> ReadSettings() override;
  bool Append(const StoredEntry& entry) override;
  void Keep(const StoredEntry& entry) override;
  bool ClearJournal() override;
  bool WriteSettings(const std::vector<StoredSetting>& settings) override;
  bool Flush() override;
  bool Waiting() const override;
  std::vector<std::string> TakeProblems() override;

  std::filesystem::path JournalPath() const { return folders_.data / kJournalFile; }
  std::filesystem::path SettingsPath() const { return folders_.config / kSettingsFile; }
  // The entries' lines that wait to be written, oldest first.
  const std::vector<std::string>& WaitingLines() const { return waiting_lines_; }
  bool ClearWaiting() const { return clear_waiting_; }

 private:
  struct Reading;
  void Tell(std::string problem);
  // Whether writing may go on: true unless Claim failed and the lock still
  // cannot be taken.
  bool Locked();
  void RemoveLeftovers();
  // A write failed: told unless its folder is told already.
  void WriteFailed(const std::filesystem::path& folder, const std::filesystem::path& file,
                   const std::string& reason);
  // A write succeeded: if nothing waits for the folder now, that is told.
  void WriteWorked(const std::filesystem::path& folder);
  bool FolderWaits(const std::filesystem::path& folder) const;
  bool FlushJournal();
  bool FlushSettings();
  bool OpenJournal(std::string& reason);
  void CloseJournal();
  // Writes a whole new file in `p`'s folder, synced; gives its name.
  std::optional<std::filesystem::path> WriteTemporary(const std::filesystem::path& p,
                                                      std::string_view text, std::string& reason);
  bool WriteWhole(const std::filesystem::path& p, std::string_view text, std::string& reason);
  Reading ReadBounded(const std::filesystem::path& p, bool journal);
  // ReadBounded, again while it fails on a plain file, up to kReadTries.
  Reading ReadTrying(const std::filesystem::path& p, bool journal);
  // Puts `text` (what could be read) in place of the file that read badly,
  // keeping that one aside; gives where it went, or nothing with `why`.
  std::optional<std::filesystem::path> Mend(const std::filesystem::path& file, std::string_view text,
                                            bool plain, std::string& why);
  std::optional<std::filesystem::path> AsideName(const std::filesystem::path& file, bool plain,
                                                 bool& identical);

  StorageFolders folders_;
  Clock clock_;
  std::ostream* errors_;
  FileCalls& calls_;
  FolderLock lock_{calls_};
  FileCalls::Handle journal_ = FileCalls::kNone;
  // A bad file that could not be kept aside yet: whether it is a plain file,
  // and the text that takes its place (the journal's, what was read).
  struct Mending {
    bool plain;
    std::string text;
  };
  std::optional<Mending> mend_journal_;
  std::optional<bool> mend_settings_;
  bool clear_waiting_ = false;  // a clearing not written yet
  bool unlocked_ = false;       // Claim could not take the lock
  // The journal's length up to its last whole record (-1 until measured),
  // and whether a failed write left bytes past it that are not cut yet.
  long long journal_length_ = -1;
  bool cut_waiting_ = false;
  // The journal could not be read at the start: it is appended to as it is.
  bool unread_journal_ = false;
  std::vector<std::string> waiting_lines_;
  std::optional<std::vector<StoredSetting>> waiting_settings_;
  std::map<std::filesystem::path, bool> troubled_;  // folders told of a failed write
  std::vector<std::string> problems_;
};

}  // namespace rovanta
