// Text at the window calls: UTF-8 in the program, Windows-1252 at the port.
#include <gtest/gtest.h>

#include "core/text.h"

namespace rovanta {
namespace {

TEST(TextTest, Latin1AndTheWindowsExtrasRoundTrip) {
  const std::string text = "¯`·._.·´¯`· ²·º naïve Ünïcödé ½ € … ‘quotes’ Ÿ";
  const std::string ansi = Utf8ToAnsi(text);
  EXPECT_EQ(ansi.find('?'), std::string::npos);
  EXPECT_EQ(AnsiToUtf8(ansi), text);
  EXPECT_EQ(Utf8ToAnsi("¯"), "\xAF");
  EXPECT_EQ(Utf8ToAnsi("€"), "\x80");
}

TEST(TextTest, WhatTheCodePageCannotHoldBecomesAQuestionMark) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"☃", "?"},           {"日本", "??"},        {"a\xC3", "a?"},      {"\xFF\xFE", "??"},
      {"\xC0\xAF", "??"},   {"\xED\xA0\x80", "???"}, {"\xF0\x9F\x98\x80", "?"}, {"\x80", "?"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToAnsi(c.in), c.out) << c.in;
}

TEST(TextTest, EveryByteReadsBackAsSomeCharacter) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
}

TEST(TextTest, LowerCaseTouchesOnlyPlainAndLatin1Capitals) {
  EXPECT_EQ(LowerLatin1("JoeBob ÀÉÎÕÜÞ × ß Ÿ Š ☃ 123"), "joebob àéîõüþ × ß Ÿ Š ☃ 123");
  EXPECT_EQ(LowerLatin1("a\xC3"), "a\xC3");  // malformed bytes stay as they are
  struct Case {
    std::string in, out;
  };
  // Capitals beside malformed bytes, at either end, and the bytes after 0xC3
  // that are no capital.
  const Case cases[] = {
      {"", ""},
      {"\xC3\x80", "\xC3\xA0"},
      {"\xC3\x9E\xC3\x9F\xC3\x97\xC3\xA0", "\xC3\xBE\xC3\x9F\xC3\x97\xC3\xA0"},
      {"\xE0\xC3\x80", "\xE0\xC3\xA0"},
      {"\xC3\xC3\x80Z", "\xC3\xC3\xA0z"},
      {"\xC3Q\xC3", "\xC3q\xC3"},
      {"\x80\x9E\xC2\x80", "\x80\x9E\xC2\x80"},
      {"\xE3\x83\x80\xF0\x9F\x98\x80", "\xE3\x83\x80\xF0\x9F\x98\x80"},
      {std::string("A\0\xC3\x81", 4), std::string("a\0\xC3\xA1", 4)},
  };
  for (const Case& c : cases) EXPECT_EQ(LowerLatin1(c.in), c.out) << c.in;
}

TEST(TextTest, EachCodePageByteHasItsOwnUtf8) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"\x80", "\xE2\x82\xAC"},
      {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
      {"\x9F\xA0\xFF", "\xC5\xB8\xC2\xA0\xC3\xBF"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"\x85x\x99", "\xE2\x80\xA6x\xE2\x84\xA2"},
  };
  for (const Case& c : cases) EXPECT_EQ(AnsiToUtf8(c.in), c.out) << c.in;
}

// Short texts and long ones, whatever their length, read as their bytes one
// by one do.
TEST(TextTest, AnyLengthReadsAsItsBytesOneByOne) {
  for (std::size_t length : {std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{9},
                             std::size_t{511}, std::size_t{512}, std::size_t{513},
                             std::size_t{4000}}) {
    for (int start : {0, 0x7B, 0x80}) {
      std::string ansi, want;
      for (std::size_t k = 0; k < length; ++k) {
        const char b = static_cast<char>((start + k * 37) % 256);
        ansi += b;
        want += AnsiToUtf8(std::string(1, b));
      }
      EXPECT_EQ(AnsiToUtf8(ansi), want) << length << " from " << start;
    }
  }
}

// Added to a buffer, both ways, a text comes after what stands there as it
// comes alone, whatever room the buffer had.
TEST(TextTest, AppendedTextFollowsWhatStands) {
  for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{9}, std::size_t{512},
                             std::size_t{513}, std::size_t{4000}}) {
    std::string ansi;
    for (std::size_t k = 0; k < length; ++k) ansi += static_cast<char>((0x41 + k * 37) % 256);
    const std::string utf8 = AnsiToUtf8(ansi) + "\xE2\x98\x83\xF0\x9F\x98\x80\xC3";
    for (const std::string& before : {std::string(), std::string("x\xC3\xA9:"),
                                      std::string(700, 'w')}) {
      std::string out = before;
      AppendAnsiToUtf8(out, ansi);
      EXPECT_EQ(out, before + AnsiToUtf8(ansi)) << length;
      out = before;
      AppendUtf8ToAnsi(out, utf8);
      EXPECT_EQ(out, before + Utf8ToAnsi(utf8)) << length;
      // A used buffer, cleared, as a kept one is.
      out.assign(5000, 'z');
      out.clear();
      AppendAnsiToUtf8(out, ansi);
      EXPECT_EQ(out, AnsiToUtf8(ansi)) << length;
    }
  }
}

}  // namespace
}  // namespace rovanta
