// The file calls, the folder lock and the user folders on Windows.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdlib>
#include <system_error>

#include "files/file_calls.h"
#include "files/user_folders.h"

namespace rovanta {
namespace fs = std::filesystem;

namespace {

std::string LastErrorText() {
  return std::system_category().message(static_cast<int>(GetLastError()));
}
HANDLE H(FileCalls::Handle h) { return reinterpret_cast<HANDLE>(h); }
FileCalls::Handle FromHandle(HANDLE h) {
  return h == INVALID_HANDLE_VALUE ? FileCalls::kNone : reinterpret_cast<FileCalls::Handle>(h);
}

class WindowsCalls : public FileCalls {
 public:
  Handle OpenRead(const fs::path& p, Kind& kind, std::string& reason) override {
    const DWORD attributes = GetFileAttributesW(p.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD e = GetLastError();
      if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) {
        kind = Kind::Absent;
        return kNone;
      }
      kind = Kind::Other;
      reason = std::system_category().message(static_cast<int>(e));
      return kNone;
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) {
      kind = Kind::Other;
      reason = "it is not a plain file";
      return kNone;
    }
    const HANDLE h = CreateFileW(p.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                 nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      kind = Kind::Regular;
      reason = LastErrorText();
      return kNone;
    }
    if (GetFileType(h) != FILE_TYPE_DISK) {
      CloseHandle(h);
      kind = Kind::Other;
      reason = "it is not a plain file";
      return kNone;
    }
    kind = Kind::Regular;
    return FromHandle(h);
  }
  long long Read(Handle h, char* buffer, std::size_t size, std::string& reason) override {
    DWORD got = 0;
    const DWORD want = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    if (!ReadFile(H(h), buffer, want, &got, nullptr)) {
      reason = LastErrorText();
      return -1;
    }
    return got;
  }
  Handle OpenAppend(const fs::path& p, std::string& reason) override {
    const HANDLE h = CreateFileW(p.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                 nullptr);
    if (h == INVALID_HANDLE_VALUE) reason = LastErrorText();
    return FromHandle(h);
  }
  Handle CreateTemporary(const fs::path& beside, fs::path& name, std::string& reason) override {
    for (int attempt = 0; attempt < 16; ++attempt) {
      name = beside;
      name += ".tmp-" + UnpredictableSuffix();
      const HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) return FromHandle(h);
      if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    reason = LastErrorText();
    return kNone;
  }
  bool Write(Handle h, std::string_view data, std::string& reason) override {
    while (!data.empty()) {
      const DWORD chunk = data.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(data.size());
      DWORD wrote = 0;
      if (!WriteFile(H(h), data.data(), chunk, &wrote, nullptr) || wrote == 0) {
        reason = LastErrorText();
        return false;
      }
      data.remove_prefix(wrote);
    }
    return true;
  }
  bool Sync(Handle h, std::string& reason) override {
    if (FlushFileBuffers(H(h))) return true;
    reason = LastErrorText();
    return false;
  }
  long long Size(Handle h) override {
    LARGE_INTEGER size;
    return GetFileSizeEx(H(h), &size) ? size.QuadPart : -1;
  }
  bool CutTo(Handle, const fs::path& p, long long size) override {
    // The journal's own handle may only append; a second one cuts.
    const HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                 nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER at;
    at.QuadPart = size;
    const bool ok = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h) &&
                    FlushFileBuffers(h);
    CloseHandle(h);
    return ok;
  }
  void Close(Handle h) override { CloseHandle(H(h)); }
  bool Replace(const fs::path& from, const fs::path& to, std::string& reason) override {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    reason = LastErrorText();
    return false;
  }
  bool ReplaceKeeping(const fs::path& mended, const fs::path& file, const fs::path& aside,
                      std::string& reason) override {
    if (ReplaceFileW(file.c_str(), mended.c_str(), aside.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS,
                     nullptr, nullptr))
      return true;
    // Where the file system cannot (or the call is missing), two renames: a
    // crash between them leaves the mended file under its temporary name.
    if (!MoveFileExW(file.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) {
      reason = LastErrorText();
      return false;
    }
    if (MoveFileExW(mended.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    reason = LastErrorText();
    return false;
  }
  bool MoveAside(const fs::path& file, const fs::path& aside, std::string& reason) override {
    if (MoveFileExW(file.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    reason = LastErrorText();
    return false;
  }
  void Remove(const fs::path& p) override {
    std::error_code ec;
    fs::remove(p, ec);
  }
  void SyncFolder(const fs::path&) override {}  // MOVEFILE_WRITE_THROUGH has done it
  bool MakeFolder(const fs::path& folder, std::string& reason) override {
    // %APPDATA% is the user's own: what is made in it inherits that.
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) {
      reason = ec ? ec.message() : "it is not a folder";
      return false;
    }
    return true;
  }
  Handle Lock(const fs::path& p, bool& in_use, std::string& reason) override {
    in_use = false;
    const std::string pid_text = std::to_string(GetCurrentProcessId()) + "\n";
    const std::string name = p.filename().string();
    // Through no link: a reparse point is opened as itself, and is no lock.
    const HANDLE h = CreateFileW(p.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                 nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD attributes = GetFileAttributesW(p.c_str());
      reason = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                   ? name + " is a folder"
                   : LastErrorText();
      return kNone;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
      CloseHandle(h);
      reason = name + " is not a plain file";
      return kNone;
    }
    // A byte far past the end is the lock, so that the number stays readable.
    OVERLAPPED at{};
    at.OffsetHigh = 0x7fffffff;
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
      const DWORD e = GetLastError();
      CloseHandle(h);
      in_use = e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING;
      if (!in_use) reason = "its file system refuses locks (" + std::system_category().message(static_cast<int>(e)) + ")";
      return kNone;
    }
    DWORD wrote = 0;
    SetEndOfFile(h);
    WriteFile(h, pid_text.data(), static_cast<DWORD>(pid_text.size()), &wrote, nullptr);
    return FromHandle(h);
  }
};

}  // namespace

FileCalls& FileCalls::System() {
  static WindowsCalls calls;
  return calls;
}

void FileCalls::FailWritesPastALimit() {}  // no such signal: the write fails

std::optional<StorageFolders> UserStorageFolders() {
  const wchar_t* appdata = _wgetenv(L"APPDATA");
  if (!appdata || !*appdata) return std::nullopt;
  const fs::path folder = fs::path(appdata) / L"Rovanta";
  return StorageFolders{folder, folder};
}

}  // namespace rovanta
