#include "program/messages/log_window.h"

#include <utility>

namespace rovanta {

static_assert(Storage::kReadEntries == MessageLog::kCapacity &&
              Storage::kReadTextBytes == MessageLog::kTextBudget);

void LogWindow::Restore(std::vector<StoredEntry> entries) {
  // Each as if it were added now: what the log does not take is left out.
  log_.Reserve(entries.size());
  for (StoredEntry& e : entries) {
    // An entry over the text budget is skipped and a smaller one after it may still fit; only a
    // full log ends the loop.
    if (log_.Full()) break;
    log_.Add(std::move(e.name), std::move(e.message), std::move(e.source));
  }
}

bool LogWindow::Add(const std::string& name, const std::string& message,
                    const std::string& source, std::uint64_t window) {
  forms_.Load(FormId::Form9);
  if (!log_.Add(name, message, source)) return false;
  storage_.Keep({source, name, message, window});
  if (!storage_.Waiting()) {
    Stored();
  } else if (!write_posted_) {
    write_posted_ = true;
    loop_.Post([this, alive = std::weak_ptr<const int>(alive_)] {
      if (alive.expired()) return;
      write_posted_ = false;
      storage_.Flush();
      Stored();
    });
  }
  ui_.LogEntryAdded(source, name, message);
  return true;
}

void LogWindow::Clear() {
  forms_.Load(FormId::Form9);
  log_.Clear();
  storage_.ClearJournal();
  Stored();
  ui_.LogCleared();
}

void LogWindow::Count() {
  forms_.Load(FormId::Form9);
  announce_.Announce(std::string(kDecoration) + "there are [" + std::to_string(log_.Count()) +
                     "] messages");
}

void LogWindow::Drag() {
  forms_.Load(FormId::Form9);
  forms_.Drag(FormId::Form9);
}

}  // namespace rovanta
