#include "files/file_storage.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include <windows.h>
#else
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace rovanta {
namespace fs = std::filesystem;

namespace {

std::string PathText(const fs::path& p) {
  const std::u8string u8 = p.u8string();
  return std::string(u8.begin(), u8.end());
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

std::string Entries(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " entry" : " entries");
}

constexpr std::size_t kReadChunk = std::size_t{1} << 20;
// The shortest record: a time and three empty strings, with its line end.
constexpr std::size_t kShortestRecord = sizeof "0000-00-00T00:00:00.000Z \"\" \"\" \"\"\n" - 1;

// Whether a line that begins so may be a record: "DDDD-DD-DDTDD:DD:DD.DDDZ "".
// A line that cannot is passed over as it is read, however long it is.
bool MayBeRecord(std::string_view head) {
  constexpr std::string_view kShape = "0000-00-00T00:00:00.000Z \"";
  for (std::size_t i = 0; i < kShape.size() && i < head.size(); ++i) {
    const char c = head[i];
    if (kShape[i] == '0' ? (c < '0' || c > '9') : c != kShape[i]) return false;
  }
  return true;
}

// What was read and not taken yet, with room behind it: the file is read
// into it in place rather than into a buffer and copied.
class Held {
 public:
  std::string_view View() const { return {bytes_.data() + start_, end_ - start_}; }
  std::size_t size() const { return end_ - start_; }
  bool empty() const { return end_ == start_; }
  // Room for `n` more bytes behind what is held, which moves to the front
  // (a line's start, as a rule: the first room is made a little larger).
  char* Room(std::size_t n) {
    if (start_ > 0) {
      std::memmove(bytes_.data(), bytes_.data() + start_, end_ - start_);
      end_ -= start_;
      start_ = 0;
    }
    if (bytes_.size() - end_ < n) bytes_.resize(std::max(end_ + n + n / 16, 2 * bytes_.size()));
    return bytes_.data() + end_;
  }
  void Added(std::size_t n) { end_ += n; }
  // The first `n` bytes are taken.
  void Drop(std::size_t n) { start_ += n; }
  void Clear() { start_ = end_ = 0; }

 private:
  std::vector<char> bytes_;
  std::size_t start_ = 0, end_ = 0;
};

}  // namespace

// What reading one of the two files found.
struct FileStorage::Reading {
  FileCalls::Kind kind = FileCalls::Kind::Absent;
  bool failed = false;  // it could not be opened or read: `reason`
  std::string reason;
  Damage damage;
  bool beyond = false;  // there is more than may be read
  // The journal's records: each entry, and beside it when it was taken.
  std::vector<StoredEntry> entries;
  std::vector<JournalStamp> times;
  std::string text;  // the settings: the whole lines read
};

FolderLock::~FolderLock() {
  if (handle_ == -1) return;
#ifdef _WIN32
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
#else
  ::close(static_cast<int>(handle_));
#endif
}

FolderLock::Result FolderLock::Take(const fs::path& folder, std::string& reason) {
  if (handle_ != -1) return Result::Held;
  if (!FileCalls::System().MakeFolder(folder, reason)) return Result::Failed;
  const fs::path p = folder / kLockFile;
  const std::string pid_text =
#ifdef _WIN32
      std::to_string(GetCurrentProcessId()) + "\n";
  const HANDLE h = CreateFileW(p.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    reason = std::system_category().message(static_cast<int>(GetLastError()));
    return Result::Failed;
  }
  // A byte far past the end is the lock, so that the number stays readable.
  OVERLAPPED at{};
  at.OffsetHigh = 0x7fffffff;
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const DWORD e = GetLastError();
    CloseHandle(h);
    if (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING) return Result::InUse;
    reason = std::system_category().message(static_cast<int>(e));
    return Result::Failed;
  }
  DWORD wrote = 0;
  SetEndOfFile(h);
  WriteFile(h, pid_text.data(), static_cast<DWORD>(pid_text.size()), &wrote, nullptr);
  handle_ = reinterpret_cast<std::intptr_t>(h);
#else
      std::to_string(::getpid()) + "\n";
  const int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    reason = std::generic_category().message(errno);
    return Result::Failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) return Result::InUse;
    reason = std::generic_category().message(e);
    return Result::Failed;
  }
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t n = ::pwrite(fd, pid_text.data(), pid_text.size(), 0);
  }
  handle_ = fd;
