/*
 * Feeds a table of numeric texts and a list of non-numeric ones to ParseDecimal and
 * ReadMessageLimit. A number must give the same value from both; anything else must give no value
 * from the first and a limit of 1 from the second. Each row runs as a test case of its own.
 */
#include "program/messages/limit.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace rovanta {
namespace {

struct Number {
  std::string text;
  double value;
};

// gtest finds this by argument-dependent lookup, so it has to stay in Number's namespace; a
// failing case is then shown by its text.
void PrintTo(const Number& c, std::ostream* os) { *os << '"' << c.text << '"'; }

const double kInf = std::numeric_limits<double>::infinity();

// Expected values are the nearest doubles: 400 nines exceed the largest double and become
// infinity, and 400 zeros after the point followed by 1 underflow to 0.
const Number kNumbers[] = {
    {"3", 3.0},
    {" 2.5 ", 2.5},
    {"-1", -1.0},
    {"+4", 4.0},
    {".5", 0.5},
    {"5.", 5.0},
    {"-.25", -0.25},
    {"0", 0.0},
    {"007", 7.0},
    {"\t 6\t ", 6.0},
    {"1.000000000000000000000000000001", 1.0},
    {"99999999999999999999", 1e20},
    {"-99999999999999999999", -1e20},
    {std::string(400, '9'), kInf},
    {"-" + std::string(400, '9'), -kInf},
    {"0." + std::string(400, '0') + "1", 0.0},
    {std::string(400, '0') + "12", 12.0},
};

class ParseDecimalNumbers : public ::testing::TestWithParam<Number> {};

TEST_P(ParseDecimalNumbers, ReadsTheValue) {
  const std::optional<double> got = ParseDecimal(GetParam().text);
  ASSERT_TRUE(got.has_value());
  // Compared exactly, which also works for the infinities; a difference of two infinities would be
  // NaN.
  EXPECT_EQ(*got, GetParam().value);
  EXPECT_EQ(ReadMessageLimit(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseDecimalNumbers, ::testing::ValuesIn(kNumbers));

class ParseDecimalNonNumbers : public ::testing::TestWithParam<std::string> {};

TEST_P(ParseDecimalNonNumbers, GiveNothingAndTheLimitOne) {
  EXPECT_EQ(ParseDecimal(GetParam()), std::nullopt);
  EXPECT_EQ(ReadMessageLimit(GetParam()), 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseDecimalNonNumbers,
    ::testing::Values("message limit (#)", "", "  ", "\t", "1e3", "1E3", "0x10",
                      "3 msgs", "inf", "-inf", "nan", "infinity", "1,5", ".",
                      "-", "+", "-.", "+-1", "--1", "- 1", "1 2", "1..2", "1.2.3",
                      "\n3", "3\n", "\v3", "3\r", std::string("3\0", 2),
                      "\xEF\xBC\x93",  // FULLWIDTH DIGIT THREE
                      "3\xC2\xA0",     // no-break space is no blank
                      "(3)", "3%", "#"));

}  // namespace
}  // namespace rovanta
