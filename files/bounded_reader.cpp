// Reading the journal or the settings: only a plain file, without waiting,
// and no more than the log can hold.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "files/file_storage.h"
#include "files/file_storage_parts.h"

namespace rovanta {
namespace fs = std::filesystem;
using namespace file_parts;

namespace {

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

FileStorage::Reading FileStorage::ReadTrying(const fs::path& p, bool journal) {
  // A read that fails may be a passing fault of the device: only a file shown
  // to be damaged is set aside, so it is tried again first.
  Reading r = ReadBounded(p, journal);
  for (int attempt = 1; attempt < kReadTries && r.failed && r.kind == FileCalls::Kind::Regular;
       ++attempt)
    r = ReadBounded(p, journal);
  return r;
}

}  // namespace rovanta