#endif
  return Result::Held;
}

std::optional<long long> FolderLock::Holder(const fs::path& folder) {
  FileCalls& calls = FileCalls::System();
  FileCalls::Kind kind;
  std::string reason;
  const FileCalls::Handle h = calls.OpenRead(folder / kLockFile, kind, reason);
  if (h == FileCalls::kNone) return std::nullopt;
  char text[32] = {};
  const long long n = calls.Read(h, text, sizeof text - 1, reason);
  calls.Close(h);
  if (n <= 0) return std::nullopt;
  char* end = nullptr;
  const long long pid = std::strtoll(text, &end, 10);
  if (pid <= 0 || end == text) return std::nullopt;
  return pid;
}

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

FileStorage::FileStorage(StorageFolders folders, Clock clock, std::ostream* errors, FileCalls& calls)
    : folders_(std::move(folders)), clock_(std::move(clock)), errors_(errors), calls_(calls) {
#ifndef _WIN32
  // Past a file-size limit, a write should fail like one on a full disk
  // rather than end the program.
  ::signal(SIGXFSZ, SIG_IGN);
#endif
}

FileStorage::~FileStorage() { CloseJournal(); }

FolderLock::Result FileStorage::Claim(std::string& reason) {
  const FolderLock::Result result = lock_.Take(folders_.data, reason);
  if (result != FolderLock::Result::Held) return result;
  for (const fs::path& file : {JournalPath(), SettingsPath()}) {
    const std::string prefix = PathText(file.filename()) + ".tmp-";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(file.parent_path(), ec)) {
      const std::string name = PathText(entry.path().filename());
      if (name.size() == prefix.size() + 12 && name.starts_with(prefix)) calls_.Remove(entry.path());
    }
  }
  return result;
}

void FileStorage::Tell(std::string problem) {
  if (errors_) *errors_ << "rovanta: " << problem << std::endl;
  problems_.push_back(std::move(problem));
}

std::vector<std::string> FileStorage::TakeProblems() { return std::exchange(problems_, {}); }

bool FileStorage::FolderWaits(const fs::path& folder) const {
  return (folder == folders_.data && (mend_journal_ || clear_waiting_ || !waiting_lines_.empty())) ||
         (folder == folders_.config && waiting_settings_.has_value());
}

void FileStorage::WriteFailed(const fs::path& folder, const fs::path& file, const std::string& reason) {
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
  if (it == troubled_.end() || !it->second || FolderWaits(folder)) return;
  it->second = false;
  Tell("Rovanta can write to " + PathText(folder) + " again: all that waited is written there.");
}

void FileStorage::CloseJournal() {
  if (journal_ != FileCalls::kNone) calls_.Close(journal_);
  journal_ = FileCalls::kNone;
}

std::optional<fs::path> FileStorage::WriteTemporary(const fs::path& p, std::string_view text,
                                                    std::string& reason) {
  fs::path temporary;
  const FileCalls::Handle h = calls_.CreateTemporary(p, temporary, reason);
  if (h == FileCalls::kNone) return std::nullopt;
  const bool ok = calls_.Write(h, text, reason) && calls_.Sync(h, reason);
  calls_.Close(h);
  if (!ok) {
    calls_.Remove(temporary);
    return std::nullopt;
  }
  return temporary;
}

bool FileStorage::WriteWhole(const fs::path& p, std::string_view text, std::string& reason) {
  const auto temporary = WriteTemporary(p, text, reason);
  if (!temporary) return false;
  if (!calls_.Replace(*temporary, p, reason)) {
    calls_.Remove(*temporary);
    return false;
  }
  calls_.SyncFolder(p.parent_path());
  return true;
}

