#include "core/storage_format.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/quoted.h"

namespace rovanta {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr char kTimeShape[] = "0000-00-00T00:00:00.000Z";
constexpr std::size_t kTimeSize = sizeof kTimeShape - 1;

// What the time's bytes are tested with, eight at a time: the shape's digits
// keep their upper half (0x3_ for a digit) and every other byte whole; six
// added to a digit leaves 0x3_ for 0 to 9 only, and carries into no other.
struct TimeMasks {
  char keep[kTimeSize];
  char six[kTimeSize];
};
constexpr TimeMasks kTimeMasks = [] {
  TimeMasks m{};
  for (std::size_t i = 0; i < kTimeSize; ++i) {
    const bool digit = kTimeShape[i] == '0';
    m.keep[i] = static_cast<char>(digit ? 0xF0 : 0xFF);
    m.six[i] = static_cast<char>(digit ? 6 : 0);
  }
  return m;
}();

// "DDDD-DD-DDTDD:DD:DD.DDDZ"
bool IsJournalTime(std::string_view s) {
  static_assert(kTimeSize % 8 == 0);
  if (s.size() != kTimeSize) return false;
  for (std::size_t at = 0; at < kTimeSize; at += 8) {
    std::uint64_t word, shape, keep, six;
    std::memcpy(&word, s.data() + at, 8);
    std::memcpy(&shape, kTimeShape + at, 8);
    std::memcpy(&keep, kTimeMasks.keep + at, 8);
    std::memcpy(&six, kTimeMasks.six + at, 8);
    if ((word & keep) != shape || ((word + six) & keep) != shape) return false;
  }
  return true;
}

bool IsName(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c))) return false;
  }
  return true;
}

// Reads `count` quoted strings, each after one blank; `i` ends after them.
bool ReadStrings(std::string_view line, std::size_t& i, std::string* out[], std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    if (i + 1 >= line.size() || line[i] != ' ' || line[i + 1] != '"') return false;
    ++i;
    if (!Unquote(line, i, *out[k]).empty()) return false;
  }
  return true;
}

constexpr std::string_view kWindowMark = " window ";

// The answered window after a record's texts: " window N", N in decimal.
bool ReadWindow(std::string_view rest, std::uint64_t& window) {
  if (!rest.starts_with(kWindowMark)) return false;
  rest.remove_prefix(kWindowMark.size());
  if (rest.empty() || rest.size() > 19 || rest[0] == '0') return false;
  window = 0;
  for (char c : rest) {
    if (!IsDigit(c)) return false;
    window = window * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

template <class Take>
Damage ReadBody(std::string_view text, std::size_t at, Take take);

// Splits the text after the header into lines and hands each whole one to
// `take`, which says whether it is a record.
template <class Take>
Damage ReadLines(std::string_view text, std::string_view header, Take take) {
  Damage damage;
  if (text.empty()) return damage;
  const std::size_t first_end = text.find('\n');
  std::string_view first = text.substr(0, first_end);
  if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  if (first_end == std::string_view::npos || first != header.substr(0, header.size() - 1)) {
    damage.other_format = true;
    return damage;
  }
  return ReadBody(text, first_end + 1, take);
}

// Hands each whole line of the text from `at` on to `take`.
template <class Take>
Damage ReadBody(std::string_view text, std::size_t at, Take take) {
  Damage damage;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) {
      damage.cut = true;
      break;
    }
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!take(line)) ++damage.bad_lines;
    at = end + 1;
  }
  return damage;
}

}  // namespace

std::string JournalTime(std::int64_t unix_millis) {
  using namespace std::chrono;
  const sys_time<milliseconds> t{milliseconds{unix_millis}};
  const auto day = floor<days>(t);
  const year_month_day date{day};
  const hh_mm_ss time{t - day};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                static_cast<int>(time.subseconds().count()));
  return text;
}

void AppendJournalLine(std::string& out, const JournalStamp& time, const StoredEntry& entry) {
  out += time.view();
  for (const std::string* field : {&entry.source, &entry.name, &entry.message}) {
    out += ' ';
    AppendQuote(out, *field);
  }
  if (entry.window != 0) {
    out += kWindowMark;
    out += std::to_string(entry.window);
  }
  out += '\n';
}

std::string JournalLine(const JournalRecord& r) {
  std::string line;
  AppendJournalLine(line, r.time, r.entry);
  return line;
}

