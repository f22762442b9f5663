// Whole files written beside the old one and renamed over it, and a file that
// reads badly kept aside, never overwritten.
#include <algorithm>
#include <system_error>
#include <vector>

#include "files/file_storage.h"
#include "files/file_storage_parts.h"

namespace rovanta {
namespace fs = std::filesystem;
using namespace file_parts;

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

}  // namespace rovanta
