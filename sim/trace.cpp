/*
 * Writes trace lines made of a time, a kind and optional fields, and supplies the quoting that
 * keeps a text with line breaks or control bytes on one line.
 */
#include "sim/trace.h"

namespace rovanta {

std::string Quote(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default:
        // Bytes from 0x80 up pass through unchanged. A byte such as 0x07 becomes \x07, with both
        // digits written, because SplitControlLine reads exactly two.
        if (b < 0x20 || b == 0x7F) {
          out += "\\x";
          out += kHex[b >> 4];
          out += kHex[b & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string FormatSeconds(Millis ms) {
  const bool negative = ms < 0;
  if (negative) ms = -ms;
  std::string frac = std::to_string(ms % 1000);
  // Pads the remainder to three digits: 1005 ms gives 1.005, not 1.5.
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
