// What keeping the log costs: reading a journal at start (its text alone, and
// the whole file store with the new journal opened), beside an empty one; a
// start on a journal of a gigabyte, beside one of 100 000 entries, in time and
// in peak memory (of a process that does nothing but start); one entry
// appended and synced, and a burst of them written together.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/file_storage.h"
#include "core/storage_format.h"
#include "program/messages/message_log.h"

namespace {

namespace fs = std::filesystem;

std::string JournalOf(std::int64_t n) {
  std::string text(rovanta::kJournalHeader);
  for (std::int64_t i = 0; i < n; ++i) {
    text += rovanta::JournalLine({rovanta::JournalTime(1766210462345 + i),
                                  {"chatroom", "member " + std::to_string(i),
                                   "trigger here a message of some length\twith a tab"}});
  }
  return text;
}

fs::path TempFolder() {
  std::string name = (fs::temp_directory_path() / "rovanta-bench-XXXXXX").string();
  return mkdtemp(name.data());
}

void BM_ReadJournalText(benchmark::State& state) {
  const std::string text = JournalOf(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(rovanta::ReadJournalText(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadJournalText)->Arg(0)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The start: the file read and parsed, the journal opened for appending.
void BM_StartWithJournal(benchmark::State& state) {
  const fs::path folder = TempFolder();
  std::ofstream(folder / rovanta::FileStorage::kJournalFile, std::ios::binary)
      << JournalOf(state.range(0));
  for (auto _ : state) {
    rovanta::FileStorage store({folder, folder});
    benchmark::DoNotOptimize(store.ReadJournal());
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_StartWithJournal)->Arg(0)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The start as the program makes it: the file read and parsed, and each
// entry taken into the message log, a different member each.
void BM_StartWithLog(benchmark::State& state) {
  const fs::path folder = TempFolder();
  std::ofstream(folder / rovanta::FileStorage::kJournalFile, std::ios::binary)
      << JournalOf(state.range(0));
  for (auto _ : state) {
    rovanta::FileStorage store({folder, folder});
    rovanta::MessageLog log;
    std::vector<rovanta::StoredEntry> entries = store.ReadJournal();
    log.Reserve(entries.size());  // as the log window restores them
    for (rovanta::StoredEntry& e : entries) {
      log.Add(std::move(e.name), std::move(e.message), std::move(e.source));
    }
    benchmark::DoNotOptimize(log.Count());
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_StartWithLog)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A figure of this process's memory from /proc/self/status, in KiB.
long StatusKib(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return -1;
}

// The peak memory, in MiB, that one start on `folder` adds to a process: in a
// child of its own, its free heap given back and its peak set back to what it
// holds, then the start.
double PeakOfAStart(const fs::path& folder) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    // What the parent's heap keeps free goes back, so that the start's own
    // memory is new memory.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKib("VmRSS:");
    {
      rovanta::FileStorage store({folder, folder});
      benchmark::DoNotOptimize(store.ReadJournal());
    }
    const long kib = StatusKib("VmHWM:") - before;
    [[maybe_unused]] const ssize_t n = write(pipe_ends[1], &kib, sizeof kib);
    _exit(0);
  }
  close(pipe_ends[1]);
  long kib = -1;
  if (read(pipe_ends[0], &kib, sizeof kib) != sizeof kib) kib = -1;
  close(pipe_ends[0]);
  waitpid(pid, nullptr, 0);
  return kib / 1024.0;
}

// A start on the entries of an earlier run, and what that start adds to the
// process at most (a start on an empty folder beside it).
void BM_StartPeakMemory(benchmark::State& state) {
  const fs::path folder = TempFolder(), empty = TempFolder();
  std::ofstream(folder / rovanta::FileStorage::kJournalFile, std::ios::binary)
      << JournalOf(state.range(0));
  for (auto _ : state) {
    rovanta::FileStorage store({folder, folder});
    benchmark::DoNotOptimize(store.ReadJournal());
  }
  state.counters["peak_added_MiB"] = PeakOfAStart(folder);
  state.counters["empty_peak_added_MiB"] = PeakOfAStart(empty);
  fs::remove_all(folder);
  fs::remove_all(empty);
}
BENCHMARK(BM_StartPeakMemory)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// A journal of a gigabyte: 256 MiB of entries (more than the log holds), the
// rest a hole, as a damaged disk may leave. Each start reads what the log
// takes and sets the file aside; it is put back for the next.
void BM_StartWithAGigabyteJournal(benchmark::State& state) {
  const fs::path folder = TempFolder();
  const fs::path journal = folder / rovanta::FileStorage::kJournalFile;
  {
    std::ofstream out(journal, std::ios::binary);
    const std::string block = JournalOf(10000);
    out << block;
    const std::string body = block.substr(rovanta::kJournalHeader.size());
    for (std::size_t written = block.size(); written < (std::size_t{256} << 20); written += body.size())
      out << body;
  }
  fs::resize_file(journal, std::uintmax_t{1} << 30);
  const fs::path aside = folder / "messages.unreadable.txt";
  for (auto _ : state) {
    {
      rovanta::FileStorage store({folder, folder});
      benchmark::DoNotOptimize(store.ReadJournal());
    }
    state.PauseTiming();
    fs::rename(aside, journal);
    state.ResumeTiming();
  }
  state.counters["peak_added_MiB"] = PeakOfAStart(folder);
  fs::rename(aside, journal);
  fs::remove_all(folder);
}
BENCHMARK(BM_StartWithAGigabyteJournal)->Unit(benchmark::kMillisecond)->Iterations(3);

// One entry written and synced to the device: what each message costs.
void BM_AppendSynced(benchmark::State& state) {
  const fs::path folder = TempFolder();
  rovanta::FileStorage store({folder, folder});
  store.ReadJournal();
  const rovanta::StoredEntry entry{"chatroom", "Ann", "trigger here back at six"};
  for (auto _ : state) benchmark::DoNotOptimize(store.Append(entry));
  fs::remove_all(folder);
}
BENCHMARK(BM_AppendSynced)->Unit(benchmark::kMicrosecond);

// A burst of entries that fall due together (the lines of one read of the
// room): kept, then written with one write and one sync; per entry, beside
// BM_AppendSynced's one sync each.
void BM_BurstKeptThenFlushed(benchmark::State& state) {
  const fs::path folder = TempFolder();
  rovanta::FileStorage store({folder, folder});
  store.ReadJournal();
  const rovanta::StoredEntry entry{"chatroom", "Ann", "trigger here back at six"};
  for (auto _ : state) {
    for (std::int64_t i = 0; i < state.range(0); ++i) store.Keep(entry);
    benchmark::DoNotOptimize(store.Flush());
  }
  state.counters["per_entry"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  fs::remove_all(folder);
}
BENCHMARK(BM_BurstKeptThenFlushed)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace
