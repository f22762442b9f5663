// WildcardMatch against the plain reference matcher. The input is the
// pattern, a newline, then the text (no newline: all of it is the pattern).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

  const bool got = rovanta::WildcardMatch(text, pattern);
  const bool expected = rovanta::testing::ReferenceWildcardMatch(text, pattern);
  if (got != expected) {
    std::fprintf(stderr, "WildcardMatch says %d, the reference %d\n", got, expected);
    std::abort();
  }
  return 0;
}
