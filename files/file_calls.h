// The few file calls the file store makes, behind one interface, so that a
// test can fail or stop any one of them (tests/storage_fault_test.cpp) and
// the store's rules are the same on every system. Each system's calls are in
// a file of their own, chosen by the build: file_calls_posix.cpp and
// file_calls_win32.cpp (with the folder lock's and the user folders').
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace rovanta {

class FileCalls {
 public:
  using Handle = std::intptr_t;
  static constexpr Handle kNone = -1;

  enum class Kind { Absent, Regular, Other };

  virtual ~FileCalls() = default;

  // The calls on this system.
  static FileCalls& System();
  // Past a file-size limit, a write fails as on a full disk rather than end
  // the program.
  static void FailWritesPastALimit();

  // Opens a file for reading, following no link and waiting on nothing (a
  // pipe or a device is not opened for good): a handle only for a plain file.
  virtual Handle OpenRead(const std::filesystem::path& p, Kind& kind, std::string& reason) = 0;
  // Some bytes, 0 at the end, negative on a failure.
  virtual long long Read(Handle h, char* buffer, std::size_t size, std::string& reason) = 0;
  // The journal, for appending only (every write goes to the end, whoever
  // else writes), created if absent, through no link.
  virtual Handle OpenAppend(const std::filesystem::path& p, std::string& reason) = 0;
  // A new file beside `beside`, under a name nobody can predict, created only
  // if no file or link has that name.
  virtual Handle CreateTemporary(const std::filesystem::path& beside, std::filesystem::path& name,
                                 std::string& reason) = 0;
  // All of `data`, or false.
  virtual bool Write(Handle h, std::string_view data, std::string& reason) = 0;
  virtual bool Sync(Handle h, std::string& reason) = 0;
  virtual long long Size(Handle h) = 0;
  virtual bool CutTo(Handle h, const std::filesystem::path& p, long long size) = 0;
  virtual void Close(Handle h) = 0;
  // Renames `from` over `to`.
  virtual bool Replace(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::string& reason) = 0;
  // Puts `mended` in the place of `file` and keeps the old file as `aside`
  // (a name not taken): at every instant `file` names the old file or the
  // mended one.
  virtual bool ReplaceKeeping(const std::filesystem::path& mended, const std::filesystem::path& file,
                              const std::filesystem::path& aside, std::string& reason) = 0;
  // Renames `file` to `aside`, a name not taken.
  virtual bool MoveAside(const std::filesystem::path& file, const std::filesystem::path& aside,
                         std::string& reason) = 0;
  virtual void Remove(const std::filesystem::path& p) = 0;
  // Makes a rename in `folder` kept for good.
  virtual void SyncFolder(const std::filesystem::path& folder) = 0;
  // Makes the folder and those above it that are missing, private to the user.
  virtual bool MakeFolder(const std::filesystem::path& folder, std::string& reason) = 0;
  // The system's own lock on the file `p` (made if absent), which ends with
  // the process, and this process's number written in it: a handle, held
  // until it is closed; else kNone, with `in_use` when another holds it.
  virtual Handle Lock(const std::filesystem::path& p, bool& in_use, std::string& reason) = 0;
};

// A name nobody can guess, for a temporary file made only if it is absent.
std::string UnpredictableSuffix();

}  // namespace rovanta
