#include "program/messages/limit.h"

#include <charconv>
#include <cstddef>
#include <limits>
#include <system_error>

namespace rovanta {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> ParseDecimal(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;

  bool negative = false;
  if (begin < end && (text[begin] == '+' || text[begin] == '-')) {
    negative = text[begin] == '-';
    ++begin;
  }
  const std::string_view numeral = text.substr(begin, end - begin);

  // Digits, then at most one point, then digits; at least one digit in all.
  std::size_t int_digits = 0;
  std::size_t i = 0;
  while (i < numeral.size() && IsDigit(numeral[i])) ++i, ++int_digits;
  std::size_t frac_digits = 0;
  if (i < numeral.size() && numeral[i] == '.') {
    ++i;
    while (i < numeral.size() && IsDigit(numeral[i])) ++i, ++frac_digits;
  }
  if (i != numeral.size() || int_digits + frac_digits == 0) return std::nullopt;

  // from_chars reads in the "C" locale whatever the process's locale is, and
  // takes "5." and ".5" as they are. A numeral beyond the range of a double is
  // left unread by it: past the top that is the infinity it rounds to, below
  // the bottom it is zero.
  double value = 0.0;
  const auto [ptr, ec] =
      std::from_chars(numeral.data(), numeral.data() + numeral.size(), value,
                      std::chars_format::fixed);
  if (ec == std::errc::result_out_of_range) {
    bool whole_part = false;
    for (std::size_t k = 0; k < int_digits; ++k) whole_part |= numeral[k] != '0';
    value = whole_part ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc() || ptr != numeral.data() + numeral.size()) {
    return std::nullopt;  // not expected after the check above
  }
  return negative ? -value : value;
}

double ReadMessageLimit(std::string_view text) {
  return ParseDecimal(text).value_or(1.0);
}

}  // namespace rovanta
