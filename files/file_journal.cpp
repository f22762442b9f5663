// The journal: read at the start, appended to, cleared.
#include <string>
#include <system_error>

#include "files/file_storage.h"
#include "files/file_storage_parts.h"

namespace rovanta {
namespace fs = std::filesystem;
using namespace file_parts;

void FileStorage::CloseJournal() {
  if (journal_ != FileCalls::kNone) calls_.Close(journal_);
  journal_ = FileCalls::kNone;
}

bool FileStorage::OpenJournal(std::string& reason) {
  CloseJournal();
  if (!calls_.MakeFolder(folders_.data, reason)) return false;
  const fs::path path = JournalPath();
  journal_ = calls_.OpenAppend(path, reason);
  if (journal_ == FileCalls::kNone) return false;
  const long long length = calls_.Size(journal_);
  if (length != 0) {
    // Past a failed write, the length to cut back to is the one kept.
    if (!cut_waiting_) journal_length_ = length;
    return true;
  }
  // A journal that is new, or empty, starts with its header, whole: it is
  // written beside and renamed over, then opened again.
  CloseJournal();
  cut_waiting_ = unread_journal_ = false;
  journal_length_ = -1;
  if (!WriteWhole(path, kJournalHeader, reason)) return false;
  journal_ = calls_.OpenAppend(path, reason);
  if (journal_ != FileCalls::kNone) journal_length_ = static_cast<long long>(kJournalHeader.size());
  return journal_ != FileCalls::kNone;
}

std::vector<StoredEntry> FileStorage::ReadJournal() {
  const fs::path path = JournalPath();
  Reading r = ReadTrying(path, true);
  std::string reason;
  if (r.failed && r.kind == FileCalls::Kind::Regular) {
    // Not shown to be damaged: it is kept as it is and taken up where it
    // ends, so the next start that can read it has every entry.
    unread_journal_ = true;
    Tell("The message log " + PathText(path) + " could not be read (" + r.reason +
         "): the log starts without the entries kept there, and adds new ones to it, so that the "
         "next start that can read it has them all.");
    if (!unlocked_ && !OpenJournal(reason)) WriteFailed(folders_.data, path, reason);
    return {};
  }
  std::string trouble;
  // What is no plain file is renamed aside whole; what was read is mended.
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
    std::string why = "its folder is not locked";
    const auto aside = unlocked_ ? std::nullopt : Mend(path, whole, plain, why);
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
  if (!unlocked_ && !OpenJournal(reason)) WriteFailed(folders_.data, path, reason);
  return entries;
}

bool FileStorage::FlushJournal() {
  if (!mend_journal_ && !clear_waiting_ && waiting_lines_.empty()) return true;
  if (!Locked()) return false;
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
    cut_waiting_ = unread_journal_ = false;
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
  // Where the last whole record ends, measured once: every write is this
  // program's (the folder is locked), so its length is known from then on.
  if (journal_length_ < 0) journal_length_ = calls_.Size(journal_);
  if (journal_length_ < 0) {
    WriteFailed(folders_.data, path, "its length could not be read");
    return false;
  }
  // What a failed write left past the last whole record goes before anything
  // more is written: the next start reads no torn record, and none twice.
  if (cut_waiting_) {
    if (!calls_.CutTo(journal_, path, journal_length_)) {
      WriteFailed(folders_.data, path, "it could not be cut back to its last whole record");
      return false;
    }
    cut_waiting_ = false;
  }
  // A journal that could not be read may end in a torn line: a line end
  // first, so that the first record is not taken into it.
  if (unread_journal_) text.insert(0, "\n");
  if (!calls_.Write(journal_, text, reason) || !calls_.Sync(journal_, reason)) {
    // Cut back to its last whole record now if it can be, else before the
    // next write: what waits stays waiting until it is on the disk whole.
    cut_waiting_ = !calls_.CutTo(journal_, path, journal_length_);
    WriteFailed(folders_.data, path, reason);
    return false;
  }
  journal_length_ += static_cast<long long>(text.size());
  unread_journal_ = false;
  waiting_lines_.clear();
  WriteWorked(folders_.data);
  return true;
}

bool FileStorage::Append(const StoredEntry& entry) {
  Keep(entry);
  return FlushJournal();
}

void FileStorage::Keep(const StoredEntry& entry) {
  waiting_lines_.push_back(JournalLine({JournalTime(clock_()), entry}));
}

bool FileStorage::ClearJournal() {
  clear_waiting_ = true;
  waiting_lines_.clear();
  return FlushJournal();
}

}  // namespace rovanta
