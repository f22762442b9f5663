// The file store under a fault at every call it makes, in the manner of the
// I/O-error and crash tests of the stores people trust most: a run of entries,
// settings and a clearing is made again and again, the Nth open, write, sync
// or rename failing (or the process dying there) for every N the run reaches.
// After a failure every entry is on the disk or waiting in memory, in order,
// once; after a death the next start has every entry that was acknowledged,
// none torn, none twice, and settings that are the old ones or the new.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/storage_format.h"
#include "files/file_calls.h"
#include "files/file_storage.h"
#include "fault_run.h"

namespace rovanta {
namespace {

namespace fs = std::filesystem;

// The process dies at this call.
struct Killed {};

// Fails, or dies at, the Nth counted call: every open, write, sync and rename.
class FaultyCalls : public FileCalls {
 public:
  enum class Mode { None, Fail, Kill };
  FaultyCalls(Mode mode, int at) : mode_(mode), at_(at) {}
  int counted() const { return count_; }
  bool struck() const { return struck_; }

  Handle OpenRead(const fs::path& p, Kind& kind, std::string& reason) override {
    if (Strike(reason)) {
      kind = Kind::Regular;
      return kNone;
    }
    return real_.OpenRead(p, kind, reason);
  }
  long long Read(Handle h, char* buffer, std::size_t size, std::string& reason) override {
    Dead();
    return real_.Read(h, buffer, size, reason);
  }
  Handle OpenAppend(const fs::path& p, std::string& reason) override {
    return Strike(reason) ? kNone : real_.OpenAppend(p, reason);
  }
  Handle CreateTemporary(const fs::path& near, fs::path& name, std::string& reason) override {
    return Strike(reason) ? kNone : real_.CreateTemporary(near, name, reason);
  }
  bool Write(Handle h, std::string_view data, std::string& reason) override {
    Dead();
    if (++count_ == at_) {
      struck_ = true;
      // Half of it reaches the file, as when a write is cut short.
      real_.Write(h, data.substr(0, data.size() / 2), reason);
      if (mode_ == Mode::Kill) throw Killed{};
      reason = "injected fault";
      return false;
    }
    return real_.Write(h, data, reason);
  }
  bool Sync(Handle h, std::string& reason) override {
    return !Strike(reason) && real_.Sync(h, reason);
  }
  long long Size(Handle h) override {
    Dead();
    return real_.Size(h);
  }
  bool CutTo(Handle h, const fs::path& p, long long size) override {
    Dead();
    return real_.CutTo(h, p, size);
  }
  void Close(Handle h) override { real_.Close(h); }  // the system closes a dead one's files too
  bool Replace(const fs::path& from, const fs::path& to, std::string& reason) override {
    return !Strike(reason) && real_.Replace(from, to, reason);
  }
  bool ReplaceKeeping(const fs::path& mended, const fs::path& file, const fs::path& aside,
                      std::string& reason) override {
    return !Strike(reason) && real_.ReplaceKeeping(mended, file, aside, reason);
  }
  bool MoveAside(const fs::path& file, const fs::path& aside, std::string& reason) override {
    return !Strike(reason) && real_.MoveAside(file, aside, reason);
  }
  void Remove(const fs::path& p) override {
    Dead();
    real_.Remove(p);
  }
  void SyncFolder(const fs::path& folder) override {
    Dead();
    real_.SyncFolder(folder);
  }
  bool MakeFolder(const fs::path& folder, std::string& reason) override {
    Dead();
    return real_.MakeFolder(folder, reason);
  }
  Handle Lock(const fs::path& p, bool& in_use, std::string& reason) override {
    Dead();
    return real_.Lock(p, in_use, reason);
  }

 private:
  void Dead() const {
    if (mode_ == Mode::Kill && struck_) throw Killed{};
  }
  bool Strike(std::string& reason) {
    Dead();
    if (++count_ != at_ || mode_ == Mode::None) return false;
    struck_ = true;
    if (mode_ == Mode::Kill) throw Killed{};
    reason = "injected fault";
    return true;
  }