bool FileStorage::OpenJournal(std::string& reason) {
  CloseJournal();
  if (!calls_.MakeFolder(folders_.data, reason)) return false;
  const fs::path path = JournalPath();
  journal_ = calls_.OpenAppend(path, reason);
  if (journal_ == FileCalls::kNone) return false;
  if (calls_.Size(journal_) != 0) return true;
  // A journal that is new, or empty, starts with its header, whole: it is
  // written beside and renamed over, then opened again.
  CloseJournal();
  if (!WriteWhole(path, kJournalHeader, reason)) return false;
  journal_ = calls_.OpenAppend(path, reason);
  return journal_ != FileCalls::kNone;
}

FileStorage::Reading FileStorage::ReadBounded(const fs::path& p, bool journal) {
  Reading r;
  const FileCalls::Handle h = calls_.OpenRead(p, r.kind, r.reason);
  if (r.kind == FileCalls::Kind::Absent) return r;
  if (h == FileCalls::kNone) {
    r.failed = true;
    return r;
  }
  const std::string_view header = journal ? kJournalHeader : kSettingsHeader;
  Held pending;
  bool header_seen = false;
  bool skipping = false;  // through a line that is no record
  std::size_t text_bytes = 0;
  // Whole lines of the journal, into records as far as the log takes them.
  const auto take = [&](std::string_view lines) {
    // Parsed straight into the records kept; those past what the log takes
    // are dropped again.
    const std::size_t first = r.entries.size();
    r.damage.bad_lines += ReadJournalLines(lines, r.entries, r.times).bad_lines;
    for (std::size_t i = first; i < r.entries.size(); ++i) {
      const StoredEntry& e = r.entries[i];
      const std::size_t bytes = e.name.size() + e.message.size() + e.source.size();
      if (i >= kReadEntries || bytes > kReadTextBytes - text_bytes) {
        r.entries.resize(i);
        r.times.resize(i);
        r.beyond = true;
        return;
      }
      text_bytes += bytes;
    }
  };
  if (journal) {
    // Room at once for as many records as the file can hold (none is shorter
    // than kShortestRecord), never for more than the log takes: read piece by
    // piece, they would be moved again each time the room is outgrown.
    const long long size = calls_.Size(h);
    if (size > 0) {
      const std::size_t most =
          std::min<std::size_t>(kReadEntries, static_cast<unsigned long long>(size) / kShortestRecord + 1);
      r.entries.reserve(most);
      r.times.reserve(most);
    }
  }
  std::size_t total = 0;
  for (;;) {
    const long long n = calls_.Read(h, pending.Room(kReadChunk), kReadChunk, r.reason);
    if (n < 0) {
      r.failed = true;
      break;
    }
    if (n == 0) break;
    pending.Added(static_cast<std::size_t>(n));
    total += static_cast<std::size_t>(n);
    if (!header_seen) {
      const std::size_t end = pending.View().find('\n');
      if (end == std::string::npos) {
        if (pending.size() > 2 * header.size()) break;
        continue;
      }
      std::string_view first = pending.View().substr(0, end);
      if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
      if (first != header.substr(0, header.size() - 1)) {
        r.damage.other_format = true;
        break;
      }
      header_seen = true;
      pending.Drop(end + 1);
    }
    if (!journal) {
      if (total > kSettingsBytes) {
        r.beyond = true;
        break;
      }
      continue;
    }
    if (skipping) {
      const std::size_t end = pending.View().find('\n');
      if (end == std::string::npos) {
        pending.Clear();
        continue;
      }
      pending.Drop(end + 1);
      skipping = false;
    }
    const std::size_t last = pending.View().rfind('\n');
    if (last != std::string::npos) {
      take(pending.View().substr(0, last + 1));
      pending.Drop(last + 1);
      if (r.beyond) break;
    }
    if (!MayBeRecord(pending.View())) {
      ++r.damage.bad_lines;
      pending.Clear();
      skipping = true;
      continue;
    }
    // No record longer than this would fit in what the log still takes (a
    // byte is at most four in the file).
    if (pending.size() > 4 * (kReadTextBytes - text_bytes) + 256) {
      r.beyond = true;
      break;
    }
  }
  calls_.Close(h);
  if (r.failed) return r;
  if (!header_seen) {
    if (!pending.empty() && !r.damage.other_format) r.damage.other_format = true;
    r.entries.clear();
    r.times.clear();
    return r;
  }
  if (r.damage.other_format) return r;
  if (!journal) {
    const std::size_t last = pending.View().rfind('\n');
    r.text = std::string(header);
    r.text += pending.View().substr(0, last == std::string::npos ? 0 : last + 1);
    if (last + 1 != pending.size() || (last == std::string::npos && !pending.empty()))
      r.damage.cut = !r.beyond;
    return r;
  }
  if (!r.beyond && !pending.empty()) r.damage.cut = true;
  return r;
}

