// Text at the window calls: UTF-8 in the program, Windows-1252 at the port.
#include <gtest/gtest.h>

#include "platform/text.h"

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
}

}  // namespace
}  // namespace rovanta
