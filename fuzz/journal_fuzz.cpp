// The journal's reader on any text after the header: it must not crash; the
// lines read on their own, and read into entries with their times beside
// them (as a start reads the file), give what the whole text gives; and each
// record read, written again, reads back as itself. The input is also read
// as a whole file, header or not.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/storage_format.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "journal reading: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rovanta;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  ReadJournalText(input);

  const std::string text = std::string(kJournalHeader) + std::string(input);
  const JournalReading whole = ReadJournalText(text);
  if (whole.damage.other_format) Fail("a file with the header is of another format");

  const JournalReading lines = ReadJournalLines(input);
  if (lines.records != whole.records || lines.damage.bad_lines != whole.damage.bad_lines ||
      lines.damage.cut != whole.damage.cut)
    Fail("the lines alone read otherwise than the whole text");

  std::vector<StoredEntry> entries;
  std::vector<JournalStamp> times;
  const Damage apart = ReadJournalLines(input, entries, times);
  if (entries.size() != whole.records.size() || times.size() != entries.size() ||
      apart.bad_lines != whole.damage.bad_lines || apart.cut != whole.damage.cut)
    Fail("entries and times read otherwise than the whole text");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!(entries[i] == whole.records[i].entry) || !(times[i] == whole.records[i].time))
      Fail("an entry or its time reads otherwise than in the whole text");
  }

  std::string again(kJournalHeader);
  for (std::size_t i = 0; i < entries.size(); ++i) AppendJournalLine(again, times[i], entries[i]);
  const JournalReading back = ReadJournalText(again);
  if (back.damage.any() || back.records != whole.records) Fail("a record written again reads otherwise");
  return 0;
}
