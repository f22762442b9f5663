#include "files/file_storage.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/storage_format.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace rovanta {
namespace fs = std::filesystem;

namespace {

std::string ErrnoText(int e) { return std::generic_category().message(e); }

std::string PathText(const fs::path& p) {
  const std::u8string u8 = p.u8string();
  return std::string(u8.begin(), u8.end());
}

// The few file calls the store needs, on the C runtime's descriptors.
#ifdef _WIN32
int OpenForAppend(const fs::path& p) {
  return _wopen(p.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                _S_IREAD | _S_IWRITE);
}
int OpenForWrite(const fs::path& p) {
  return _wopen(p.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                _S_IREAD | _S_IWRITE);
}
std::FILE* OpenForRead(const fs::path& p) { return _wfopen(p.c_str(), L"rb"); }
long long WriteSome(int fd, const char* data, std::size_t size) {
  const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
  return _write(fd, data, chunk);
}
bool SyncFile(int fd) { return _commit(fd) == 0; }
long long FileSize(int fd) { return _lseeki64(fd, 0, SEEK_END); }
bool CutTo(int fd, long long size) { return _chsize_s(fd, size) == 0; }
int CloseFile(int fd) { return _close(fd); }
bool RenameFile(const fs::path& from, const fs::path& to, bool replace, std::string& reason) {
  DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (MoveFileExW(from.c_str(), to.c_str(), flags)) return true;
  reason = std::system_category().message(static_cast<int>(GetLastError()));
  return false;
}
void SyncFolder(const fs::path&) {}  // MOVEFILE_WRITE_THROUGH has done it
#else
int OpenForAppend(const fs::path& p) {
  return ::open(p.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}
int OpenForWrite(const fs::path& p) {
  return ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}
std::FILE* OpenForRead(const fs::path& p) { return std::fopen(p.c_str(), "rbe"); }
long long WriteSome(int fd, const char* data, std::size_t size) { return ::write(fd, data, size); }
bool SyncFile(int fd) { return ::fsync(fd) == 0; }
long long FileSize(int fd) { return ::lseek(fd, 0, SEEK_END); }
bool CutTo(int fd, long long size) { return ::ftruncate(fd, size) == 0; }
int CloseFile(int fd) { return ::close(fd); }
bool RenameFile(const fs::path& from, const fs::path& to, bool replace, std::string& reason) {
  std::error_code ec;
  if (!replace && fs::exists(fs::symlink_status(to, ec))) {
    reason = ErrnoText(EEXIST);
    return false;
  }
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  reason = ErrnoText(errno);
  return false;
}
// A rename is kept for good only once the folder that holds it is synced.
void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}
#endif

bool WriteAll(int fd, std::string_view data, std::string& reason) {
  while (!data.empty()) {
    const long long n = WriteSome(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      reason = ErrnoText(n < 0 ? errno : ENOSPC);
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

enum class ReadResult { Absent, Read, Failed };

ReadResult ReadFile(const fs::path& p, std::string& text, std::string& reason) {
  std::error_code ec;
  if (fs::symlink_status(p, ec).type() == fs::file_type::not_found) return ReadResult::Absent;
  std::FILE* f = OpenForRead(p);
  if (!f) {
    reason = ErrnoText(errno);
    return ReadResult::Failed;
  }
  char buffer[1 << 16];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  const bool failed = std::ferror(f) != 0;
  const int error = errno;
  std::fclose(f);
  if (!failed) return ReadResult::Read;
  reason = ErrnoText(error);
  return ReadResult::Failed;
}

// Writes a whole new file beside `p`, syncs it and renames it over `p`.
bool WriteWhole(const fs::path& p, std::string_view text, std::string& reason) {
  fs::path temporary = p;
  temporary += ".tmp";
  const int fd = OpenForWrite(temporary);
  if (fd < 0) {
    reason = ErrnoText(errno);
    return false;
  }
  bool ok = WriteAll(fd, text, reason);
  if (ok && !SyncFile(fd)) {
    reason = ErrnoText(errno);
    ok = false;
  }
  if (CloseFile(fd) != 0 && ok) {
    reason = ErrnoText(errno);
    ok = false;
  }
  ok = ok && RenameFile(temporary, p, true, reason);
  if (!ok) {
    std::error_code ec;
    fs::remove(temporary, ec);
    return false;
  }
  SyncFolder(p.parent_path());
  return true;
}

std::string DamageText(const Damage& damage, std::size_t read) {
  if (damage.other_format) return "is not a file of this program's";
  std::string what;
  if (damage.bad_lines > 0) {
    what = std::to_string(damage.bad_lines) +
           (damage.bad_lines == 1 ? " damaged line" : " damaged lines");
  }
  if (damage.cut) {
    if (!what.empty()) what += " and ";
    what += "its last line cut short";
  }
  return "could not be read whole (" + what + "; " + std::to_string(read) + " read)";
}

}  // namespace

// The journal, open for appending for as long as the program runs.
class FileStorage::AppendFile {
 public:
  explicit AppendFile(int fd) : fd_(fd) {}
  ~AppendFile() { CloseFile(fd_); }
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  static std::unique_ptr<AppendFile> Open(const fs::path& p, std::string& reason) {
    const int fd = OpenForAppend(p);
    if (fd < 0) {
      reason = ErrnoText(errno);
      return nullptr;
    }
    return std::make_unique<AppendFile>(fd);
  }

  // One record, synced; on a failure the file is cut back to its last whole
  // record, so that the next start reads no torn one.
  bool Write(std::string_view record, std::string& reason) {
    const long long size = FileSize(fd_);
    bool ok = WriteAll(fd_, record, reason);
    if (ok && !SyncFile(fd_)) {
      reason = ErrnoText(errno);
      ok = false;
    }
    if (!ok && size >= 0) CutTo(fd_, size);
    return ok;
  }

 private:
  int fd_;
};

std::optional<StorageFolders> UserStorageFolders() {
#ifdef _WIN32
  const wchar_t* appdata = _wgetenv(L"APPDATA");
  if (!appdata || !*appdata) return std::nullopt;
  const fs::path folder = fs::path(appdata) / L"Rovanta";
  return StorageFolders{folder, folder};
#else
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
#endif
}

std::int64_t FileStorage::SystemClock() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

FileStorage::FileStorage(StorageFolders folders, Clock clock, std::ostream* errors)
    : folders_(std::move(folders)), clock_(std::move(clock)), errors_(errors) {
#ifndef _WIN32
  // Past a file-size limit, a write should fail like one on a full disk
  // rather than end the program.
  ::signal(SIGXFSZ, SIG_IGN);
#endif
}

FileStorage::~FileStorage() = default;

void FileStorage::Tell(std::string problem) {
  if (errors_) *errors_ << "rovanta: " << problem << std::endl;
  problems_.push_back(std::move(problem));
}

std::vector<std::string> FileStorage::TakeProblems() { return std::exchange(problems_, {}); }

void FileStorage::WriteFailed(const fs::path& folder, const fs::path& file,
                              const std::string& reason) {
  const bool journal = folder == folders_.data, settings = folder == folders_.config;
  if (journal) {
    journal_on_ = false;
    journal_.reset();
  }
  if (settings) settings_on_ = false;
  if (!told_folders_.insert(folder).second) return;
  const char* what = journal && settings ? "its message log and settings"
                     : journal           ? "its message log"
                                         : "its settings";
  Tell("Rovanta could not write " + PathText(file) + " (" + reason + "): from now on it keeps " +
       what + " in memory only.");
}

std::optional<fs::path> FileStorage::MoveAside(const fs::path& file, std::string& reason) {
  const fs::path stem = file.stem(), extension = file.extension();
  for (int n = 1; n <= 1000; ++n) {
    fs::path aside = file.parent_path() / stem;
    aside += n == 1 ? ".unreadable" : ".unreadable-" + std::to_string(n);
    aside += extension;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(aside, ec))) continue;
    if (!RenameFile(file, aside, false, reason)) return std::nullopt;
    SyncFolder(file.parent_path());
    return aside;
  }
  reason = "too many files kept aside already";
  return std::nullopt;
}

bool FileStorage::OpenJournal() {
  journal_.reset();
  std::error_code ec;
  fs::create_directories(folders_.data, ec);
  const fs::path path = JournalPath();
  std::string reason;
  // A journal that is not there yet, or empty, starts with its header.
  std::error_code size_error;
  const auto size = fs::file_size(path, size_error);
  if (ec || size_error || size == 0) {
    if (!WriteWhole(path, kJournalHeader, reason)) {
      WriteFailed(folders_.data, path, ec ? ec.message() : reason);
      return false;
    }
  }
  journal_ = AppendFile::Open(path, reason);
  if (!journal_) {
    WriteFailed(folders_.data, path, reason);
    return false;
  }
  journal_on_ = true;
  return true;
}

std::vector<StoredEntry> FileStorage::ReadJournal() {
  const fs::path path = JournalPath();
  std::string text, reason;
  JournalReading reading;
  std::string trouble;
  const ReadResult got = ReadFile(path, text, reason);
  if (got == ReadResult::Failed) {
    trouble = "could not be read (" + reason + ")";
  } else if (got == ReadResult::Read) {
    reading = ReadJournalText(text);
    if (reading.damage.any()) trouble = DamageText(reading.damage, reading.records.size());
  }
  std::vector<StoredEntry> entries;
  entries.reserve(reading.records.size());
  for (const JournalRecord& r : reading.records) entries.push_back(r.entry);

  if (!trouble.empty()) {
    std::string why;
    const auto aside = MoveAside(path, why);
    if (!aside) {
      // It stays as it is; nothing is written over it.
      journal_keep_ = true;
      Tell("The message log " + PathText(path) + " " + trouble + " and could not be renamed aside (" +
           why + "): it is left as it is, and this run keeps its messages in memory only.");
      return entries;
    }
    Tell("The message log " + PathText(path) + " " + trouble + "; it is kept as " +
         PathText(*aside) + ", and the log starts with the " + std::to_string(entries.size()) +
         (entries.size() == 1 ? " entry" : " entries") + " that could be read.");
    std::string whole(kJournalHeader);
    for (const JournalRecord& r : reading.records) whole += JournalLine(r);
    if (!WriteWhole(path, whole, why)) {
      WriteFailed(folders_.data, path, why);
      return entries;
    }
  }
  OpenJournal();
  return entries;
}

std::vector<StoredSetting> FileStorage::ReadSettings() {
  const fs::path path = SettingsPath();
  std::string text, reason, trouble;
  SettingsReading reading;
  const ReadResult got = ReadFile(path, text, reason);
  if (got == ReadResult::Failed) {
    trouble = "could not be read (" + reason + ")";
  } else if (got == ReadResult::Read) {
    reading = ReadSettingsText(text);
    if (reading.damage.any()) trouble = DamageText(reading.damage, reading.settings.size());
  }
  if (!trouble.empty()) {
    std::string why;
    if (const auto aside = MoveAside(path, why)) {
      Tell("The settings file " + PathText(path) + " " + trouble + "; it is kept as " +
           PathText(*aside) + ", and the settings that could be read are used.");
    } else {
      settings_on_ = false;
      Tell("The settings file " + PathText(path) + " " + trouble + " and could not be renamed aside (" +
           why + "): it is left as it is, and this run keeps its settings in memory only.");
    }
  }
  return reading.settings;
}

bool FileStorage::Append(const StoredEntry& entry) {
  if (!journal_on_ || !journal_) return false;
  std::string reason;
  if (journal_->Write(JournalLine({JournalTime(clock_()), entry}), reason)) return true;
  WriteFailed(folders_.data, JournalPath(), reason);
  return false;
}

bool FileStorage::ClearJournal() {
  if (journal_keep_) return false;
  // Closed first: Windows renames over no file that is open.
  journal_.reset();
  journal_on_ = false;
  std::error_code ec;
  fs::create_directories(folders_.data, ec);
  std::string reason;
  if (!WriteWhole(JournalPath(), kJournalHeader, reason)) {
    WriteFailed(folders_.data, JournalPath(), ec ? ec.message() : reason);
    return false;
  }
  return OpenJournal();
}

bool FileStorage::WriteSettings(const std::vector<StoredSetting>& settings) {
  if (!settings_on_) return false;
  std::error_code ec;
  fs::create_directories(folders_.config, ec);
  std::string reason;
  if (WriteWhole(SettingsPath(), SettingsText(settings), reason)) return true;
  WriteFailed(folders_.config, SettingsPath(), ec ? ec.message() : reason);
  return false;
}

}  // namespace rovanta
