// Text at the window calls: the program works in UTF-8 and the window calls
// take the ANSI code page, Windows-1252. A character that code page cannot hold
// becomes "?", and so does a malformed UTF-8 sequence.
#pragma once

#include <string>
#include <string_view>

namespace rovanta {

std::string Utf8ToAnsi(std::string_view utf8);
std::string AnsiToUtf8(std::string_view ansi);
// The same, added at the end of `out`: a kept buffer costs no allocation.
void AppendUtf8ToAnsi(std::string& out, std::string_view utf8);
void AppendAnsiToUtf8(std::string& out, std::string_view ansi);

// Lower case for names and triggers: A-Z and the Latin-1 capitals (U+00C0 to
// U+00DE but U+00D7) become small letters; everything else stays as it is.
std::string LowerLatin1(std::string_view utf8);

// Decodes one code point at s[i], advancing i; malformed input gives U+FFFD and
// advances by one byte.
char32_t NextCodePoint(std::string_view s, std::size_t& i);
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace rovanta
