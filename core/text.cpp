#include "core/text.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace rovanta {
namespace {

// Windows-1252 bytes 0x80 to 0x9F. The five bytes the code page leaves
// undefined map to the C1 controls of the same value, as Windows does, so they
// survive a round trip.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char ToAnsi(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (std::size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == cp) return static_cast<char>(0x80 + i);
  }
  return '?';
}

// Whether the eight bytes at p are all plain ASCII: long runs of it are the
// common case, and go eight bytes at a time.
bool Ascii8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return (word & 0x8080808080808080ULL) == 0;
}

// Where the run of plain ASCII that starts at `i` ends, eight bytes at a time.
std::size_t PlainRunEnd(const char* in, std::size_t i, std::size_t n) {
  while (i + 8 <= n && Ascii8(in + i)) i += 8;
  while (i < n && static_cast<unsigned char>(in[i]) < 0x80) ++i;
  return i;
}

}  // namespace

char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return 0xFFFD;
  }
  if (i + extra >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += extra + 1;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUtf8ToAnsi(std::string& out, std::string_view utf8) {
  // Plain runs go in at once; each other character is decoded.
  const char* in = utf8.data();
  const std::size_t n = utf8.size();
  out.reserve(out.size() + n);  // never longer than the UTF-8
  for (std::size_t i = 0; i < n;) {
    const std::size_t run = PlainRunEnd(in, i, n);
    out.append(in + i, run - i);
    if (run == n) break;
    i = run;
    out.push_back(ToAnsi(NextCodePoint(utf8, i)));
  }
}

std::string Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  AppendUtf8ToAnsi(out, utf8);
  return out;
}

namespace {

// Every Windows-1252 byte as UTF-8: up to three bytes and their count.
struct Utf8Of {
  char bytes[3];
  unsigned char size;
};

constexpr std::array<Utf8Of, 256> MakeUtf8Table() {
  std::array<Utf8Of, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    const char32_t cp = b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b;
    Utf8Of& e = table[b];
    if (cp < 0x80) {
      e.bytes[0] = static_cast<char>(cp);
      e.size = 1;
    } else if (cp < 0x800) {
      e.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
      e.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
      e.size = 2;
    } else {
      e.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
      e.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      e.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
      e.size = 3;
    }
  }
  return table;
}

constexpr std::array<Utf8Of, 256> kUtf8Of = MakeUtf8Table();

// Writes the text as UTF-8 from `o` on and gives the end of what it wrote.
char* WriteUtf8(const char* in, std::size_t n, char* o) {
  for (std::size_t i = 0; i < n;) {
    if (i + 8 <= n && Ascii8(in + i)) {
      std::memcpy(o, in + i, 8);
      o += 8, i += 8;
      continue;
    }
    const Utf8Of& e = kUtf8Of[static_cast<unsigned char>(in[i++])];
    std::memcpy(o, e.bytes, e.size);
    o += e.size;
  }
  return o;
}

}  // namespace

void AppendAnsiToUtf8(std::string& out, std::string_view ansi) {
  // Plain runs go in at once; each other byte as its sequence.
  const char* in = ansi.data();
  const std::size_t n = ansi.size();
  if (PlainRunEnd(in, 0, n) == n) {
    out.append(in, n);  // plain text (most chat) is itself
    return;
  }
  out.reserve(out.size() + n);  // at least as long as the code page's text
  for (std::size_t i = 0; i < n;) {
    const std::size_t run = PlainRunEnd(in, i, n);
    out.append(in + i, run - i);
    if (run == n) break;
    const Utf8Of& e = kUtf8Of[static_cast<unsigned char>(in[run])];
    out.append(e.bytes, e.size);
    i = run + 1;
  }
}

std::string AnsiToUtf8(std::string_view ansi) {
  const std::size_t n = ansi.size();
  // A short text (a chat line) is written once into room on the stack, each
  // byte at most three, and copied out.
  constexpr std::size_t kRoom = 1536;
  if (n <= kRoom / 3) {
    char room[kRoom];
    return std::string(room, static_cast<std::size_t>(WriteUtf8(ansi.data(), n, room) - room));
  }
  // The size first, so that the text is written in one go.
  const char* in = ansi.data();
  std::size_t size = n;
  for (std::size_t i = 0; i < n;) {
    if (i + 8 <= n && Ascii8(in + i)) {
      i += 8;
      continue;
    }
    size += kUtf8Of[static_cast<unsigned char>(in[i++])].size - 1u;
  }
  std::string out(size, '\0');
  WriteUtf8(in, n, out.data());
  return out;
}

std::string LowerLatin1(std::string_view utf8) {
  // A Latin-1 capital and its small letter are both two bytes, 0xC3 and a
  // second byte 0x20 apart, so the text keeps its size and changes in place.
  // A 0xC3 is never the continuation of another sequence, and a malformed
  // byte is kept as it is, so no sequence needs decoding. Plain letters and
  // Latin-1 capitals touch different bytes: one pass for each.
  std::string out(utf8);
  char* p = out.data();
  const std::size_t n = out.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char b = static_cast<unsigned char>(p[i]);
    p[i] = static_cast<char>(static_cast<unsigned>(b - 'A') < 26u ? b + 32 : b);
  }
  for (std::size_t i = 0; i + 1 < n;) {
    const void* lead = std::memchr(p + i, 0xC3, n - 1 - i);
    if (lead == nullptr) break;
    i = static_cast<std::size_t>(static_cast<const char*>(lead) - p);
    const unsigned char next = static_cast<unsigned char>(p[i + 1]);
    if (next >= 0x80 && next <= 0x9E && next != 0x97) {
      p[i + 1] = static_cast<char>(next + 0x20);
      i += 2;
    } else {
      ++i;
    }
  }
  return out;
}

}  // namespace rovanta
