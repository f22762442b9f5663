// ParseDecimal on any text: it must not crash, it gives a value exactly when
// an independent check of the grammar accepts the text, and the value is the
// one strtod reads (this process runs in the "C" locale).
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

#include "program/messages/limit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 512) return 0;  // room for numerals beyond the range of a double
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<double> got = rovanta::ParseDecimal(text);

  static const std::regex kGrammar(R"([ \t]*[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)[ \t]*)");
  const bool valid = std::regex_match(text, kGrammar);
  if (got.has_value() != valid) {
    std::fprintf(stderr, "ParseDecimal %s a value, the grammar %s the text\n",
                 got ? "gives" : "gives no", valid ? "accepts" : "refuses");
    std::abort();
  }
  if (!got) return 0;

  // The grammar holds no NUL, so text.c_str() is the whole text.
  const double expected = std::strtod(text.c_str(), nullptr);
  const bool both_tiny = std::fabs(*got) < DBL_MIN && std::fabs(expected) < DBL_MIN;
  if (*got != expected && !both_tiny) {
    std::fprintf(stderr, "ParseDecimal gives %.17g, strtod %.17g\n", *got, expected);
    std::abort();
  }
  return 0;
}
