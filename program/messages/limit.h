// The message limit as a number: optional blanks around an optional sign and a
// decimal numeral with an optional fraction ("3", " 2.5 ", "-1", ".5"). Any
// other text ("message limit (#)", "", "3 msgs", "1e3", "0x10") is no number and
// counts as 1.
#pragma once

#include <optional>
#include <string_view>

namespace rovanta {

std::optional<double> ParseDecimal(std::string_view text);
double ReadMessageLimit(std::string_view text);

}  // namespace rovanta
