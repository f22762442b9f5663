// WildcardMatch against the plain reference matcher. The input is the
// pattern, a newline, then the text (no newline: all of it is the pattern).
// Random texts seldom match a whole pattern, and two matchers that both say
// no tell nothing; so each input is also tried with the pattern between
// stars, which asks whether the text holds it anywhere. Patterns and lines
// also run three times over, so that short inputs make machines of several
// words and lines that keep them busy.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "program/messages/wildcard.h"
#include "tests/reference_wildcard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1024) return 0;  // the reference is quadratic in time and memory
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\n');
  const std::string_view pattern = input.substr(0, cut);
  std::string_view text =
      cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

  const auto check = [&](std::string_view p) {
    const bool expected = rovanta::testing::ReferenceWildcardMatch(text, p);
    const bool walk = rovanta::WalkWildcardMatch(text, p);
    const bool machine = rovanta::MachineWildcardMatch(text, p);
    const bool got = rovanta::WildcardMatch(text, p);
    if (walk != expected || machine != expected) {
      std::fprintf(stderr, "the walk says %d, the machine %d, the reference %d, for %.*s\n", walk,
                   machine, expected, static_cast<int>(p.size()), p.data());
      std::abort();
    }
    if (got != expected) {
      std::fprintf(stderr, "WildcardMatch says %d, the reference %d, for the pattern %.*s\n",
                   got, expected, static_cast<int>(p.size()), p.data());
      std::abort();
    }
  };
  check(pattern);
  check("*" + std::string(pattern) + "*");
  const std::string thrice = std::string(pattern) + std::string(pattern) + std::string(pattern);
  const std::string long_text = std::string(text) + std::string(text) + std::string(text);
  text = long_text;
  check(thrice);
  check("*" + thrice + "*");
  return 0;
}
