#include "platform/quoted.h"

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

std::string Unquote(std::string_view s, std::size_t& i, std::string& out) {
  const auto hex = [](char h) -> int {
    if (h >= '0' && h <= '9') return h - '0';
    if (h >= 'a' && h <= 'f') return h - 'a' + 10;
    if (h >= 'A' && h <= 'F') return h - 'A' + 10;
    return -1;
  };
  out.clear();
  ++i;  // the opening quote
  while (i < s.size()) {
    const char c = s[i++];
    if (c == '"') return {};
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i >= s.size()) return "a string ends in a lone backslash";
    const char e = s[i++];
    switch (e) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 'x': {
        if (i + 2 > s.size()) return "a \\x escape needs two hex digits";
        const int hi = hex(s[i]), lo = hex(s[i + 1]);
        if (hi < 0 || lo < 0) return "a \\x escape needs two hex digits";
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default: return "an unknown escape " + Quote(std::string("\\") + e);
    }
  }
  return "a string is not closed";
}

}  // namespace rovanta
