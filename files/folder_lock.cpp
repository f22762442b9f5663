/*
 * Holds a folder's lock through one open handle, which `Take` fills and the destructor closes,
 * while `Holder` reads the process number from the lock file without taking the lock.
 */
#include "files/folder_lock.h"

#include <cstdlib>

namespace rovanta {
namespace fs = std::filesystem;

FolderLock::~FolderLock() {
  if (handle_ != FileCalls::kNone) calls_.Close(handle_);
}

FolderLock::Result FolderLock::Take(const fs::path& folder, std::string& reason) {
  // Once held, further calls succeed at once without looking at `folder`, so one object serves one
  // folder.
  if (handle_ != FileCalls::kNone) return Result::Held;
  if (!calls_.MakeFolder(folder, reason)) return Result::Failed;
  bool in_use = false;
  handle_ = calls_.Lock(folder / kLockFile, in_use, reason);
  if (handle_ != FileCalls::kNone) return Result::Held;
  return in_use ? Result::InUse : Result::Failed;
}

std::optional<long long> FolderLock::Holder(const fs::path& folder) {
  FileCalls& calls = FileCalls::System();
  FileCalls::Kind kind;
  std::string reason;
  const FileCalls::Handle h = calls.OpenRead(folder / kLockFile, kind, reason);
  if (h == FileCalls::kNone) return std::nullopt;
  char text[32] = {};
  // One byte is left unread, so the zeroed buffer always ends in a null for `strtoll`.
  const long long n = calls.Read(h, text, sizeof text - 1, reason);
  calls.Close(h);
  if (n <= 0) return std::nullopt;
  char* end = nullptr;
  const long long pid = std::strtoll(text, &end, 10);
  // "1234" gives 1234; text without leading digits, zero and negative numbers give nothing.
  if (pid <= 0 || end == text) return std::nullopt;
  return pid;
}

}  // namespace rovanta
