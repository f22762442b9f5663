/*
 * Builds each trace line in one reused string and hands it to the stream in a single write. Start
 * empties the string and puts in the time and kind, the caller adds its fields, and End closes and
 * writes it.
 */
#include "world/trace.h"

#include <charconv>

namespace rovanta {

std::string FormatSeconds(Millis ms) {
  std::string out;
  AppendSeconds(out, ms);
  return out;
}

void AppendSeconds(std::string& out, Millis ms) {
  // The sign goes out first because -250 / 1000 is 0 and would lose it; 250 then gives "0" and
  // ".250", so "-0.250".
  if (ms < 0) {
    out += '-';
    ms = -ms;
  }
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, ms / 1000).ptr;
  out.append(digits, end);
  const int frac = static_cast<int>(ms % 1000);
  const char tail[4] = {'.', static_cast<char>('0' + frac / 100),
                        static_cast<char>('0' + frac / 10 % 10), static_cast<char>('0' + frac % 10)};
  out.append(tail, 4);
}

void Trace::Start(std::string_view kind) {
  line_.clear();
  AppendSeconds(line_, loop_.Elapsed());
  line_ += ' ';
  line_ += kind;
}

void Trace::End() {
  line_ += '\n';
  out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
}

void Trace::Write(std::string_view kind, std::string_view fields) {
  Start(kind);
  if (!fields.empty()) {
    line_ += ' ';
    line_ += fields;
  }
  End();
}

void Trace::WriteQuoted(std::string_view kind, std::string_view text) {
  Start(kind);
  line_ += ' ';
  AppendQuote(line_, text);
  End();
}

}  // namespace rovanta