std::optional<fs::path> FileStorage::AsideName(const fs::path& file, bool plain, bool& identical) {
  identical = false;
  const fs::path stem = file.stem(), extension = file.extension();
  std::error_code ec;
  const auto size = plain ? fs::file_size(file, ec) : std::uintmax_t{0};
  const bool sized = plain && !ec;
  std::optional<fs::path> free, oldest;
  fs::file_time_type oldest_time = fs::file_time_type::max();
  for (int n = 1; n <= kKeptAside; ++n) {
    fs::path aside = file.parent_path() / stem;
    aside += n == 1 ? ".unreadable" : ".unreadable-" + std::to_string(n);
    aside += extension;
    const auto status = fs::symlink_status(aside, ec);
    if (status.type() == fs::file_type::not_found) {
      if (!free) free = aside;
      continue;
    }
    if (sized && status.type() == fs::file_type::regular && fs::file_size(aside, ec) == size && !ec) {
      // The same bytes: kept once is enough.
      FileCalls::Kind kind;
      std::string ignored;
      const FileCalls::Handle a = calls_.OpenRead(file, kind, ignored);
      const FileCalls::Handle b = calls_.OpenRead(aside, kind, ignored);
      bool same = a != FileCalls::kNone && b != FileCalls::kNone;
      std::vector<char> x(kReadChunk), y(kReadChunk);
      while (same) {
        const long long n1 = calls_.Read(a, x.data(), x.size(), ignored);
        const long long n2 = n1 > 0 ? calls_.Read(b, y.data(), static_cast<std::size_t>(n1), ignored) : 0;
        if (n1 <= 0) {
          same = n1 == 0;
          break;
        }
        same = n1 == n2 && std::equal(x.begin(), x.begin() + n1, y.begin());
      }
      if (a != FileCalls::kNone) calls_.Close(a);
      if (b != FileCalls::kNone) calls_.Close(b);
      if (same) {
        identical = true;
        return aside;
      }
    }
    const auto when = fs::last_write_time(aside, ec);
    if (!ec && when < oldest_time) {
      oldest_time = when;
      oldest = aside;
    } else if (!oldest) {
      oldest = aside;
    }
  }
  return free ? free : oldest;
}

std::optional<fs::path> FileStorage::Mend(const fs::path& file, std::string_view text, bool plain,
                                          std::string& why) {
  bool identical = false;
  const auto aside = AsideName(file, plain, identical);
  if (!aside) {
    why = "no name to keep it under";
    return std::nullopt;
  }
  std::error_code ec;
  const bool taken = !identical && fs::symlink_status(*aside, ec).type() != fs::file_type::not_found;
  if (!plain) {
    // Nothing in it was read: it goes aside, and a new file takes its place.
    if (taken) calls_.Remove(*aside);
    if (!calls_.MoveAside(file, *aside, why)) return std::nullopt;
    calls_.SyncFolder(file.parent_path());
    return aside;
  }
  const auto mended = WriteTemporary(file, text, why);
  if (!mended) return std::nullopt;
  bool ok;
  if (identical) {
    ok = calls_.Replace(*mended, file, why);
  } else {
    // The oldest copy makes room for this one.
    if (taken) calls_.Remove(*aside);
    ok = calls_.ReplaceKeeping(*mended, file, *aside, why);
  }
  if (!ok) {
    calls_.Remove(*mended);
    return std::nullopt;
  }
  calls_.SyncFolder(file.parent_path());
  return aside;
}

