// What keeping the log costs: reading a journal at start (its text alone, and
// the whole file store with the new journal opened), beside an empty one; and
// one entry appended and synced.
#include <benchmark/benchmark.h>
#include <stdlib.h>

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

}  // namespace
