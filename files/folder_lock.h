// One program per data folder: the system's own lock on a file in it (flock
// on Linux, LockFileEx on Windows), which ends with the process, so a killed
// program never locks out the next.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "files/file_calls.h"

namespace rovanta {

// The lock on a data folder, held for as long as this lives.
class FolderLock {
 public:
  static constexpr const char* kLockFile = "rovanta.lock";
  enum class Result { Held, InUse, Failed };

  explicit FolderLock(FileCalls& calls = FileCalls::System()) : calls_(calls) {}
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock (making the folder if need be). InUse when another
  // program holds it; Failed when it cannot be taken at all (a folder that
  // cannot be written), where the store tells its own troubles.
  Result Take(const std::filesystem::path& folder, std::string& reason);
  // The process that holds the folder's lock, as it wrote itself there.
  static std::optional<long long> Holder(const std::filesystem::path& folder);

 private:
  FileCalls& calls_;
  FileCalls::Handle handle_ = FileCalls::kNone;
};

}  // namespace rovanta