std::vector<StoredEntry> FileStorage::ReadJournal() {
  const fs::path path = JournalPath();
  Reading r = ReadBounded(path, true);
  std::string trouble;
  // What could not be read at all is renamed aside whole; what was read is
  // mended.
  const bool plain = r.kind == FileCalls::Kind::Regular && !r.failed;
  if (r.failed) {
    trouble = "could not be read (" + r.reason + ")";
  } else if (r.damage.any()) {
    trouble = DamageText(r.damage, r.entries.size());
  } else if (r.beyond) {
    trouble = "holds more than the log takes (" + Entries(kReadEntries) + " or " +
              std::to_string(kReadTextBytes >> 20) + " MiB of text)";
  }
  std::string whole;
  if (!trouble.empty()) {
    whole = kJournalHeader;
    for (std::size_t i = 0; i < r.entries.size(); ++i) AppendJournalLine(whole, r.times[i], r.entries[i]);
  }
  std::vector<StoredEntry> entries = std::move(r.entries);
  if (!trouble.empty()) {
    std::string why;
    const auto aside = Mend(path, whole, plain, why);
    std::error_code ec;
    if (aside) {
      Tell("The message log " + PathText(path) + " " + trouble + "; it is kept as " +
           PathText(*aside) + ", and the log starts with the " + Entries(entries.size()) +
           " that could be read.");
    } else if (fs::symlink_status(path, ec).type() == fs::file_type::not_found) {
      // Gone meanwhile: a new journal takes its place.
      Tell("The message log " + PathText(path) + " " + trouble + "; the log starts empty.");
    } else {
      // Nothing is written over it: it is kept aside, with what it takes
      // meanwhile, as soon as that can be done.
      mend_journal_ = Mending{plain, whole};
      troubled_[folders_.data] = true;
      Tell("The message log " + PathText(path) + " " + trouble + " and could not be kept aside (" +
           why + "): it is left as it is for now, the log starts with the " +
           Entries(entries.size()) + " that could be read, and what it takes waits in memory.");
      return entries;
    }
  }
  std::string reason;
  if (!OpenJournal(reason)) WriteFailed(folders_.data, path, reason);
  return entries;
}

std::vector<StoredSetting> FileStorage::ReadSettings() {
  const fs::path path = SettingsPath();
  Reading r = ReadBounded(path, false);
  SettingsReading reading;
  if (!r.failed && !r.damage.other_format && r.kind == FileCalls::Kind::Regular) {
    reading = ReadSettingsText(r.text);
    reading.damage.cut = reading.damage.cut || r.damage.cut;
  }
  reading.damage.other_format = r.damage.other_format;
  std::string trouble;
  if (r.failed) {
    trouble = "could not be read (" + r.reason + ")";
  } else if (reading.damage.any()) {
    trouble = DamageText(reading.damage, reading.settings.size());
  } else if (r.beyond) {
    trouble = "is longer than any settings file (" + std::to_string(kSettingsBytes >> 20) + " MiB)";
  }
  if (!trouble.empty()) {
    std::string why;
    std::error_code ec;
    // What was read is written back at once, so that the next start has it.
    if (const auto aside = Mend(path, SettingsText(reading.settings),
                                r.kind == FileCalls::Kind::Regular && !r.failed, why)) {
      Tell("The settings file " + PathText(path) + " " + trouble + "; it is kept as " +
           PathText(*aside) + ", and the settings that could be read are used.");
    } else if (fs::symlink_status(path, ec).type() == fs::file_type::not_found) {
      Tell("The settings file " + PathText(path) + " " + trouble + "; the settings start afresh.");
    } else {
      mend_settings_ = r.kind == FileCalls::Kind::Regular && !r.failed;
      waiting_settings_ = reading.settings;
      troubled_[folders_.config] = true;
      Tell("The settings file " + PathText(path) + " " + trouble + " and could not be kept aside (" +
           why + "): it is left as it is for now, and the settings that could be read wait in "
           "memory.");
    }
  }
  return reading.settings;
}

