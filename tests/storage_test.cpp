// What the program keeps between runs: the form of its files, the file store
// with bad files, a folder it may not write and a full disk, and the program
// started again on what an earlier run left.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "program/client/client_ops.h"
#include "program/messages/answering_machine.h"
#include "program/messages/capture.h"
#include "program/messages/message_log.h"
#include "files/file_storage.h"
#include "core/quoted.h"
#include "core/storage_format.h"
#include "fault_run.h"
#include "sim_run.h"
#include "sim/program_world.h"
#include "world/memory_storage.h"

namespace rovanta {
namespace {

namespace fs = std::filesystem;
using testing::Grep;
using testing::RunScript;

// Gives a 256-byte string holding each byte value once, 0 to 255 in order, so it has NUL, tab,
// line ends, quote and backslash in it. The counter is an int because an unsigned char would wrap
// from 255 to 0 and the loop would not end.
std::string EveryByte() {
  std::string s;
  for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

// Records no line-based file keeps by accident.
std::vector<StoredEntry> HostileEntries() {
  // One mebibyte in a single field. Stepping by 997 changes 1052 places, and as 997 is odd the
  // values i % 256 run through all 256 bytes: 0, 229, 202 and so on. Control bytes are thus
  // scattered through a long text instead of standing together as in EveryByte.
  std::string big(1 << 20, 'x');
  for (std::size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>(i % 256);
  // A string with a NUL inside needs its length spelled out: from "N\0ul" alone the constructor
  // would stop after the N. The last entry carries the largest 32-bit number as its window; the
  // others name none, so both forms of a record go through the tests that use this list.
  return {
      {"chatroom", "Ann", "trigger here hello"},
      {"im answer", "\r\n", "Bob:\they\r\nBob:\tsecond line\r\n"},
      {"chatroom", std::string("N\0ul", 4), EveryByte()},
      {"chatroom", "tab\there\nline\rend \"quoted\" back\\slash", ""},
      {"", "", ""},
      {"chatroom", "\xff\xfe not UTF-8 \xc3", "caf\xc3\xa9 \xe2\x82\xac"},
      {"chatroom", "Big", big},
      {"chatroom", " lead and trail ", "   "},
      {"im answer", "\r\n", "Cy:\thi\r\n", 4294967295u},
  };
}

// Reads in binary so that line ends and NULs come back as they lie on disk. A file that is not
// there gives an empty string, the same as an empty file, so comparing with "" does not show that
// a file exists.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Replaces the whole file. The text is written by its length, so NULs inside it are kept, and the
// stream closes when the function returns, which means the bytes are in the file before a store
// opens it.
void Put(const fs::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// A fresh folder for one test, removed after it.
class Folder {
 public:
  Folder() {
    // mkdtemp writes the six closing letters into the buffer it is given and returns that same
    // buffer. The name must therefore be a string that can be changed, and path_ takes its copy
    // before the name goes away.
    std::string name = (fs::temp_directory_path() / "rovanta-storage-XXXXXX").string();
    path_ = mkdtemp(name.data());
  }
  ~Folder() {
    std::error_code ec;
    // The owner's rights are added first, since entries can't be removed from a folder without
    // write and search rights on it. Both calls take an error code, so a failed clean-up does not
    // throw out of the destructor, which would end the process.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  // Data and configuration share one folder here, so messages.txt and settings.txt lie side by
  // side and FilesIn shows everything a store left behind.
  StorageFolders both() const { return {path_, path_}; }

 private:
  fs::path path_;
};

// Milliseconds since the start of 1970. With a clock that stands still each record gets the same
// time, so the text of a journal can be foretold and compared byte for byte.
std::int64_t FixedClock() { return 1766210462345; }  // 2025-12-20T06:01:02.345Z

// Names only, without the folder, and not looking into subfolders. A directory is walked in no set
// order, so the names are sorted to let a test compare them with a fixed list.
std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(StorageFormat, HostileRecordsComeBackAsTheyWere) {
  std::string text(kJournalHeader);
  std::vector<JournalRecord> records;
  for (const StoredEntry& e : HostileEntries()) {
    records.push_back({JournalTime(FixedClock()), e});
    const std::string line = JournalLine(records.back());
    // One line a record, whatever the record holds.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    // The check above asks that the first line feed is also the last byte, so a line feed within a
    // field must have been written in another form. Carriage return and NUL have to be gone as
    // well. The reader can then split the text at line feeds before it looks at any quotes.
    EXPECT_EQ(line.find('\r'), std::string::npos);
    EXPECT_EQ(line.find('\0'), std::string::npos);
    text += line;
  }
  const JournalReading reading = ReadJournalText(text);
  EXPECT_FALSE(reading.damage.any());
  // The records are compared whole, time and entry together, so a field moved into its neighbour
  // or a lost window number fails here even when the count is right.
  EXPECT_EQ(reading.records, records);
  EXPECT_EQ(records[0].time, "2025-12-20T06:01:02.345Z");

  std::vector<StoredSetting> settings = {{"IdleReason", EveryByte()},
                                         {"MessageTrigger", "tab\tand\r\nline"},
                                         {"LinkUrl", ""},
                                         {"Colour", "red"}};
  const SettingsReading back = ReadSettingsText(SettingsText(settings));
  EXPECT_FALSE(back.damage.any());
  EXPECT_EQ(back.settings, settings);
}

TEST(StorageFormat, ARecordCutAnywhereReadsAsTheRecordsBeforeIt) {
  std::string text(kJournalHeader);
  // The first end is that of the header, so ends[k] is where the text stands after k records. A
  // file cut at exactly ends[k] is a good journal of k records.
  std::vector<std::size_t> ends = {text.size()};
  const std::vector<StoredEntry> entries = {{"chatroom", "Ann", "trigger here a\tb"},
                                            {"im answer", "\r\n", "Bob:\thi\r\n"},
                                            {"chatroom", "C\"y", std::string("\0\x7f\\", 3)}};
  for (const StoredEntry& e : entries) {
    text += JournalLine({JournalTime(FixedClock()), e});
    ends.push_back(text.size());
  }
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    SCOPED_TRACE("cut at byte " + std::to_string(cut));
    const JournalReading reading = ReadJournalText(std::string_view(text).substr(0, cut));
    // Counts the records that lie whole before the cut. A record's own line feed belongs to it: a
    // cut one byte short of ends[2] gives 1, although only the line feed of the second record is
    // missing.
    std::size_t whole = 0;
    while (whole < entries.size() && ends[whole + 1] <= cut) ++whole;
    ASSERT_EQ(reading.records.size(), whole);
    for (std::size_t i = 0; i < whole; ++i) EXPECT_EQ(reading.records[i].entry, entries[i]);
    // A cut at 0 leaves an empty text, which is a journal not begun and not damage. Anywhere else
    // off a boundary some damage must be told, also within the header, but never as a bad line: a
    // torn tail is a different thing from a line that makes no sense.
    const bool at_boundary = cut == 0 || std::find(ends.begin(), ends.end(), cut) != ends.end();
    EXPECT_EQ(reading.damage.any(), !at_boundary);
    EXPECT_EQ(reading.damage.bad_lines, 0u);
  }
}

TEST(StorageFormat, WhatIsNoRecordIsLeftOutAndCounted) {
  const std::string h(kJournalHeader);
  const std::string a = "2025-12-20T06:01:02.345Z \"chatroom\" \"Ann\" \"hi\"\n";
  const std::string b = "2025-12-20T06:01:03.000Z \"im answer\" \"\\r\\n\" \"yo\"\n";
  struct Case {
    std::string text;
    std::size_t records;
    // Written in the cases as other_format, bad_lines, cut.
    Damage damage;
  };
  // Torn text is a bad line when a line feed ends it, and a cut when the text stops inside it. So
  // ten bytes of b at the very end give {false, 0, true}, while the same ten bytes followed by
  // more lines give {false, 1, false}, and the whole record after them is still read. Under a
  // header that is not exactly the expected one nothing is read, not even a good record.
  const Case cases[] = {
      {"", 0, {}},
      {h, 0, {}},
      {h + a + b, 2, {}},
      // An editor's line ends.
      {h.substr(0, h.size() - 1) + "\r\n" + a.substr(0, a.size() - 1) + "\r\n", 1, {}},
      {h + a + "garbage\n" + b, 2, {false, 1, false}},
      {h + a + std::string(40, '\0') + "\n" + b, 2, {false, 1, false}},
      {h + "2025-12-20 06:01:02 \"chatroom\" \"Ann\" \"hi\"\n" + b, 1, {false, 1, false}},
      {h + "2025-12-20T06:01:02.345Z \"chatroom\" \"Ann\"\n", 0, {false, 1, false}},
      {h + "2025-12-20T06:01:02.345Z \"chatroom\" \"Ann\" \"hi\" extra\n", 0, {false, 1, false}},
      {h + "2025-12-20T06:01:02.345Z \"chatroom\" \"Ann\" \"bad \\q\"\n" + a, 1, {false, 1, false}},
      // A blank line holds nothing; a torn line before it is damage.
      {h + a + "\n", 1, {}},
      {h + a + b.substr(0, 10) + "\n\n" + b, 2, {false, 1, false}},
      // An answer's record ends with the window it answered.
      {h + "2025-12-20T06:01:02.345Z \"im answer\" \"x\" \"y\" window 1234\n", 1, {}},
      {h + "2025-12-20T06:01:02.345Z \"im answer\" \"x\" \"y\" window 0\n", 0, {false, 1, false}},
      {h + "2025-12-20T06:01:02.345Z \"im answer\" \"x\" \"y\" window \n", 0, {false, 1, false}},
      {h + "2025-12-20T06:01:02.345Z \"im answer\" \"x\" \"y\" window 12x\n", 0, {false, 1, false}},
      {h + "2025-12-20T06:01:02.345Z \"im answer\" \"x\" \"y\"window 12\n", 0, {false, 1, false}},
      {h + a + b.substr(0, 10), 1, {false, 0, true}},
      {"rovanta messages 2\n" + a, 0, {true, 0, false}},
      {"rovanta settings 1\n", 0, {true, 0, false}},
      {a, 0, {true, 0, false}},
      {"\xef\xbb\xbf" + h + a, 0, {true, 0, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Quote(c.text));
    const JournalReading r = ReadJournalText(c.text);
    EXPECT_EQ(r.records.size(), c.records);
    EXPECT_EQ(r.damage.other_format, c.damage.other_format);
    EXPECT_EQ(r.damage.bad_lines, c.damage.bad_lines);
    EXPECT_EQ(r.damage.cut, c.damage.cut);
    // What follows the header reads the same without it.
    if (c.text.starts_with(h)) {
      // The cases with a foreign header or none stay out of this part, and so does the one with an
      // editor's line ends: its header ends in "\r\n", so the text does not start with h.
      const JournalReading lines = ReadJournalLines(std::string_view(c.text).substr(h.size()));
      EXPECT_EQ(lines.records, r.records);
      EXPECT_EQ(lines.damage.bad_lines, r.damage.bad_lines);
      EXPECT_EQ(lines.damage.cut, r.damage.cut);
      EXPECT_FALSE(lines.damage.other_format);
      // And the same again read into entries with their times beside them,
      // after what an earlier piece gave.
      std::vector<StoredEntry> entries = {{"chatroom", "Earlier", "kept"}};
      // Entries and times are two lists matched by position, so each starts with one element here.
      // This one stands for what an earlier piece of the same journal gave.
      std::vector<JournalStamp> times = {"2025-12-20T06:00:00.000Z"};
      // This form adds to the lists it is given instead of replacing them. With two records read,
      // both lists hold three elements, and record i is found at i + 1. The sizes are asserted
      // before the loop because it indexes both lists by the count of the other reading.
      const Damage apart = ReadJournalLines(std::string_view(c.text).substr(h.size()), entries, times);
      ASSERT_EQ(entries.size(), r.records.size() + 1);
      ASSERT_EQ(times.size(), entries.size());
      EXPECT_EQ(entries[0].name, "Earlier");
      for (std::size_t i = 0; i < r.records.size(); ++i) {
        EXPECT_EQ(entries[i + 1], r.records[i].entry);
        EXPECT_EQ(times[i + 1], r.records[i].time);
      }
      EXPECT_EQ(apart.bad_lines, r.damage.bad_lines);
      EXPECT_EQ(apart.cut, r.damage.cut);
    }
  }
  // Settings are read by the same rule as records: the good line is kept and each bad one is
  // counted. The second line has no quoted value and the third has no usable name, which makes
  // two.
  const SettingsReading s =
      ReadSettingsText(std::string(kSettingsHeader) + "IdleReason \"x\"\nno quotes\n= \"y\"\n");
  EXPECT_EQ(s.settings, (std::vector<StoredSetting>{{"IdleReason", "x"}}));
  EXPECT_EQ(s.damage.bad_lines, 2u);
}

// A record's time is read only in its shape: any byte of it changed to any
// other value that does not fit the shape leaves the line out.
TEST(StorageFormat, ATimeReadsOnlyInItsShape) {
  // A 0 in the shape stands for any digit and every other character stands for itself.
  const std::string shape = "0000-00-00T00:00:00.000Z";
  const std::string time = "2025-12-20T06:01:02.345Z";
  for (std::size_t at = 0; at < time.size(); ++at) {
    for (int b = 0; b < 256; ++b) {
      std::string changed = time;
      changed[at] = static_cast<char>(b);
      // Only the shape counts, not whether the date exists. Byte 5 changed from 1 to 9 gives the
      // month 92, and that line is still read; changed to a letter it is not. A line feed put in
      // any place splits the line in two, and neither half is a record.
      const bool fits = shape[at] == '0' ? b >= '0' && b <= '9' : b == shape[at];
      const std::string text = std::string(kJournalHeader) + changed + " \"chatroom\" \"Ann\" \"hi\"\n";
      const JournalReading reading = ReadJournalText(text);
      ASSERT_EQ(reading.records.size(), fits ? 1u : 0u) << "byte " << at << " as " << b;
      if (fits) {
        EXPECT_EQ(reading.records[0].time, changed);
      }
    }
  }
}

TEST(FileStorage, KeepsEntriesAndSettingsForTheNextStart) {
  Folder folder;
  {
    // The store lives in its own block so that it is gone before the next one is made. What the
    // second store reads can then only have come from the files.
    FileStorage store(folder.both(), FixedClock);
    EXPECT_TRUE(store.ReadJournal().empty());
    EXPECT_TRUE(store.ReadSettings().empty());
    for (const StoredEntry& e : HostileEntries()) EXPECT_TRUE(store.Append(e));
    EXPECT_TRUE(store.WriteSettings({{"IdleReason", "lunch\t\r\n"}, {"Colour", "red"}}));
    EXPECT_TRUE(store.TakeProblems().empty());
  }
  FileStorage again(folder.both(), FixedClock);
  EXPECT_EQ(again.ReadJournal(), HostileEntries());
  EXPECT_EQ(again.ReadSettings(),
            (std::vector<StoredSetting>{{"IdleReason", "lunch\t\r\n"}, {"Colour", "red"}}));
  EXPECT_TRUE(again.TakeProblems().empty());
  // Each entry with the time it was taken.
  const std::string text = Slurp(again.JournalPath());
  EXPECT_EQ(text.rfind(kJournalHeader, 0), 0u);
  // The searched text begins with a line feed, so this also shows that the record starts a line of
  // its own and is not found inside a field of another one.
  EXPECT_NE(text.find("\n2025-12-20T06:01:02.345Z \"chatroom\" \"Ann\" \"trigger here hello\"\n"),
            std::string::npos);
  // Exactly these two names: no file used on the way may be left in the folder, and nothing was
  // kept aside, as nothing was bad.
  EXPECT_EQ(FilesIn(folder.path()),
            (std::vector<fs::path>{"messages.txt", "settings.txt"}));
}

TEST(FileStorage, ClearingLeavesAnEmptyJournalThatTakesEntriesAgain) {
  Folder folder;
  FileStorage store(folder.both(), FixedClock);
  store.ReadJournal();
  store.Append({"chatroom", "Ann", "one"});
  // Clearing leaves the header in place, not an empty or missing file. The next Append can go on
  // after it, and the start after that finds a journal in good form holding only what came later.
  EXPECT_TRUE(store.ClearJournal());
  EXPECT_EQ(Slurp(store.JournalPath()), kJournalHeader);
  EXPECT_TRUE(store.Append({"chatroom", "Bob", "two"}));
  FileStorage again(folder.both(), FixedClock);
  EXPECT_EQ(again.ReadJournal(), (std::vector<StoredEntry>{{"chatroom", "Bob", "two"}}));
  // No settings were written, so there is no settings file, and a cleared journal is not kept
  // aside under another name.
  EXPECT_EQ(FilesIn(folder.path()), (std::vector<fs::path>{"messages.txt"}));
}

TEST(FileStorage, AJournalCutAtAnyByteStartsWithTheWholeRecordsAndKeepsTheFile) {
  std::string text(kJournalHeader);
  // Unlike in the format test above, the header's end is not in this list: ends[0] is the end of
  // the first record.
  std::vector<std::size_t> ends;
  const std::vector<StoredEntry> entries = {{"chatroom", "Ann", "a\tb"}, {"im answer", "\r\n", "c"}};
  for (const StoredEntry& e : entries) {
    text += JournalLine({JournalTime(FixedClock()), e});
    ends.push_back(text.size());
  }
  // Both whole forms, the empty file and the full text, are left out. Each cut gets a folder of
  // its own, since a store that finds damage renames files and the next cut must not meet them.
  for (std::size_t cut = 1; cut < text.size(); ++cut) {
    SCOPED_TRACE("cut at byte " + std::to_string(cut));
    Folder folder;
    const std::string part = text.substr(0, cut);
    Put(folder.path() / "messages.txt", part);
    FileStorage store(folder.both(), FixedClock);
    const auto read = store.ReadJournal();
    const std::size_t whole = cut >= ends[1] ? 2 : cut >= ends[0] ? 1 : 0;
    ASSERT_EQ(read.size(), whole);
    for (std::size_t i = 0; i < whole; ++i) EXPECT_EQ(read[i], entries[i]);
    const auto problems = store.TakeProblems();
    // At these two places the cut leaves a journal in good order, with one record or with none, so
    // nothing is told and no file is set aside.
    if (cut == ends[0] || cut == kJournalHeader.size()) {
      EXPECT_TRUE(problems.empty());
      continue;
    }
    // Told once, with where the file went; the file kept byte for byte.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("messages.unreadable.txt"), std::string::npos) << problems[0];
    // Take a cut three bytes into the second record. One entry is read, the file kept aside has
    // all the bytes including those three, and the new messages.txt holds the first record only.
    // After one Append the next start finds two entries and no damage.
    EXPECT_EQ(Slurp(folder.path() / "messages.unreadable.txt"), part);
    // The new journal holds what was read, and goes on.
    EXPECT_TRUE(store.Append({"chatroom", "New", "after"}));
    FileStorage again(folder.both(), FixedClock);
    EXPECT_EQ(again.ReadJournal().size(), whole + 1);
    EXPECT_TRUE(again.TakeProblems().empty());
  }
}

TEST(FileStorage, BadFilesAreKeptAsideNeverOverwritten) {
  Folder folder;
  const fs::path journal = folder.path() / "messages.txt";
  const fs::path settings = folder.path() / "settings.txt";
  Put(journal, "not a journal at all\n");
  // The first name for a file kept aside is already taken. The store has to find a free one,
  // messages.unreadable-2.txt, or it would destroy what an earlier start had saved.
  Put(folder.path() / "messages.unreadable.txt", "kept from before");
  Put(settings, std::string(kSettingsHeader) + "IdleReason \"away\"\nLinkUrl \"cut");
  FileStorage store(folder.both(), FixedClock);
  EXPECT_TRUE(store.ReadJournal().empty());
  EXPECT_EQ(store.ReadSettings(), (std::vector<StoredSetting>{{"IdleReason", "away"}}));
  const auto problems = store.TakeProblems();
  // Problems come in the order in which the files were read, the journal first, which is why the
  // two below can be looked up by index.
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("messages.unreadable-2.txt"), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find("settings.unreadable.txt"), std::string::npos) << problems[1];
  EXPECT_EQ(Slurp(folder.path() / "messages.unreadable.txt"), "kept from before");
  EXPECT_EQ(Slurp(folder.path() / "messages.unreadable-2.txt"), "not a journal at all\n");
  EXPECT_EQ(Slurp(journal), kJournalHeader);
  // A write after the mending goes to the fresh file and tells nothing more, as the bad one was
  // told and moved aside when it was read.
  EXPECT_TRUE(store.WriteSettings({{"IdleReason", "away"}}));
  EXPECT_TRUE(store.TakeProblems().empty());
}

TEST(FileStorage, AJournalThatCannotBeReadIsKeptAside) {
  Folder folder;
  // Reading a folder fails whoever runs the test.
  fs::create_directory(folder.path() / "messages.txt");
  // With something inside, the folder can't be removed the way an empty one could. The only way to
  // free its name is to rename it, and the check further down finds it still a folder under the
  // new name.
  Put(folder.path() / "messages.txt" / "inside", "x");
  FileStorage store(folder.both(), FixedClock);
  EXPECT_TRUE(store.ReadJournal().empty());
  const auto problems = store.TakeProblems();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("could not be read"), std::string::npos) << problems[0];
  EXPECT_TRUE(fs::is_directory(folder.path() / "messages.unreadable.txt"));
  // The name is free again after the rename, so a new journal file can be made and entries are
  // taken as usual.
  EXPECT_TRUE(store.Append({"chatroom", "Ann", "hi"}));
}

TEST(FileStorage, AFolderThatCannotBeMadeIsToldOnceAndNothingStops) {
  Folder folder;
  Put(folder.path() / "plain-file", "");
  // Nothing can be made below a plain file, whatever rights the user has, so this fails for root
  // too, where taking away write permission would not.
  const fs::path nowhere = folder.path() / "plain-file" / "rovanta";
  std::ostringstream errors;
  FileStorage store({nowhere, nowhere}, FixedClock, &errors);
  EXPECT_TRUE(store.ReadJournal().empty());
  EXPECT_TRUE(store.ReadSettings().empty());
  // Each call after the failure still returns, with false or with nothing read. The caller can go
  // on working in memory and needs no special path for a store without a folder.
  EXPECT_FALSE(store.Append({"chatroom", "Ann", "hi"}));
  EXPECT_FALSE(store.WriteSettings({{"IdleReason", "x"}}));
  EXPECT_FALSE(store.ClearJournal());
  EXPECT_FALSE(store.Append({"chatroom", "Ann", "hi"}));
  const auto problems = store.TakeProblems();
  // Six calls went wrong or found nothing, yet there is one problem, and it speaks for both files.
  // The stream given to the store gets the same sentence, once, with the program's name before it
  // and a line end after it.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find((nowhere / "messages.txt").string()), std::string::npos);
  EXPECT_NE(problems[0].find("message log and settings in memory"), std::string::npos);
  EXPECT_EQ(errors.str(), "rovanta: " + problems[0] + "\n");
}

// A file-size limit stands for a full disk: a write past it fails.
class SizeLimit {
 public:
  // Only the soft limit is lowered. The hard one stays as it was, so an ordinary user may raise
  // the soft limit again in the destructor. The limit holds for every file the process writes, not
  // just the store's, so keep its scope short. The system also sends SIGXFSZ at the limit, and as
  // that signal's default is to end the process, these tests need it ignored.
  explicit SizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~SizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }

 private:
  rlimit old_{};
};

TEST(FileStorage, AFullDiskCutsNoRecordAndIsToldOnce) {
  Folder folder;
  FileStorage store(folder.both(), FixedClock);
  store.ReadJournal();
  ASSERT_TRUE(store.Append({"chatroom", "Ann", "fits"}));
  // Ann's record is on disk in full. A write that starts below the limit may still put down the
  // bytes up to 4096 before it fails, so Bob's 10000 bytes can leave a torn piece behind. The
  // later comparison with this copy shows that the piece was taken off again.
  const std::string before = Slurp(store.JournalPath());
  {
    const SizeLimit limit(4096);
    EXPECT_FALSE(store.Append({"chatroom", "Bob", std::string(10000, 'b')}));
    // Cy's record would fit by itself. It has to wait all the same, because written now it would
    // stand before Bob's and the journal would lose its order.
    EXPECT_FALSE(store.Append({"chatroom", "Cy", "small, but after Bob's"}));
    // The settings are a file of their own, and it fits.
    EXPECT_TRUE(store.WriteSettings({{"IdleReason", "x"}}));
    EXPECT_FALSE(store.Flush());
  }
  EXPECT_EQ(store.TakeProblems().size(), 1u);
  // False from Append means not on disk yet, not lost: both records are held, Bob's before Cy's,
  // until a Flush succeeds.
  EXPECT_EQ(store.WaitingLines().size(), 2u);
  // Cut back to its last whole record.
  EXPECT_EQ(Slurp(store.JournalPath()), before);
  {
    FileStorage again(folder.both(), FixedClock);
    // A second store opened at the worst moment sees a good, shorter journal with no damage in it,
    // just as a program started after a crash here would.
    EXPECT_EQ(again.ReadJournal(), (std::vector<StoredEntry>{{"chatroom", "Ann", "fits"}}));
    EXPECT_TRUE(again.TakeProblems().empty());
  }
  // Room again: what waited is written, in order, and that is told once.
  EXPECT_TRUE(store.Flush());
  EXPECT_FALSE(store.Waiting());
  const auto caught_up = store.TakeProblems();
  ASSERT_EQ(caught_up.size(), 1u);
  EXPECT_NE(caught_up[0].find("again"), std::string::npos) << caught_up[0];
  FileStorage later(folder.both(), FixedClock);
  EXPECT_EQ(later.ReadJournal(),
            (std::vector<StoredEntry>{{"chatroom", "Ann", "fits"},
                                      {"chatroom", "Bob", std::string(10000, 'b')},
                                      {"chatroom", "Cy", "small, but after Bob's"}}));
  EXPECT_TRUE(later.TakeProblems().empty());
}

TEST(FileStorage, ASettingsWriteThatFailsStopsNoEntry) {
  Folder folder;
  FileStorage store(folder.both(), FixedClock);
  store.ReadJournal();
  {
    const SizeLimit limit(4096);
    EXPECT_FALSE(store.WriteSettings({{"IdleReason", std::string(10000, 'r')}}));
    EXPECT_TRUE(store.Append({"chatroom", "Ann", "kept all the same"}));
    // Ann's entry is already written, so what waits is the settings. Journal and settings fail and
    // recover apart from each other.
    EXPECT_TRUE(store.Waiting());
  }
  EXPECT_EQ(store.TakeProblems().size(), 1u);
  // The next write of the settings, once there is room, writes the last ones.
  EXPECT_TRUE(store.WriteSettings({{"IdleReason", "short"}}));
  // One problem here is good news. The long value that failed is not written later, since the
  // newer settings replace it, and the next start finds only "short".
  EXPECT_EQ(store.TakeProblems().size(), 1u);  // caught up
  FileStorage again(folder.both(), FixedClock);
  EXPECT_EQ(again.ReadJournal(), (std::vector<StoredEntry>{{"chatroom", "Ann", "kept all the same"}}));
  EXPECT_EQ(again.ReadSettings(), (std::vector<StoredSetting>{{"IdleReason", "short"}}));
}

TEST(FileStorage, SettingsMendedFromADamagedFileAreThereAtTheNextStart) {
  Folder folder;
  Put(folder.path() / "settings.txt", std::string(kSettingsHeader) + "IdleReason \"away\"\nbad line\n");
  {
    FileStorage store(folder.both(), FixedClock);
    // This store only reads and never calls WriteSettings. The good lines must be put back into
    // settings.txt by the reading itself, or the next start would find no settings, the damaged
    // file having been moved away.
    EXPECT_EQ(store.ReadSettings(), (std::vector<StoredSetting>{{"IdleReason", "away"}}));
    EXPECT_EQ(store.TakeProblems().size(), 1u);
  }
  FileStorage again(folder.both(), FixedClock);
  EXPECT_EQ(again.ReadSettings(), (std::vector<StoredSetting>{{"IdleReason", "away"}}));
  EXPECT_TRUE(again.TakeProblems().empty());
  EXPECT_EQ(Slurp(folder.path() / "settings.unreadable.txt"),
            std::string(kSettingsHeader) + "IdleReason \"away\"\nbad line\n");
}

TEST(FileStorage, UserFoldersFollowTheEnvironment) {
  struct Case {
    const char* home;
    const char* data;
    const char* config;
    const char* want_data;
    const char* want_config;
  };
  // An empty or relative value counts as not set, as the third case shows: the data folder "" and
  // the configuration folder "relative" both fall back to the places below HOME.
  const Case cases[] = {
      {"/home/jo", nullptr, nullptr, "/home/jo/.local/share/rovanta", "/home/jo/.config/rovanta"},
      {"/home/jo", "/d", "/c", "/d/rovanta", "/c/rovanta"},
      {"/home/jo", "", "relative", "/home/jo/.local/share/rovanta", "/home/jo/.config/rovanta"},
  };
  // A null pointer in a case means that the variable is absent, which differs from one set to "".
  // setenv takes no null value, so that case needs unsetenv.
  const auto set = [](const char* name, const char* value) {
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  };
  for (const Case& c : cases) {
    set("HOME", c.home);
    set("XDG_DATA_HOME", c.data);
    set("XDG_CONFIG_HOME", c.config);
    const auto folders = UserStorageFolders();
    ASSERT_TRUE(folders.has_value());
    EXPECT_EQ(folders->data, c.want_data);
    EXPECT_EQ(folders->config, c.want_config);
  }
}

// The program started again on the store an earlier run wrote.
// What the client has seen, in order: chat lines and IM replies.
struct Seen : ClientObserver {
  // Chat lines and replies go into one list, so an index in it is a moment in the run and the two
  // kinds can be set in order against each other.
  void Chat(const std::string& text) override { events.push_back(text); }
  void ImReply(const std::string& with, const std::string& text) override {
    events.push_back("reply to " + with + ": " + text);
  }
  std::vector<std::string> events;
};

// Notes how much the client had seen when each entry was kept.
class WatchingStorage : public MemoryStorage {
 public:
  explicit WatchingStorage(const Seen& seen) : seen_(seen) {}
  bool Append(const StoredEntry& entry) override {
    // The count is taken before the entry is handed on, so it tells how many events the client had
    // seen when the program asked for the entry to be kept.
    seen_at_append.push_back(seen_.events.size());
    return MemoryStorage::Append(entry);
  }
  std::vector<std::size_t> seen_at_append;

 private:
  // Held by reference, so the Seen must be made before this storage and outlive it.
  const Seen& seen_;
};

TEST(Journal, EachEntryIsKeptBeforeAnyoneIsToldItWasTaken) {
  Seen seen;
  WatchingStorage storage{seen};
  ProgramWorld world;  // after the storage, which outlives the program
  Program& program = world.Build({.storage = &storage});
  VirtualLoop& loop = world.loop;
  StandinClient& client = world.client;
  client.SetObserver(&seen);
  client.Start({});
  // Times are milliseconds from now on the virtual loop, so 3000 is three seconds into the run and
  // the test does not wait for them.
  const auto at = [&](Millis t, std::function<void()> f) {
    loop.ScheduleAction(loop.Now() + t, [f = std::move(f)] { f(); });
  };
  at(3000, [&] { program.TypeText(FormId::Form8, "-1"); });
  at(4000, [&] { program.ChooseMenuItem("messageidleon"); });
  at(5000, [&] { program.ChooseMenuItem("imansweron"); });
  at(10000, [&] { client.Say("Ann", "trigger here one"); });
  at(20000, [&] { client.Im("Bob", "two"); });
  at(40000, [] {});
  world.Load();
  world.RunOut();

  const auto first = [&](const std::string& part) {
    for (std::size_t i = 0; i < seen.events.size(); ++i)
      if (seen.events[i].find(part) != std::string::npos) return i;
    // Not found gives the size of the list, one past the last index. The tests assert that the
    // result is below it first, for otherwise a missing reply would pass as one that came late
    // enough.
    return seen.events.size();
  };
  ASSERT_EQ(storage.seen_at_append.size(), 2u);
  ASSERT_LT(first(Capture::Acknowledgement("Ann")), seen.events.size());
  // A count of 5 at the append means that events 0 to 4 had been seen. An acknowledgement at index
  // 5 or later came after the entry was kept; one at index 4 had gone out too early and fails.
  EXPECT_LE(storage.seen_at_append[0], first(Capture::Acknowledgement("Ann")));
  ASSERT_LT(first("reply to Bob"), seen.events.size());
  EXPECT_LE(storage.seen_at_append[1], first("reply to Bob"));
}

// Notes each write and sync of the journal, and how much the client had seen
// by then.
class WatchedCalls : public FaultRun {
 public:
  explicit WatchedCalls(const Seen& seen) : FaultRun(0, 0, 0), seen_(seen) {}
  bool Write(Handle h, std::string_view data, std::string& reason) override {
    // Only writes that carry captured text are counted, so a write of the header does not matter.
    // A write holding eight captures counts once, which is what the burst test relies on.
    if (data.find("trigger here") != std::string_view::npos) ++writes;
    return FaultRun::Write(h, data, reason);
  }
  bool Sync(Handle h, std::string& reason) override {
    // The real sync runs first and the count is taken once it has returned. An acknowledgement
    // sent while the sync was still under way would be in that count and show up as too early.
    const bool ok = FaultRun::Sync(h, reason);
    seen_at_sync.push_back(seen_.events.size());
    return ok;
  }
  int writes = 0;
  std::vector<std::size_t> seen_at_sync;

 private:
  const Seen& seen_;
};

// A burst of captures (the lines of one read of the room) is one write and
// one sync, and no acknowledgement goes before that sync has returned.
TEST(Journal, ABurstOfCapturesIsOneWriteAndOneSyncBeforeAnyAcknowledgement) {
  Folder folder;
  Seen seen;
  WatchedCalls calls(seen);
  // The store does its file work through calls, which in turn refers to seen, so the three are
  // declared in that order and go away in the reverse one.
  FileStorage storage(folder.both(), FixedClock, nullptr, calls);
  ProgramWorld world;  // after the storage, which outlives the program
  Program& program = world.Build({.storage = &storage});
  VirtualLoop& loop = world.loop;
  StandinClient& client = world.client;
  client.SetObserver(&seen);
  client.Start({});
  const auto at = [&](Millis t, std::function<void()> f) {
    loop.ScheduleAction(loop.Now() + t, [f = std::move(f)] { f(); });
  };
  at(3000, [&] { program.TypeText(FormId::Form8, "-1"); });
  at(4000, [&] { program.ChooseMenuItem("messageidleon"); });
  at(10000, [&] {
    // All eight lines are said within one action, at one moment of the virtual clock. Spread over
    // several actions they would not have to share a write.
    for (int i = 0; i < 8; ++i) client.Say("M" + std::to_string(i), "trigger here " + std::to_string(i));
  });
  at(40000, [] {});
  world.Load();
  world.RunOut();
  EXPECT_EQ(program.Log().Count(), 8u);
  EXPECT_EQ(calls.writes, 1);
  ASSERT_FALSE(calls.seen_at_sync.empty());
  std::size_t first_ack = seen.events.size();
  for (std::size_t i = 0; i < seen.events.size(); ++i)
    if (seen.events[i].find(" message logged ") != std::string::npos) first_ack = std::min(first_ack, i);
  ASSERT_LT(first_ack, seen.events.size());
  // This looks at the last sync of the whole run, so no sync at all may come after the first
  // acknowledgement. The list was asserted not to be empty, as back() on an empty one is
  // undefined.
  EXPECT_LE(calls.seen_at_sync.back(), first_ack);
  FileStorage again(folder.both(), FixedClock);
  EXPECT_EQ(again.ReadJournal().size(), 8u);
}

TEST(Restart, TheLogComesBackAndCountsForTheSenderTest) {
  Folder folder;
  // Each RunScript is a run of the program from start to end. The folder named in this line is all
  // that one run hands to the next.
  const std::string setup = "state-dir \"" + folder.path().string() + "\"\n";
  const auto first = RunScript(setup +
                               "3 type Form8 \"2\"\n"
                               "4 menu messageidleon\n"
                               "10 say \"Ann\" \"trigger here one\ttab\"\n"
                               "12 say \"Bob\" \"trigger here two\"\n"
                               "20 im \"Cy\" \"hey\"\n"
                               "21 menu imansweron\n"
                               "40 end\n");
  ASSERT_EQ(Grep(first, " log ").size(), 3u);
  const auto second = RunScript(setup +
                                "1 show log\n"
                                "3 type Form8 \"2\"\n"
                                "4 menu messageidleon\n"
                                "10 say \"Bob\" \"trigger here again\"\n"
                                "11 say \"Cy\" \"trigger here new\"\n"
                                "20 menu countmessages\n"
                                "21 show windows\n"
                                "30 end\n");
  const std::vector<std::string> want = {
      "1.000 log-count 3",
      "1.000 entry 0 \"chatroom\" \"Ann\" \"trigger here one\\ttab\"",
      "1.000 entry 1 \"chatroom\" \"Bob\" \"trigger here two\"",
      "1.000 entry 2 \"im answer\" \"\\r\\n\" \"Cy:\\they\\r\\n\""};
  // The count goes first and the entries after it, to match the order of the wanted list. All of
  // it is shown at 1 second, before the second run has taken anything itself.
  auto shown = Grep(second, "1.000 log-count");
  for (const std::string& line : Grep(second, " entry ")) shown.push_back(line);
  EXPECT_EQ(shown, want);
  // Bob stands in the older part of the kept log; Cy does not.
  EXPECT_EQ(Grep(second, " log "), std::vector<std::string>{"11.000 log \"chatroom\" \"Cy\" \"trigger here new\""});
  // Three entries from the first run and Cy's capture make four; Bob's second line adds none. Cy
  // was in the log before, but only within the text of an IM answer whose name is "\r\n", so he
  // does not count as a sender already there.
  EXPECT_EQ(Grep(second, "there are [4] messages").size(), 1u);
  EXPECT_TRUE(Grep(second, "msgbox").empty());
}

TEST(Restart, ClearingEmptiesTheKeptLog) {
  Folder folder;
  const std::string setup = "state-dir \"" + folder.path().string() + "\"\n";
  RunScript(setup + "1 im \"Cy\" \"hey\"\n2 menu imansweron\n10 end\n");
  // This run's own log gets nothing new. It clears only what the first run left, so the third run
  // shows that the clearing reached the file and not just the list in memory.
  RunScript(setup + "1 menu clearmessages\n2 end\n");
  const auto third = RunScript(setup + "1 show log\n2 end\n");
  EXPECT_EQ(Grep(third, "log-count"), std::vector<std::string>{"1.000 log-count 0"});
}

TEST(Restart, ABadJournalIsToldOnceInABoxAndTheRunGoesOn) {
  Folder folder;
  const std::string setup = "state-dir \"" + folder.path().string() + "\"\n";
  RunScript(setup + "1 im \"Cy\" \"hey\"\n2 menu imansweron\n10 end\n");
  // A crash cut a second record short.
  const fs::path journal = folder.path() / "messages.txt";
  // The old text is read and joined before Put is entered, so it is in hand when the file is
  // emptied. The added piece has neither a closing quote nor a line end.
  Put(journal, Slurp(journal) + "2025-12-20T06:01:02.345Z \"chatroom\" \"A");
  const auto second = RunScript(setup + "1 show log\n2 im \"Di\" \"yo\"\n3 menu imansweron\n9 show log\n10 end\n");
  const auto boxes = Grep(second, "msgbox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("0.000 msgbox \"Rovanta 2.0\" \"The message log ", 0), 0u) << boxes[0];
  EXPECT_NE(boxes[0].find("messages.unreadable.txt"), std::string::npos);
  // Told after the window is up, before the greeting.
  EXPECT_EQ(second[1], "0.000 shown Form1");
  EXPECT_EQ(second[2], boxes[0]);
  // Cy's entry was whole and is kept, which gives 1; the torn one is dropped; Di's answer then
  // makes 2. The run that met the damage goes on logging as usual.
  EXPECT_EQ(Grep(second, "log-count"),
            (std::vector<std::string>{"1.000 log-count 1", "9.000 log-count 2"}));
}

TEST(Restart, SettingsChangedThenExitArePostedByTheNextStart) {
  Folder folder;
  const std::string setup = "state-dir \"" + folder.path().string() + "\"\n";
  // The idle reason is typed twice and the colour changed between, and the program exits half a
  // second after the last change. The next start must show the last value of each, not the first.
  RunScript(setup +
            "3 type Form4 \"gone\tfishing\"\n"
            "3 menu red\n"
            "4 type Form8 \"3\"\n"
            "4.5 type Form4 \"gone fishing\"\n"
            "5 menu exit\n");
  const auto second = RunScript(setup +
                                "3 menu regularidleon\n"
                                "4 show setting IdleReason\n"
                                "4 show setting MessageLimit\n"
                                "4 show setting LinkUrl\n"
                                "70 end\n");
  const std::string red = "<font color=#ff0000>";
  // The greeting is in the colour chosen last.
  EXPECT_EQ(second[2].rfind("0.000 chat \"" + red + "<font face=tahoma>", 0), 0u) << second[2];
  EXPECT_EQ(Grep(second, "[gone fishing]").size(), 2u);
  // LinkUrl was not touched in the first run and shows its built-in value. Only the two that were
  // typed differ.
  EXPECT_EQ(Grep(second, " setting "),
            (std::vector<std::string>{"4.000 setting IdleReason \"gone fishing\"",
                                      "4.000 setting MessageLimit \"3\"",
                                      "4.000 setting LinkUrl \"link URL\""}));
  // The start of such a line, 4.000 chat and the opening quote, takes twelve characters with its
  // spaces, so index 12 is the first character of the posted text. The colour must open it.
  EXPECT_EQ(Grep(second, "gone fishing]")[0].find(red), 12u);
}

TEST(Restart, AFirstStartWithAFolderIsExactlyAsWithout) {
  Folder folder;
  const std::string script =
      "3 menu messageidleon\n10 say \"Ann\" \"trigger here hi\"\n20 show log\n"
      "21 show setting IdleReason\n22 show colour\n70 end\n";
  // The whole output is compared, so an added box, line or delay caused by an empty folder would
  // fail here.
  EXPECT_EQ(RunScript("state-dir \"" + folder.path().string() + "\"\n" + script),
            RunScript(script));
}

TEST(Restart, AJournalPastTheLogsBoundsFillsTheLogAndTakesNoMore) {
  Folder folder;
  const std::size_t kept = MessageLog::kCapacity + 5;
  std::string text(kJournalHeader), first(kJournalHeader);
  for (std::size_t i = 0; i < kept; ++i) {
    text += JournalLine({JournalTime(FixedClock()), {"chatroom", "p" + std::to_string(i), "m"}});
    // Keeps a copy of the text at the moment it holds as many records as the log can take. The
    // count asked for below gives that as 100000, so the journal has 100005 records, p0 to
    // p100004, and the copy ends with p99999.
    if (i + 1 == MessageLog::kCapacity) first = text;
  }
  Put(folder.path() / "messages.txt", text);
  const auto run = RunScript("state-dir \"" + folder.path().string() + "\"\n"
                             "3 type Form8 \"-1\"\n"
                             "4 menu messageidleon\n"
                             "10 say \"New\" \"trigger here late\"\n"
                             "20 menu countmessages\n"
                             "21 end\n");
  EXPECT_TRUE(Grep(run, " log \"").empty());
  EXPECT_EQ(Grep(run, "there are [100000] messages").size(), 1u);
  // What lies beyond the log's bounds is not read: the whole file is kept
  // aside, and the journal goes on with what the log holds.
  const auto boxes = Grep(run, "msgbox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("messages.unreadable.txt"), std::string::npos) << boxes[0];
  // Compared inside EXPECT_TRUE, so that a failure does not print texts of 100000 lines.
  EXPECT_TRUE(Slurp(folder.path() / "messages.unreadable.txt") == text);
  EXPECT_TRUE(Slurp(folder.path() / "messages.txt") == first);
}

// Killed between the answer and the close, a run leaves the IM window open;
// the journal names that window, so the next start closes it without
// answering or logging it again, and answers the next one as always.
// A run that ends between an IM's entry and its close: the next start gives
// the window the replies its pane does not show yet, and closes it, so every
// IM is answered once. An entry of an older run names no window: that one is
// answered again.
TEST(Restart, AnIMWindowAnsweredBeforeACrashIsAnsweredOnce) {
  static const std::string kAway = "away";
  struct Case {
    bool named;
    int replies_before;  // those that went before the run ended
    std::vector<std::string> replies_after;
  };
  // Each answer is two replies, the reason and then the advertisement. With one reply already in
  // the window only the second is due, and with both only the close. Where the entry names no
  // window, Bob's is answered in full again even though both replies had gone out.
  const Case cases[] = {
      {true, 0, {"reply to Bob: away", "reply to Bob: ad", "reply to Cy: away", "reply to Cy: ad"}},
      {true, 1, {"reply to Bob: ad", "reply to Cy: away", "reply to Cy: ad"}},
      {true, 2, {"reply to Cy: away", "reply to Cy: ad"}},
      {false, 2, {"reply to Bob: away", "reply to Bob: ad", "reply to Cy: away", "reply to Cy: ad"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.named ? "the entry names the window" : "an entry of an older run, naming none") +
                 ", " + std::to_string(c.replies_before) + " replies before");
    Folder folder;
    FileStorage storage(folder.both(), FixedClock);
    Seen seen;
    ProgramWorld world;  // after the storage, which outlives the program
    VirtualLoop& loop = world.loop;
    StandinClient& client = world.client;
    client.SetObserver(&seen);
    client.Start({});
    // The IM arrives while no program has been built yet, so its window stays open and unanswered.
    // The steps below then lay out by hand what a run that was killed would have left.
    loop.ScheduleAction(1000, [&] { client.Im("Bob", "two"); });
    world.RunOut();
    ClientOps ops(world.desktop, loop);
    const Hwnd im = ops.FindInstantMessage();
    ASSERT_NE(im, 0u);
    // Read before any reply is sent, since the entry is made before the replies and must not have
    // them in its text.
    const std::string conversation = ops.GetControlText(ops.NthChild(im, client_class::RichText, 1));
    ASSERT_FALSE(conversation.empty());
    // What the killed run kept: the answer's entry, synced before its reply,
    // and the replies that went before it ended.
    Put(folder.path() / "messages.txt",
        std::string(kJournalHeader) +
            JournalLine({JournalTime(FixedClock()), {"im answer", "\r\n", conversation, c.named ? im : 0u}}));
    if (c.replies_before > 0) ops.ReplyInstantMessage(im, kAway);
    if (c.replies_before > 1) ops.ReplyInstantMessage(im, AnsweringMachine::Advertisement());
    world.RunOut();
    // Forgets the replies just sent by hand, so that the list compared at the end holds only what
    // the new start sent.
    seen.events.clear();

    Program& program = world.Build({.storage = &storage});
    const auto at = [&](Millis t, std::function<void()> f) {
      loop.ScheduleAction(loop.Now() + t, [f = std::move(f)] { f(); });
    };
    at(1000, [&] { program.Settings().Set(Setting::ImAnswerReason, kAway); });
    at(2000, [&] { program.ChooseMenuItem("imansweron"); });
    at(10000, [&] { client.Im("Cy", "three"); });
    at(30000, [] {});
    world.Load();
    world.RunOut();

    std::vector<std::string> replies;
    for (std::string e : seen.events) {
      if (e.rfind("reply to ", 0) != 0) continue;
      // The advertisement is cut down to "ad" so the wanted lists stay short and do not repeat its
      // text. The loop takes each event by value because it changes it here.
      if (const auto ad = e.find(AnsweringMachine::Advertisement()); ad != std::string::npos)
        e.replace(ad, std::string::npos, "ad");
      replies.push_back(e);
    }
    EXPECT_EQ(replies, c.replies_after);
    // With the window named there are the kept entry and Cy's, so 2. Without it Bob's window is
    // logged a second time, which makes 3. The journal on disk must agree with the log.
    EXPECT_EQ(program.Log().Count(), c.named ? 2u : 3u);
    EXPECT_EQ(ops.FindInstantMessage(), 0u) << "an IM window is left open";
    FileStorage again(folder.both(), FixedClock);
    EXPECT_EQ(again.ReadJournal().size(), c.named ? 2u : 3u);
  }
}

TEST(Restart, WithoutAFolderNothingIsReadOrWritten) {
  Folder folder;
  const fs::path cwd = fs::current_path();
  // The working folder and all three variables point at the same empty folder, so a file written
  // by a relative path or to the user's own folders would turn up there. The script answers an IM,
  // changes a setting and exits, which gives both the journal and the settings something they
  // could write.
  fs::current_path(folder.path());
  setenv("HOME", folder.path().c_str(), 1);
  setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
  RunScript("1 im \"Cy\" \"hey\"\n2 menu imansweron\n3 type Form4 \"gone\"\n10 menu exit\n");
  // Go back before the folder is removed, or the process would be left standing in a folder that
  // no longer exists and later tests could not ask for their current path.
  fs::current_path(cwd);
  EXPECT_TRUE(FilesIn(folder.path()).empty());
}

}  // namespace
}  // namespace rovanta
