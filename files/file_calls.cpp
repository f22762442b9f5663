/*
 * Wraps the operating system's file calls for a caller that must not lose or tear what it stores,
 * with one set for Windows and one for POSIX chosen at compile time. A failing call returns a
 * sentinel (kNone, -1 or false), and most also fill `reason` with the system's text. New contents
 * travel through CreateTemporary, Write, Sync and Close, then a rename by Replace or
 * ReplaceKeeping, and last SyncFolder, so a half-written file never bears the real name. Neither
 * set has fields: what lasts between calls is the handle the caller holds and must close.
 */
#include "files/file_calls.h"

#include <cerrno>
#include <random>
#include <system_error>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace rovanta {
namespace fs = std::filesystem;

namespace {

// A name nobody can guess: the temporary file is made only if it is absent.
std::string RandomSuffix() {
  static std::random_device device;
  // Seeded once, on the first call; each name then mixes in a fresh draw from the device as well.
  static std::mt19937_64 bits(((std::uint64_t{device()} << 32) ^ device()));
  const std::uint64_t n = bits() ^ (std::uint64_t{device()} << 16);
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s;
  std::uint64_t v = n;
  // Twelve base-36 digits, lowest first: 37 would give "110000000000". FileStorage::Claim finds
  // leftovers by ".tmp-" and exactly twelve characters after it, so the length must change in both
  // places.
  for (int i = 0; i < 12; ++i, v /= 36) s += kDigits[v % 36];
  return s;
}

#ifdef _WIN32
// Call it straight after the failing call: another system call in between may replace the error.
std::string LastErrorText() {
  return std::system_category().message(static_cast<int>(GetLastError()));
}
HANDLE H(FileCalls::Handle h) { return reinterpret_cast<HANDLE>(h); }
FileCalls::Handle FromHandle(HANDLE h) {
  return h == INVALID_HANDLE_VALUE ? FileCalls::kNone : reinterpret_cast<FileCalls::Handle>(h);
}

// Handles are HANDLE values carried as integers; H and FromHandle convert at the border.
class WindowsCalls : public FileCalls {
 public:
  // The attributes are asked first, so that folders, links and devices are refused without being
  // opened. On kNone, `kind` still matters: Absent is no failure and leaves `reason` alone, while
  // Regular means a plain file that would not open.
  Handle OpenRead(const fs::path& p, Kind& kind, std::string& reason) override {
    const DWORD attributes = GetFileAttributesW(p.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD e = GetLastError();
      // A missing folder on the way counts as an absent file too, as on a first start.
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
    // Sharing everything lets others write, rename or delete the file while it is read.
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
    // ReadFile counts in 32 bits. Without the cap, a size of 4 GiB would be cast to 0, and a read
    // of 0 bytes looks like the end of the file.
    const DWORD want = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    if (!ReadFile(H(h), buffer, want, &got, nullptr)) {
      reason = LastErrorText();
      return -1;
    }
    return got;
  }
  Handle OpenAppend(const fs::path& p, std::string& reason) override {
    // Append access without general write access makes the system put each write at the end;
    // reading attributes is what Size needs.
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
      name += ".tmp-" + RandomSuffix();
      // Shared with nobody while open, so the caller must close it before renaming it.
      const HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) return FromHandle(h);
      // A taken name is worth another try; any other error, such as a denied folder, would only
      // repeat.
      if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    reason = LastErrorText();
    return kNone;
  }
  bool Write(Handle h, std::string_view data, std::string& reason) override {
    while (!data.empty()) {
      // 2.5 GiB goes out as 1, 1 and 0.5 GiB. On false, the earlier pieces may already be in the
      // file, which is why FlushJournal notes the size beforehand.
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
  // -1 must stay distinct from 0: OpenJournal takes 0 for a new journal and writes its header.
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
    // The order matters: SetEndOfFile cuts at the current position, and the flush then puts the
    // new length on disk.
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
    // ReplaceFileW wants the replaced file first, then the replacement, then the backup. Failing
    // to merge attributes or access lists does not fail the call.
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
    // Without MOVEFILE_REPLACE_EXISTING this fails if `aside` exists, so Mend removes an old copy
    // first.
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
    // An existing folder is no error to create_directories, so the outcome is judged by what
    // stands there afterwards.
    if (ec || !fs::is_directory(folder, ec)) {
      reason = ec ? ec.message() : "it is not a folder";
      return false;
    }
    return true;
  }
};
#else
// Takes the number rather than reading errno, so that callers can save it early or pass a code of
// their own, such as ENOSPC.
std::string ErrnoText(int e) { return std::generic_category().message(e); }

class PosixCalls : public FileCalls {
 public:
  Handle OpenRead(const fs::path& p, Kind& kind, std::string& reason) override {
    // No link followed and no wait: a pipe opens at once and is told apart.
    const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      // Saved because lstat below may overwrite errno.
      const int e = errno;
      if (e == ENOENT || e == ENOTDIR) {
        kind = Kind::Absent;
        return kNone;
      }
      struct stat st;
      // lstat looks at the link itself, so a link gives Other, while a plain file without read
      // permission gives Regular and the reason.
      kind = ::lstat(p.c_str(), &st) == 0 && !S_ISREG(st.st_mode) ? Kind::Other : Kind::Regular;
      reason = e == ELOOP ? "it is a link" : ErrnoText(e);
      return kNone;
    }
    // Zeroed so that S_ISDIR below reads a defined value even when fstat fails.
    struct stat st{};
    // Asked of the open descriptor, not the path, so the answer holds for the very file that will
    // be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      kind = Kind::Other;
      reason = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a plain file";
      return kNone;
    }
    kind = Kind::Regular;
    return fd;
  }
  long long Read(Handle h, char* buffer, std::size_t size, std::string& reason) override {
    for (;;) {
      const ssize_t n = ::read(static_cast<int>(h), buffer, size);
      // A signal came before any byte was read, so the call is simply made again. A short read is
      // passed on as it is; ReadBounded loops until 0.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) reason = ErrnoText(errno);
      return n;
    }
  }
  Handle OpenAppend(const fs::path& p, std::string& reason) override {
    const int fd = ::open(p.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      reason = errno == ELOOP ? "it is a link" : ErrnoText(errno);
      return kNone;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      reason = "it is not a plain file";
      return kNone;
    }
    return fd;
  }
  Handle CreateTemporary(const fs::path& beside, fs::path& name, std::string& reason) override {
    for (int attempt = 0; attempt < 16; ++attempt) {
      name = beside;
      name += ".tmp-" + RandomSuffix();
      // O_EXCL refuses a name that exists, even as a dangling link. The mode lasts: after the
      // rename, this is the stored file itself, readable by its owner alone.
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd >= 0) return fd;
      if (errno != EEXIST) break;
    }
    reason = ErrnoText(errno);
    return kNone;
  }
  bool Write(Handle h, std::string_view data, std::string& reason) override {
    while (!data.empty()) {
      const ssize_t n = ::write(static_cast<int>(h), data.data(), data.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A write of 0 bytes sets no errno, so it is reported as a full disk rather than with a
        // stale error.
        reason = ErrnoText(n < 0 ? errno : ENOSPC);
        return false;
      }
      // The system may take less than asked: of 100 bytes with 60 written, the last 40 go round
      // again.
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  bool Sync(Handle h, std::string& reason) override {
    if (::fsync(static_cast<int>(h)) == 0) return true;
    reason = ErrnoText(errno);
    return false;
  }
  long long Size(Handle h) override {
    struct stat st;
    return ::fstat(static_cast<int>(h), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
  }
  // If a 500-byte journal grew to 530 by a torn write, cutting to 500 removes the 30 bytes, and
  // O_APPEND puts the next write at the new end.
  bool CutTo(Handle h, const fs::path&, long long size) override {
    return ::ftruncate(static_cast<int>(h), size) == 0 && ::fsync(static_cast<int>(h)) == 0;
  }
  void Close(Handle h) override { ::close(static_cast<int>(h)); }
  bool Replace(const fs::path& from, const fs::path& to, std::string& reason) override {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    reason = ErrnoText(errno);
    return false;
  }
  bool ReplaceKeeping(const fs::path& mended, const fs::path& file, const fs::path& aside,
                      std::string& reason) override {
    // A second name for the old file first, then the mended one over the
    // first name: a crash between leaves the old file in place, and the next
    // start mends it again.
    if (::link(file.c_str(), aside.c_str()) != 0) {
      reason = ErrnoText(errno);
      return false;
    }
    // The second name must be on disk before the rename takes away the first, or a crash could
    // lose the old contents.
    SyncFolder(file.parent_path());
    // If this fails, `aside` stays as a second name of the old file; the next AsideName can find
    // it identical and reuse it.
    return Replace(mended, file, reason);
  }
  bool MoveAside(const fs::path& file, const fs::path& aside, std::string& reason) override {
    struct stat st;
    // rename would silently overwrite an existing `aside`, so the name is looked up first; lstat
    // sees a dangling link as well.
    if (::lstat(aside.c_str(), &st) == 0) {
      reason = ErrnoText(EEXIST);
      return false;
    }
    return Replace(file, aside, reason);
  }
  void Remove(const fs::path& p) override { ::unlink(p.c_str()); }
  void SyncFolder(const fs::path& folder) override {
    // A bare file name has an empty parent path, which stands for the current folder.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
  }
  bool MakeFolder(const fs::path& folder, std::string& reason) override {
    // Each folder that is made is the user's alone, as the XDG rules ask.
    fs::path at;
    // Grows the path part by part: for /a/b/c with only /a there, "/" and "/a" are passed over,
    // then /a/b and /a/b/c are made.
    for (const fs::path& part : folder) {
      at /= part;
      struct stat st;
      if (::stat(at.c_str(), &st) == 0) continue;
      // EEXIST means someone else made the folder since the stat, which serves as well.
      if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) {
        reason = ErrnoText(errno);
        return false;
      }
    }
    struct stat st;
    // The loop passes over whatever exists, even a plain file, so the end result is checked here.
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      reason = ErrnoText(ENOTDIR);
      return false;
    }
    return true;
  }
};
#endif

}  // namespace

// One object for the whole program, built on the first call; FolderLock reaches for it directly,
// while FileStorage is handed its calls.
FileCalls& FileCalls::System() {
#ifdef _WIN32
  static WindowsCalls calls;
#else
  static PosixCalls calls;
#endif
  return calls;
}

}  // namespace rovanta