bool FileStorage::FlushJournal() {
  if (!mend_journal_ && !clear_waiting_ && waiting_lines_.empty()) return true;
  std::string text, reason;
  if (mend_journal_ && !clear_waiting_) text = mend_journal_->text;
  else if (clear_waiting_) text = kJournalHeader;
  for (const std::string& line : waiting_lines_) text += line;
  const fs::path path = JournalPath();
  if (mend_journal_ || clear_waiting_) {
    // Closed first: Windows renames over no file that is open.
    CloseJournal();
    bool ok = calls_.MakeFolder(folders_.data, reason);
    if (ok && mend_journal_) {
      const bool plain = mend_journal_->plain;
      const auto aside = Mend(path, text, plain, reason);
      ok = aside.has_value();
      if (ok) {
        Tell("The message log " + PathText(path) + " is kept as " + PathText(*aside) + " now.");
        mend_journal_.reset();
        // What was no plain file is only moved aside: the new one follows.
        if (!plain && !WriteWhole(path, text, reason)) {
          clear_waiting_ = true;
          ok = false;
        }
      }
    } else if (ok) {
      ok = WriteWhole(path, text, reason);
    }
    if (!ok) {
      WriteFailed(folders_.data, path, reason);
      return false;
    }
    clear_waiting_ = false;
    waiting_lines_.clear();
    // Opened again by the next entry if it cannot be now.
    OpenJournal(reason);
    if (journal_ != FileCalls::kNone) WriteWorked(folders_.data);
    return true;
  }
  if (journal_ == FileCalls::kNone && !OpenJournal(reason)) {
    WriteFailed(folders_.data, path, reason);
    return false;
  }
  const long long size = calls_.Size(journal_);
  if (!calls_.Write(journal_, text, reason) || !calls_.Sync(journal_, reason)) {
    // Cut back to its last whole record, so that the next start reads no
    // torn one and what waits is written once. Where even that fails, what
    // was written counts as written, since twice would be worse.
    if (size < 0 || !calls_.CutTo(journal_, path, size)) {
      waiting_lines_.clear();
      CloseJournal();
    }
    WriteFailed(folders_.data, path, reason);
    return false;
  }
  waiting_lines_.clear();
  WriteWorked(folders_.data);
  return true;
}

bool FileStorage::FlushSettings() {
  if (!waiting_settings_) return true;
  std::string reason;
  const fs::path path = SettingsPath();
  bool ok = calls_.MakeFolder(folders_.config, reason);
  bool written = false;
  if (ok && mend_settings_) {
    const bool plain = *mend_settings_;
    const auto aside = Mend(path, SettingsText(*waiting_settings_), plain, reason);
    ok = aside.has_value();
    if (ok) {
      Tell("The settings file " + PathText(path) + " is kept as " + PathText(*aside) + " now.");
      mend_settings_.reset();
      written = plain;  // what was no plain file is only moved aside
    }
  }
  if (ok && !written) ok = WriteWhole(path, SettingsText(*waiting_settings_), reason);
  if (!ok) {
    WriteFailed(folders_.config, path, reason);
    return false;
  }
  waiting_settings_.reset();
  WriteWorked(folders_.config);
  return true;
}

bool FileStorage::Append(const StoredEntry& entry) {
  waiting_lines_.push_back(JournalLine({JournalTime(clock_()), entry}));
  return FlushJournal();
}

bool FileStorage::ClearJournal() {
  clear_waiting_ = true;
  waiting_lines_.clear();
  return FlushJournal();
}

bool FileStorage::WriteSettings(const std::vector<StoredSetting>& settings) {
  waiting_settings_ = settings;
  return FlushSettings();
}

bool FileStorage::Flush() {
  const bool journal = FlushJournal();
  const bool settings = FlushSettings();
  return journal && settings;
}

bool FileStorage::Waiting() const {
  return mend_journal_ || clear_waiting_ || !waiting_lines_.empty() || waiting_settings_.has_value();
}

}  // namespace rovanta
