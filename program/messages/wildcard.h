// The pattern test of message capture. The pattern must match the whole text:
// "?" is any one character, "*" any run of characters (the empty run too), "#"
// any one digit, "[list]" any one character of the list (ranges such as a-z
// allowed) and "[!list]" any one not in it; a "[" with no "]" after it stands
// for itself, and so does every other character. Characters are Unicode code
// points of the UTF-8 input. The cost is linear in the text: its length times
// one step per 64 characters of the pattern, whatever the pattern.
#pragma once

#include <string_view>

namespace rovanta {

bool WildcardMatch(std::string_view text, std::string_view pattern);

// The two ways WildcardMatch answers, each on its own, for tests and
// benchmarks: a greedy walk that is quick unless it has to retry a long tail
// many times, and a bit-parallel machine whose cost is the text's length
// times one step per 64 characters of the pattern. WildcardMatch walks first
// and turns to the machine when the walk runs long.
bool WalkWildcardMatch(std::string_view text, std::string_view pattern);
bool MachineWildcardMatch(std::string_view text, std::string_view pattern);

}  // namespace rovanta
