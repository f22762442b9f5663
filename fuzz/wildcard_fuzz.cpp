// WildcardMatch against the plain reference matcher. The input is the
// pattern, a newline, then the text (no newline: all of it is the pattern).
// Random texts seldom match a whole pattern, and two matchers that both say
// no tell nothing; so each input is also tried with the pattern between
// stars, which asks whether the text holds it anywhere.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "messages/wildcard.h"
#include "tests/reference_wildcard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 256) return 0;  // the reference is quadratic; small inputs find the bugs
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\n');
  const std::string_view pattern = input.substr(0, cut);
  const std::string_view text =
      cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

  const auto check = [&](std::string_view p) {
    const bool got = rovanta::WildcardMatch(text, p);
    const bool expected = rovanta::testing::ReferenceWildcardMatch(text, p);
    if (got != expected) {
      std::fprintf(stderr, "WildcardMatch says %d, the reference %d, for the pattern %.*s\n",
                   got, expected, static_cast<int>(p.size()), p.data());
      std::abort();
    }
  };
  check(pattern);
  check("*" + std::string(pattern) + "*");
  return 0;
}
