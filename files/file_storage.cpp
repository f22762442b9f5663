/*
 * Keeps the state that the journal and the settings share: whether the data folder is locked,
 * which folders are in trouble, and what the user is still to be told. `Claim` comes first; if it
 * fails, both flushes go through `Locked`, which tries the lock again before anything is written.
 * The flushes report to `WriteFailed` and `WriteWorked`, which turn repeated results into one
 * message when a folder fails and one when it recovers. Messages gather in `problems_` until
 * `TakeProblems` empties it.
 */
#include "files/file_storage.h"

#include <chrono>
#include <system_error>
#include <utility>

#include "files/file_storage_parts.h"

namespace rovanta {
namespace fs = std::filesystem;
using namespace file_parts;

std::int64_t FileStorage::SystemClock() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

FileStorage::FileStorage(StorageFolders folders, Clock clock, std::ostream* errors, FileCalls& calls)
    : folders_(std::move(folders)), clock_(std::move(clock)), errors_(errors), calls_(calls) {
  FileCalls::FailWritesPastALimit();
}

// Writes nothing that still waits, so `Flush` has to be called before. The journal is closed while
// `lock_` is still held, as members are destroyed after this body.
FileStorage::~FileStorage() { CloseJournal(); }

// `InUse` changes no state here and is left to the caller to act on.
FolderLock::Result FileStorage::Claim(std::string& reason) {
  const FolderLock::Result result = lock_.Take(folders_.data, reason);
  if (result == FolderLock::Result::Failed) {
    // Unlocked, another run's clearing or mend could take what this one
    // writes: nothing is written until the lock is held.
    unlocked_ = true;
    // The settings folder is marked too, since writing there also depends on the data folder's
    // lock.
    troubled_[folders_.data] = troubled_[folders_.config] = true;
    Tell("Rovanta could not lock its data folder " + PathText(folders_.data) + " (" + reason +
         "): it keeps its message log and settings in memory only, and writes nothing there "
         "until it can lock it.");
  }
  // Done under the lock alone, as a temporary file could otherwise belong to another program that
  // is just writing it.
  if (result == FolderLock::Result::Held) RemoveLeftovers();
  return result;
}

bool FileStorage::Locked() {
  if (!unlocked_) return true;
  std::string reason;
  // The reason is dropped: `Claim` has already told of the trouble.
  if (lock_.Take(folders_.data, reason) != FolderLock::Result::Held) return false;
  unlocked_ = false;
  RemoveLeftovers();
  // A folder nothing waits for is written again from now on.
  for (const fs::path& folder : {folders_.config, folders_.data})
    if (!FolderWaits(folder)) WriteWorked(folder);
  return true;
}

void FileStorage::RemoveLeftovers() {
  for (const fs::path& file : {JournalPath(), SettingsPath()}) {
    const std::string prefix = PathText(file.filename()) + ".tmp-";
    std::error_code ec;
    // With `ec` given, a folder that cannot be opened yields an empty range and is passed over.
    for (const auto& entry : fs::directory_iterator(file.parent_path(), ec)) {
      const std::string name = PathText(entry.path().filename());
      // For `messages.txt` the prefix has 17 characters, so a name must have exactly 29 to be
      // removed.
      if (name.size() == prefix.size() + 12 && name.starts_with(prefix)) calls_.Remove(entry.path());
    }
  }
}

void FileStorage::Tell(std::string problem) {
  // Printed first, because the next line moves the text away.
  if (errors_) *errors_ << "rovanta: " << problem << std::endl;
  problems_.push_back(std::move(problem));
}

std::vector<std::string> FileStorage::TakeProblems() { return std::exchange(problems_, {}); }

// Both halves can hold when the two folders are the same; that folder then waits until journal and
// settings are both written.
bool FileStorage::FolderWaits(const fs::path& folder) const {
  return (folder == folders_.data && (mend_journal_ || clear_waiting_ || !waiting_lines_.empty())) ||
         (folder == folders_.config && waiting_settings_.has_value());
}

void FileStorage::WriteFailed(const fs::path& folder, const fs::path& file, const std::string& reason) {
  // Indexing adds an unknown folder as not troubled, so its first failure is told.
  bool& troubled = troubled_[folder];
  if (troubled) return;
  troubled = true;
  const bool journal = folder == folders_.data, settings = folder == folders_.config;
  const char* what = journal && settings ? "its message log and settings"
                     : journal           ? "its message log"
                                         : "its settings";
  Tell("Rovanta could not write " + PathText(file) + " (" + reason + "): it keeps " + what +
       " in memory, and writes there what waits as soon as it can.");
}

void FileStorage::WriteWorked(const fs::path& folder) {
  const auto it = troubled_.find(folder);
  // The mark stays while anything waits for the folder, so a written journal does not announce
  // recovery for settings that share it.
  if (it == troubled_.end() || !it->second || FolderWaits(folder)) return;
  it->second = false;
  Tell("Rovanta can write to " + PathText(folder) + " again: all that waited is written there.");
}

bool FileStorage::Flush() {
  // Both calls are made before the results are joined; a failing journal does not hold back the
  // settings.
  const bool journal = FlushJournal();
  const bool settings = FlushSettings();
  return journal && settings;
}

bool FileStorage::Waiting() const {
  return mend_journal_ || clear_waiting_ || !waiting_lines_.empty() || waiting_settings_.has_value();
}

}  // namespace rovanta
