#include "world/trace.h"

namespace rovanta {

std::string FormatSeconds(Millis ms) {
  const bool negative = ms < 0;
  if (negative) ms = -ms;
  std::string frac = std::to_string(ms % 1000);
  frac.insert(0, 3 - frac.size(), '0');
  std::string out = negative ? "-" : "";
  out.append(std::to_string(ms / 1000)).append(".").append(frac);
  return out;
}

void Trace::Write(std::string_view kind, std::string_view fields) {
  std::string line = FormatSeconds(loop_.Elapsed());
  line += ' ';
  line += kind;
  if (!fields.empty()) {
    line += ' ';
    line += fields;
  }
  line += '\n';
  out_ << line;
}

}  // namespace rovanta
