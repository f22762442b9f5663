// The file calls, the folder lock and the user folders on POSIX systems.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "files/file_calls.h"
#include "files/user_folders.h"

namespace rovanta {
namespace fs = std::filesystem;

namespace {

std::string ErrnoText(int e) { return std::generic_category().message(e); }

class PosixCalls : public FileCalls {
 public:
  Handle OpenRead(const fs::path& p, Kind& kind, std::string& reason) override {
    // No link followed and no wait: a pipe opens at once and is told apart.
    const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      const int e = errno;
      if (e == ENOENT || e == ENOTDIR) {
        kind = Kind::Absent;
        return kNone;
      }
      struct stat st;
      kind = ::lstat(p.c_str(), &st) == 0 && !S_ISREG(st.st_mode) ? Kind::Other : Kind::Regular;
      reason = e == ELOOP ? "it is a link" : ErrnoText(e);
      return kNone;
    }
    struct stat st{};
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
      name += ".tmp-" + UnpredictableSuffix();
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
        reason = ErrnoText(n < 0 ? errno : ENOSPC);
        return false;
      }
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
    SyncFolder(file.parent_path());
    return Replace(mended, file, reason);
  }
  bool MoveAside(const fs::path& file, const fs::path& aside, std::string& reason) override {
    struct stat st;
    if (::lstat(aside.c_str(), &st) == 0) {
      reason = ErrnoText(EEXIST);
      return false;
    }
    return Replace(file, aside, reason);
  }
  void Remove(const fs::path& p) override { ::unlink(p.c_str()); }
  void SyncFolder(const fs::path& folder) override {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
  }
  bool MakeFolder(const fs::path& folder, std::string& reason) override {
    // Each folder that is made is the user's alone, as the XDG rules ask.
    fs::path at;
    for (const fs::path& part : folder) {
      at /= part;
      struct stat st;
      if (::stat(at.c_str(), &st) == 0) continue;
      if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) {
        reason = ErrnoText(errno);
        return false;
      }
    }
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      reason = ErrnoText(ENOTDIR);
      return false;
    }
    return true;
  }
  Handle Lock(const fs::path& p, bool& in_use, std::string& reason) override {
    in_use = false;
    const std::string pid_text = std::to_string(::getpid()) + "\n";
    const std::string name = p.filename().string();
    // Through no link, and waiting on nothing: a pipe or a device is no lock.
    const int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
      const int e = errno;
      reason = e == ELOOP ? name + " is a link" : e == EISDIR ? name + " is a folder" : ErrnoText(e);
      return kNone;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      reason = name + " is not a plain file";
      return kNone;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int e = errno;
      ::close(fd);
      in_use = e == EWOULDBLOCK;
      if (!in_use) reason = "its file system refuses locks (" + ErrnoText(e) + ")";
      return kNone;
    }
    if (::ftruncate(fd, 0) == 0) {
      [[maybe_unused]] const ssize_t n = ::pwrite(fd, pid_text.data(), pid_text.size(), 0);
    }
    return fd;
  }
};

}  // namespace

FileCalls& FileCalls::System() {
  static PosixCalls calls;
  return calls;
}

void FileCalls::FailWritesPastALimit() { ::signal(SIGXFSZ, SIG_IGN); }

std::optional<StorageFolders> UserStorageFolders() {
  const auto absolute = [](const char* name) -> std::optional<fs::path> {
    const char* value = std::getenv(name);
    if (value && value[0] == '/') return fs::path(value);
    return std::nullopt;  // unset, empty or relative: the default holds
  };
  std::optional<fs::path> home = absolute("HOME");
  if (!home) {
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
      home = fs::path(entry->pw_dir);
  }
  const auto data = absolute("XDG_DATA_HOME");
  const auto config = absolute("XDG_CONFIG_HOME");
  if ((!data || !config) && !home) return std::nullopt;
  return StorageFolders{(data ? *data : *home / ".local" / "share") / "rovanta",
                        (config ? *config : *home / ".config") / "rovanta"};
}

}  // namespace rovanta