  FileCalls& real_ = FileCalls::System();
  Mode mode_;
  int at_;
  int count_ = 0;
  bool struck_ = false;
};

class Folder {
 public:
  Folder() {
    std::string name = (fs::temp_directory_path() / "rovanta-fault-XXXXXX").string();
    path_ = mkdtemp(name.data());
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  StorageFolders both() const { return {path_, path_}; }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void Put(const fs::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::int64_t Clock() { return 1766210462345; }

StoredEntry Entry(int n) {
  // Long enough that half a write is a torn record.
  return {"chatroom", "member " + std::to_string(n), "message " + std::to_string(n) + std::string(40, '.')};
}

const std::vector<StoredSetting> kFirstSettings = {{"IdleReason", "first"}};
const std::vector<StoredSetting> kSecondSettings = {{"IdleReason", "second"}, {"Colour", "red"}};

// How the folder looks before the run.
enum class Start { Empty, Kept, Torn };

// What a start finds in a folder before the run: entries, and files to plant.
std::vector<StoredEntry> Prepare(const Folder& folder, Start start) {
  std::vector<StoredEntry> kept;
  if (start == Start::Empty) return kept;
  std::string journal(kJournalHeader);
  for (int n = 100; n < 103; ++n) {
    kept.push_back(Entry(n));
    journal += JournalLine({JournalTime(Clock()), kept.back()});
  }
  std::string settings = SettingsText({{"IdleReason", "kept"}});
  if (start == Start::Torn) {
    journal += "2025-12-20T06:01:02.345Z \"chatroom\" \"cut sh";
    settings += "LinkUrl \"cut";
  }
  Put(folder.path() / "messages.txt", journal);
  Put(folder.path() / "settings.txt", settings);
  return kept;
}

// What the run did, as far as it got: the entries in the journal's order
// since the last clearing, and how many of them were acknowledged as kept.
struct Model {
  std::vector<StoredEntry> before;  // the entries before the clearing
  std::size_t before_kept = 0;
  bool cleared = false;             // a clearing was asked for
  bool clear_kept = false;          // and was kept for good
  std::vector<StoredEntry> after;   // the entries since
  std::size_t after_kept = 0;
  std::vector<std::vector<StoredSetting>> settings;  // the settings the file may hold
};

void Append(FileStorage& store, Model& m, int n) {
  std::vector<StoredEntry>& list = m.cleared ? m.after : m.before;
  list.push_back(Entry(n));
  if (store.Append(list.back())) {
    // Kept, and everything that waited before it.
    (m.cleared ? m.after_kept : m.before_kept) = list.size();
    if (m.cleared) m.clear_kept = true;
  }
}

void WriteSettings(FileStorage& store, Model& m, const std::vector<StoredSetting>& settings) {
  m.settings.push_back(settings);
  store.WriteSettings(settings);
}

// The run: a start, entries, settings, a clearing, more of each, the end.
void RunTheDay(FileStorage& store, Model& m) {
  m.before = store.ReadJournal();
  m.before_kept = m.before.size();
  const std::vector<StoredSetting> read = store.ReadSettings();
  m.settings.push_back(read);
  for (int n = 0; n < 4; ++n) Append(store, m, n);
  WriteSettings(store, m, kFirstSettings);
  Append(store, m, 4);
  m.cleared = true;
  if (store.ClearJournal()) m.clear_kept = true;
  for (int n = 5; n < 8; ++n) Append(store, m, n);
  WriteSettings(store, m, kSecondSettings);
  Append(store, m, 8);
  if (store.Flush()) {
    m.clear_kept = true;
    m.after_kept = m.after.size();
  }
}

bool IsPrefix(const std::vector<StoredEntry>& part, const std::vector<StoredEntry>& whole,
              std::size_t at_least) {
  return part.size() >= at_least && part.size() <= whole.size() &&
         std::equal(part.begin(), part.end(), whole.begin());
}

std::string Show(const std::vector<StoredEntry>& entries) {
  std::string s;
  for (const StoredEntry& e : entries) s += e.name + "; ";
  return s;
}

std::size_t Aside(const Folder& folder) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(folder.path()))
    if (e.path().filename().string().find(".unreadable") != std::string::npos) ++n;
  return n;
}

// A clean run's count of calls, the bound for N.
int CallsInARun(Start start) {
  Folder folder;
  Prepare(folder, start);
  FaultyCalls calls(FaultyCalls::Mode::None, 0);
  FileStorage store(folder.both(), Clock, nullptr, calls);
  Model m;
  RunTheDay(store, m);
  return calls.counted();
}

class EveryCall : public ::testing::TestWithParam<Start> {};

TEST_P(EveryCall, AFailedCallLosesNothingAndTheNextWriteCatchesUp) {
  const int calls_in_a_run = CallsInARun(GetParam());
  ASSERT_GT(calls_in_a_run, 20);
  for (int at = 1; at <= calls_in_a_run + 1; ++at) {
    SCOPED_TRACE("call " + std::to_string(at) + " of " + std::to_string(calls_in_a_run) + " fails");
    Folder folder;
    const std::vector<StoredEntry> kept = Prepare(folder, GetParam());
    FaultyCalls calls(FaultyCalls::Mode::Fail, at);
    FileStorage store(folder.both(), Clock, nullptr, calls);
    Model m;
    RunTheDay(store, m);
    EXPECT_EQ(calls.struck(), at <= calls_in_a_run);
    // One failure, and the run went on: by its end all that waited is on
    // the disk, a damaged file that could not be kept aside at first too.
    std::string waiting;
    for (const std::string& line : store.WaitingLines()) waiting += line;
    EXPECT_EQ(waiting, "");
    EXPECT_FALSE(store.Waiting());
    const auto told = store.TakeProblems();
    FileStorage next(folder.both(), Clock);
    const std::vector<StoredEntry> on_disk = next.ReadJournal();
    const std::vector<StoredSetting> settings = next.ReadSettings();
    const auto problems = next.TakeProblems();
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(on_disk, m.after) << Show(on_disk) << (told.empty() ? "" : told[0]);
    EXPECT_EQ(settings, kSecondSettings);
    // Told when a write failed, and once all that waited was written.
    bool behind = false;
    for (const std::string& problem : told) {
      if (problem.find("could not write") != std::string::npos ||
          problem.find("could not be kept aside") != std::string::npos)
        behind = true;
      if (problem.find(" again") != std::string::npos) behind = false;
    }
    EXPECT_FALSE(behind) << told.back();
    EXPECT_LE(Aside(folder), 2u);
  }
}

TEST_P(EveryCall, ADeathAtAnyCallKeepsEveryAcknowledgedEntryOnceAndWhole) {
  const int calls_in_a_run = CallsInARun(GetParam());
  for (int at = 1; at <= calls_in_a_run; ++at) {
    SCOPED_TRACE("dies at call " + std::to_string(at) + " of " + std::to_string(calls_in_a_run));
    Folder folder;
    const std::vector<StoredEntry> kept = Prepare(folder, GetParam());
    Model m;
    {
      FaultyCalls calls(FaultyCalls::Mode::Kill, at);
      FileStorage store(folder.both(), Clock, nullptr, calls);
      // Before the start has read anything, what the folder held counts.
      m.before = kept;
      m.before_kept = kept.size();
      EXPECT_THROW(RunTheDay(store, m), Killed);
      if (m.before.empty()) m.before = kept;
    }
    // A start after the death, and a second one after that: each has at least
    // every acknowledged entry, in order, none torn, none twice.
    for (int start = 0; start < 2; ++start) {
      SCOPED_TRACE("start " + std::to_string(start + 1) + " after");
      FileStorage next(folder.both(), Clock);
      const std::vector<StoredEntry> read = next.ReadJournal();
      const std::vector<StoredSetting> settings = next.ReadSettings();
      const bool old_journal = !m.clear_kept && IsPrefix(read, m.before, m.before_kept);
      const bool new_journal = m.cleared && IsPrefix(read, m.after, m.after_kept);
      EXPECT_TRUE(old_journal || new_journal)
          << "read: " << Show(read) << "\nbefore (" << m.before_kept << " kept): " << Show(m.before)
          << "\nafter (" << m.after_kept << " kept): " << Show(m.after);
      // The settings are one whole version or another.
      const std::vector<StoredSetting> at_first =
          GetParam() == Start::Empty ? std::vector<StoredSetting>{}
                                     : std::vector<StoredSetting>{{"IdleReason", "kept"}};
      const bool whole = settings == at_first ||
                         std::find(m.settings.begin(), m.settings.end(), settings) != m.settings.end();
      EXPECT_TRUE(whole) << (settings.empty() ? "none" : settings[0].text);
      for (const std::string& problem : next.TakeProblems()) {
        // A settings file is replaced whole: only the one torn before the
        // run may still be there to mend.
        if (GetParam() != Start::Torn) {
          EXPECT_EQ(problem.find("settings"), std::string::npos) << problem;
        }
        EXPECT_EQ(start, 0) << problem;  // the first start mends what a death tore
      }
      // The torn files of the start, and one torn by the death.
      EXPECT_LE(Aside(folder), 3u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FileStorage, EveryCall,
                         ::testing::Values(Start::Empty, Start::Kept, Start::Torn),
                         [](const auto& info) {
                           switch (info.param) {
                             case Start::Empty: return std::string("OnAnEmptyFolder");
                             case Start::Kept: return std::string("OnAKeptJournal");
                             case Start::Torn: return std::string("OnATornJournal");
                           }
                           return std::string();
                         });

// What the user was told, checked against what happened: a write that
// failed once before each "again", and each "again" only when nothing waits.
struct Telling {
  int failed = 0, again = 0;
  bool behind = false;
  std::string wrong;
  void Take(const std::vector<std::string>& told, bool waiting) {
    for (const std::string& problem : told) {
      if (problem.find("could not write") != std::string::npos ||
          problem.find("could not be kept aside") != std::string::npos) {
        if (behind && problem.find("could not write") != std::string::npos) wrong += "twice: " + problem + "\n";
        behind = true;
        ++failed;
      }
      if (problem.find(" again") != std::string::npos) {
        if (!behind) wrong += "not behind: " + problem + "\n";
        if (waiting) wrong += "still waiting: " + problem + "\n";
        behind = false;
        ++again;
      }
    }
  }
};

class RunsOfFaults : public ::testing::TestWithParam<Start> {};

// One, two and five failures in a row at every call of a run, ENOSPC and
// EIO: once the faults have passed, every entry is on the disk once and
// whole, and the user was told once that writing failed and once that it
// works again, and nothing else of the kind.
TEST_P(RunsOfFaults, EveryEntryIsOnTheDiskOnceAndTheUserToldOnceEachWay) {
  const int calls_in_a_run = [&] {
    Folder folder;
    Prepare(folder, GetParam());
    FaultRun calls(0, 0, 0);
    FileStorage store(folder.both(), Clock, nullptr, calls);
    Model m;
    RunTheDay(store, m);
    return calls.counted();
  }();
  ASSERT_GT(calls_in_a_run, 20);
  for (const int length : {1, 2, 5}) {
    for (const int error : {ENOSPC, EIO}) {
      for (int at = 1; at <= calls_in_a_run; ++at) {
        SCOPED_TRACE(std::to_string(length) + " failing from call " + std::to_string(at) + " of " +
                     std::to_string(calls_in_a_run) + ", " + std::generic_category().message(error));
        Folder folder;
        Prepare(folder, GetParam());
        FaultRun calls(at, length, error);
        Model m;
        Telling telling;
        {
          FileStorage store(folder.both(), Clock, nullptr, calls);
          RunTheDay(store, m);
          telling.Take(store.TakeProblems(), false);
          // The faults pass; the minute's flush catches up.
          for (int minute = 0; minute < 8 && store.Waiting(); ++minute) {
            store.Flush();
            telling.Take(store.TakeProblems(), store.Waiting());
          }
          EXPECT_FALSE(store.Waiting());
        }
        EXPECT_TRUE(calls.struck());
        EXPECT_EQ(telling.wrong, "");
        EXPECT_FALSE(telling.behind);
        EXPECT_LE(telling.failed, 1 + (length > 1)) << "told again and again";
        FileStorage next(folder.both(), Clock);
        const std::vector<StoredEntry> on_disk = next.ReadJournal();
        EXPECT_EQ(next.ReadSettings(), kSecondSettings);
        const auto problems = next.TakeProblems();
        EXPECT_TRUE(problems.empty()) << problems.front();
        EXPECT_EQ(on_disk, m.after) << Show(on_disk);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FileStorage, RunsOfFaults,
                         ::testing::Values(Start::Empty, Start::Kept, Start::Torn),
                         [](const auto& info) {
                           switch (info.param) {
                             case Start::Empty: return std::string("OnAnEmptyFolder");
                             case Start::Kept: return std::string("OnAKeptJournal");
                             case Start::Torn: return std::string("OnATornJournal");
                           }
                           return std::string();
                         });

// A read that fails at the start, once or a few times as a passing fault
// does, sets nothing aside: the journal is tried again, and where it still
// cannot be read the run goes on without its entries and adds to it, so the
// next start that can read it has every one. The settings file likewise.
TEST(FileStorage, AReadThatFailsSetsNoHealthyFileAside) {
  struct Case {
    Start start;
    int at;  // 1: the journal's open; 3: its first read
    int length;
  };
  std::vector<Case> cases;
  for (const Start start : {Start::Kept, Start::Torn})
    for (const int at : {1, 3})
      for (const int length : {1, 2, 5}) cases.push_back({start, at, length});
  for (const Case& c : cases) {
    for (const int error : {EIO, ENOSPC}) {
      SCOPED_TRACE(std::string(c.start == Start::Kept ? "kept" : "torn") + ", " +
                   std::to_string(c.length) + " failing from call " + std::to_string(c.at) + ", " +
                   std::generic_category().message(error));
      Folder folder;
      const std::vector<StoredEntry> kept = Prepare(folder, c.start);
      const std::string settings_before = [&] {
        std::ifstream in(folder.path() / "settings.txt", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
      }();
      std::vector<StoredEntry> all = kept;
      std::vector<std::string> told;
      // Tried again until it could be read; else none of it, and said so.
      const bool unread = c.length >= FileStorage::kReadTries;
      {
        FaultRun calls(c.at, c.length, error);
        FileStorage store(folder.both(), Clock, nullptr, calls);
        const std::vector<StoredEntry> read = store.ReadJournal();
        EXPECT_EQ(read, unread ? std::vector<StoredEntry>{} : kept);
        for (int n = 0; n < 3; ++n) {
          all.push_back(Entry(n));
          store.Append(all.back());
        }
        EXPECT_TRUE(store.Flush());
        told = store.TakeProblems();
        const bool said = std::any_of(told.begin(), told.end(), [](const std::string& t) {
          return t.find("could not be read (") != std::string::npos;
        });
        EXPECT_EQ(said, unread);
        if (c.start == Start::Kept && !unread) {
          EXPECT_TRUE(told.empty()) << told.front();
        }
      }
      // Only a torn journal that could be read is shown damaged.
      EXPECT_EQ(Aside(folder), c.start == Start::Torn && !unread ? 1u : 0u);
      // The settings were never read here: left as they were.
      std::ifstream in(folder.path() / "settings.txt", std::ios::binary);
      std::ostringstream settings_after;
      settings_after << in.rdbuf();
      EXPECT_EQ(settings_after.str(), settings_before);
      FileStorage next(folder.both(), Clock);
      EXPECT_EQ(next.ReadJournal(), all);
      const auto problems = next.TakeProblems();
      // A torn line the first start could not read is mended by the next.
      EXPECT_EQ(problems.size(), c.start == Start::Torn && unread ? 1u : 0u)
          << (problems.empty() ? "" : problems.front());
      EXPECT_EQ(next.ReadJournal(), all);
    }
  }
  // The settings: a passing fault reads them at the second or third try; a
  // lasting one starts with the defaults and leaves the file as it is.
  for (const int length : {1, 2, 5}) {
    SCOPED_TRACE("settings, " + std::to_string(length) + " failing");
    Folder folder;
    Prepare(folder, Start::Kept);
    FaultRun calls(1, length, EIO);
    FileStorage store(folder.both(), Clock, nullptr, calls);
    const std::vector<StoredSetting> kept = {{"IdleReason", "kept"}};
    EXPECT_EQ(store.ReadSettings(), length >= FileStorage::kReadTries ? std::vector<StoredSetting>{} : kept);
    EXPECT_EQ(store.TakeProblems().size(), length >= FileStorage::kReadTries ? 1u : 0u);
    EXPECT_EQ(Aside(folder), 0u);
    FileStorage next(folder.both(), Clock);
    EXPECT_EQ(next.ReadSettings(), kept);
  }
}

// A lock refused for a while (a file system that refuses locks, a folder
// not writable yet): nothing is written meanwhile; once a later write takes
// the lock, all that waited is written, and each is told once.
TEST(FileStorage, NothingIsWrittenUnlockedAndTheLockIsTakenLater) {
  // Refuses the first `times` locks, each call else as it is.
  class RefusedLocks : public FaultRun {
   public:
    RefusedLocks(int times, int error) : FaultRun(0, 0, 0), times_(times), error_(error) {}
    Handle Lock(const fs::path& p, bool& in_use, std::string& reason) override {
      if (times_-- <= 0) return FaultRun::Lock(p, in_use, reason);
      in_use = false;
      reason = std::generic_category().message(error_);
      return kNone;
    }

   private:
    int times_, error_;
  };
  for (const int length : {1, 2, 5}) {
    for (const int error : {ENOLCK, EACCES}) {
      SCOPED_TRACE(std::to_string(length) + " refusals, " + std::generic_category().message(error));
      Folder folder;
      const std::vector<StoredEntry> kept = Prepare(folder, Start::Torn);
      const std::string before = [&] {
        std::ifstream in(folder.path() / "messages.txt", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
      }();
      RefusedLocks calls(length, error);
      FileStorage store(folder.both(), Clock, nullptr, calls);
      std::string reason;
      ASSERT_EQ(store.Claim(reason), FolderLock::Result::Failed);
      EXPECT_EQ(store.ReadJournal(), kept);
      std::vector<StoredEntry> all = kept;
      Telling telling;
      const auto told = store.TakeProblems();
      ASSERT_EQ(told.size(), 2u);
      EXPECT_NE(told[0].find("could not lock its data folder"), std::string::npos) << told[0];
      EXPECT_NE(told[1].find("could not be kept aside (its folder is not locked)"), std::string::npos)
          << told[1];
      telling.behind = true;
      int written = -1;
      for (int n = 0; n < 4; ++n) {
        all.push_back(Entry(n));
        if (store.Append(all.back()) && written < 0) written = n;
        telling.Take(store.TakeProblems(), store.Waiting());
        // Untouched until the lock is held.
        if (written < 0) {
          std::ifstream in(folder.path() / "messages.txt", std::ios::binary);
          std::ostringstream text;
          text << in.rdbuf();
          EXPECT_EQ(text.str(), before);
        }
      }
      store.WriteSettings(kFirstSettings);
      // The minute's flush.
      EXPECT_TRUE(store.Flush());
      telling.Take(store.TakeProblems(), store.Waiting());
      EXPECT_EQ(written >= 0, length < 5);
      EXPECT_EQ(telling.wrong, "");
      EXPECT_FALSE(telling.behind);
      EXPECT_EQ(telling.again, 1);
      EXPECT_EQ(Aside(folder), 1u);
      FileStorage next(folder.both(), Clock);
      EXPECT_EQ(next.ReadJournal(), all);
      EXPECT_EQ(next.ReadSettings(), kFirstSettings);
      EXPECT_TRUE(next.TakeProblems().empty());
    }
  }
}

// A journal torn the same way again and again is kept aside once; torn in
// ever new ways, no more than a few copies are kept.
TEST(FileStorage, TornStartsKeepAFewCopiesAsideAndAnIdenticalOneOnce) {
  Folder folder;
  const std::string whole = std::string(kJournalHeader) + JournalLine({JournalTime(Clock()), Entry(1)});
  for (int round = 0; round < 5; ++round) {
    Put(folder.path() / "messages.txt", whole + "2025-12-20T06:01:02.345Z \"cut");
    FileStorage store(folder.both(), Clock);
    EXPECT_EQ(store.ReadJournal(), std::vector<StoredEntry>{Entry(1)});
    EXPECT_EQ(store.TakeProblems().size(), 1u);
  }
  EXPECT_EQ(Aside(folder), 1u);
  for (int round = 0; round < 6; ++round) {
    Put(folder.path() / "messages.txt", whole + "2025-12-20T06:01:02.345Z \"cut " + std::to_string(round));
    FileStorage store(folder.both(), Clock);
    EXPECT_EQ(store.ReadJournal(), std::vector<StoredEntry>{Entry(1)});
  }
  EXPECT_EQ(Aside(folder), static_cast<std::size_t>(FileStorage::kKeptAside));
  // The newest is among those kept.
  bool newest = false;
  for (const auto& e : fs::directory_iterator(folder.path())) {
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    newest = newest || text.str().ends_with("\"cut 5");
  }
  EXPECT_TRUE(newest);
}

}  // namespace
}  // namespace rovanta