std::string SettingLine(const StoredSetting& s) { return s.name + " " + Quote(s.text) + "\n"; }

namespace {

// Whether the line starts with a time and the blank after it.
bool StartsWithTime(std::string_view line) {
  return line.size() > kTimeSize && line[kTimeSize] == ' ' && IsJournalTime(line.substr(0, kTimeSize));
}

// One journal line into an entry at the end of `entries` and its time at the
// end of `times`; false, and nothing added, when it is no record.
bool TakeEntry(std::string_view line, std::vector<StoredEntry>& entries,
               std::vector<JournalStamp>& times) {
  if (line.empty()) return true;  // see TakeRecord
  if (!StartsWithTime(line)) return false;
  StoredEntry& e = entries.emplace_back();
  std::string* fields[] = {&e.source, &e.name, &e.message};
  std::size_t i = kTimeSize;
  if (ReadStrings(line, i, fields, 3) && (i == line.size() || ReadWindow(line.substr(i), e.window))) {
    times.emplace_back(line.substr(0, kTimeSize));
    return true;
  }
  entries.pop_back();
  return false;
}

// The same into a record at the end of `records`.
bool TakeRecord(std::string_view line, std::vector<JournalRecord>& records) {
  // A blank line holds nothing to lose: a start that could not read the
  // journal ends what may be a torn last line with one before it appends.
  if (line.empty()) return true;
  if (!StartsWithTime(line)) return false;
  JournalRecord& r = records.emplace_back();
  std::string* fields[] = {&r.entry.source, &r.entry.name, &r.entry.message};
  std::size_t i = kTimeSize;
  if (ReadStrings(line, i, fields, 3) &&
      (i == line.size() || ReadWindow(line.substr(i), r.entry.window))) {
    r.time = line.substr(0, kTimeSize);
    return true;
  }
  records.pop_back();
  return false;
}

std::size_t CountLines(std::string_view text) {
  std::size_t n = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
    ++n;
    p = static_cast<const char*>(found) + 1;
  }
  return n;
}

// Room for `more` at the end of `v`, and at least twice what was there before,
// so that text read piece by piece moves what was read a bounded number of times.
template <class T>
void MakeRoom(std::vector<T>& v, std::size_t more) {
  const std::size_t want = v.size() + more;
  if (want > v.capacity()) v.reserve(std::max(want, 2 * v.capacity()));
}

}  // namespace

JournalReading ReadJournalText(std::string_view text) {
  JournalReading reading;
  // One record a line: room for them all at once rather than by doubling.
  reading.records.reserve(CountLines(text));
  reading.damage = ReadLines(text, kJournalHeader,
                             [&](std::string_view line) { return TakeRecord(line, reading.records); });
  return reading;
}

JournalReading ReadJournalLines(std::string_view lines) {
  JournalReading reading;
  reading.damage = ReadJournalLines(lines, reading.records);
  return reading;
}

Damage ReadJournalLines(std::string_view lines, std::vector<JournalRecord>& records) {
  MakeRoom(records, CountLines(lines));
  return ReadBody(lines, 0, [&](std::string_view line) { return TakeRecord(line, records); });
}

Damage ReadJournalLines(std::string_view lines, std::vector<StoredEntry>& entries,
                        std::vector<JournalStamp>& times) {
  const std::size_t count = CountLines(lines);
  MakeRoom(entries, count);
  MakeRoom(times, count);
  return ReadBody(lines, 0, [&](std::string_view line) { return TakeEntry(line, entries, times); });
}

SettingsReading ReadSettingsText(std::string_view text) {
  SettingsReading reading;
  reading.damage = ReadLines(text, kSettingsHeader, [&](std::string_view line) {
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos || !IsName(line.substr(0, blank))) return false;
    StoredSetting s;
    s.name = line.substr(0, blank);
    std::string* fields[] = {&s.text};
    std::size_t i = blank;
    if (!ReadStrings(line, i, fields, 1) || i != line.size()) return false;
    reading.settings.push_back(std::move(s));
    return true;
  });
  return reading;
}

std::string SettingsText(const std::vector<StoredSetting>& settings) {
  std::string text(kSettingsHeader);
  for (const StoredSetting& s : settings) text += SettingLine(s);
  return text;
}

}  // namespace rovanta
