#include "core/quoted.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/text.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace rovanta {

namespace {

// Characters that would change how a message reads on a terminal rather than
// stand in it: the C1 controls, the marks and overrides that turn text right
// to left, and the separators that break a line.
bool Hidden(char32_t cp) {
  return (cp >= 0x80 && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
         (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

void AppendQuoted(std::string& out, std::string_view text, bool for_message) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  const auto hex = [&](unsigned char b) {
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  };
  for (std::size_t i = 0; i < text.size();) {
    // A run that needs no escape goes over in one piece: printable ASCII,
    // looked through eight bytes at a time while none of them is special,
    // and the two-byte characters (the Latin-1 letters) that stand as
    // themselves, read without decoding all characters as below.
    std::size_t run = i;
    for (;;) {
      for (; run + 8 <= text.size(); run += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + run, 8);
        constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = kOnes * 0x80;
        const std::uint64_t quote = w ^ (kOnes * '"'), slash = w ^ (kOnes * '\\'),
                            del = w ^ (kOnes * 0x7F);
        // A byte at or above 0x80, below 0x20, or a quote, backslash or DEL.
        const std::uint64_t special = w | ((w - kOnes * 0x20) & ~w) | ((quote - kOnes) & ~quote) |
                                      ((slash - kOnes) & ~slash) | ((del - kOnes) & ~del);
        if (special & kHigh) break;
      }
      if (run >= text.size()) break;
      const unsigned char r = static_cast<unsigned char>(text[run]);
      if (r >= 0x20 && r < 0x7F && r != '"' && r != '\\') {
        ++run;
        continue;
      }
      if (r >= 0xC2 && r <= 0xDF && run + 1 < text.size()) {
        const unsigned char next = static_cast<unsigned char>(text[run + 1]);
        if ((next & 0xC0) == 0x80 &&
            !(for_message && Hidden((static_cast<char32_t>(r & 0x1F) << 6) | (next & 0x3F)))) {
          run += 2;
          continue;
        }
      }
      break;
    }
    if (run > i) {
      out.append(text.substr(i, run - i));
      i = run;
      continue;
    }
    const char c = text[i];
    const unsigned char b = static_cast<unsigned char>(c);
    if (b >= 0xC2 && b <= 0xDF && i + 1 < text.size() &&
        (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
      // A two-byte character (the Latin-1 letters), read without decoding
      // all of them as below: as itself unless hidden.
      const char32_t cp = (static_cast<char32_t>(b & 0x1F) << 6) |
                          (static_cast<unsigned char>(text[i + 1]) & 0x3F);
      if (!(for_message && Hidden(cp))) {
        out.append(text.data() + i, 2);
        i += 2;
        continue;
      }
    }
    if (b >= 0x80) {
      // A whole, valid UTF-8 character stands as itself; a byte that is not
      // part of one is written as a byte.
      std::size_t end = i;
      const char32_t cp = NextCodePoint(text, end);
      const bool valid = end > i + 1;
      if (valid && !(for_message && Hidden(cp))) {
        out.append(text.substr(i, end - i));
      } else {
        for (std::size_t k = i; k < end; ++k) hex(static_cast<unsigned char>(text[k]));
      }
      i = end;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default:
        if (b < 0x20 || b == 0x7F) {
          hex(b);
        } else {
          out += c;
        }
    }
    ++i;
  }
  out += '"';
}

}  // namespace

std::string Quote(std::string_view text) {
  std::string out;
  AppendQuoted(out, text, false);
  return out;
}
void AppendQuote(std::string& out, std::string_view text) { AppendQuoted(out, text, false); }
std::string QuoteForMessage(std::string_view text) {
  std::string out;
  AppendQuoted(out, text, true);
  return out;
}

// Where the first quote or backslash at or after `i` stands (the end where
// none does), sixteen bytes at a time where the processor compares so many at
// once (every x86-64 does), else eight.
std::size_t NextSpecial(std::string_view s, std::size_t i) {
#ifdef __SSE2__
  const __m128i quotes = _mm_set1_epi8('"'), slashes = _mm_set1_epi8('\\');
  for (; i + 16 <= s.size(); i += 16) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    const int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(w, quotes), _mm_cmpeq_epi8(w, slashes)));
    if (found != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found)));
  }
#endif
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  constexpr std::uint64_t kQuotes = kOnes * '"';
  constexpr std::uint64_t kSlashes = kOnes * '\\';
  while (i + 8 <= s.size()) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    const std::uint64_t q = w ^ kQuotes, b = w ^ kSlashes;
    // Whether some byte of q or b is zero: exact for "any", and for the
    // first such byte too (a wrong mark stands only above a right one), so
    // where the bytes are loaded first byte lowest it gives the place.
    const std::uint64_t marks = (((q - kOnes) & ~q) | ((b - kOnes) & ~b)) & kHigh;
    if (marks != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        return i + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
      }
      break;
    }
    i += 8;
  }
  while (i < s.size() && s[i] != '"' && s[i] != '\\') ++i;
  return i;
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
  std::size_t run = NextSpecial(s, i);
  if (run < s.size() && s[run] == '"') {
    // No escape: the text in one piece, made at its size (appended to the
    // emptied string, which costs less than an assign's checks).
    out.append(s.data() + i, run - i);
    i = run + 1;
    return {};
  }
  // Room for what the escapes give first, so that the text is made once.
  std::size_t size = run - i;
  for (std::size_t k = run; k < s.size() && s[k] == '\\';) {
    const bool hex_escape = k + 1 < s.size() && s[k + 1] == 'x';
    ++size;
    k = std::min(s.size(), k + (hex_escape ? 4 : 2));
    const std::size_t next = NextSpecial(s, k);
    size += next - k;
    k = next;
  }
  out.reserve(size);
  while (i < s.size()) {
    // A run of plain characters goes over in one piece.
    run = NextSpecial(s, i);
    out.append(s.data() + i, run - i);
    i = run;
    if (i >= s.size()) break;
    const char c = s[i++];
    if (c == '"') return {};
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
      default: return "an unknown escape " + QuoteForMessage(std::string("\\") + e);
    }
  }
  return "a string is not closed";
}

}  // namespace rovanta
