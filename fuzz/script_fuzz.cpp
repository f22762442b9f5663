// The simulator's script reader on any text, and the whole program behind it.
// A script that is refused names a line of it and says what is wrong on one
// line; a script that is taken runs to its end. To keep each run short its
// times are held to the first two minutes, a hang to half a minute, and an
// end comes a second after the last action.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <optional>
#include <sstream>
#include <string>

#include "sim/script.h"
#include "sim/simulator.h"

namespace {

constexpr rovanta::Millis kLatest = 120000;
constexpr rovanta::Millis kLongestHang = 30000;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  rovanta::ScriptError error;
  std::optional<rovanta::Script> script = rovanta::ParseScript(in, error);
  if (!script) {
    if (error.line < 1 || error.what.empty()) Fail("a refusal names no line or no reason");
    if (error.what.find('\n') != std::string::npos) Fail("a refusal takes more than a line");
    return 0;
  }

  rovanta::Millis last = 0;
  for (rovanta::ScriptAction& action : script->actions) {
    action.time = std::min(action.time, kLatest);  // keeps the order
    action.duration = std::min(action.duration, kLongestHang);
    last = action.time;
  }
  rovanta::ScriptAction end;
  end.verb = "end";
  end.time = last + 1000;
  script->actions.push_back(end);

  std::ostringstream trace;
  rovanta::RunSimulation(*script, trace);
  const std::string out = trace.str();
  if (out.size() < 4 || out.back() != '\n') Fail("the trace does not end with a line");
  const std::size_t from = out.rfind('\n', out.size() - 2);
  const std::string tail = out.substr(from == std::string::npos ? 0 : from + 1);
  if (tail.find(" end\n") == std::string::npos && tail.find(" exit\n") == std::string::npos) {
    Fail("the run did not end with its end or the program's exit");
  }
  return 0;
}
