// Runs a script through the simulator and gives the trace as lines.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "sim/script_reader.h"
#include "sim/simulator.h"

namespace rovanta::testing {

inline std::vector<std::string> RunScript(const std::string& text,
                                          SimulationReport* report = nullptr) {
  std::istringstream in(text);
  ScriptError error;
  auto script = ParseScript(in, error);
  if (!script) return {"bad script: line " + std::to_string(error.line) + ": " + error.what};
  std::ostringstream out;
  const SimulationReport got = RunSimulation(*script, out);
  if (report != nullptr) *report = got;
  std::vector<std::string> lines;
  std::istringstream trace(out.str());
  for (std::string line; std::getline(trace, line);) lines.push_back(line);
  return lines;
}

// The lines whose text after the time contains `part`.
inline std::vector<std::string> Grep(const std::vector<std::string>& lines, const std::string& part) {
  std::vector<std::string> found;
  for (const auto& line : lines) {
    if (line.find(part) != std::string::npos) found.push_back(line);
  }
  return found;
}

// The time of a trace line, in milliseconds from the program's start.
inline long long TraceMillis(const std::string& line) {
  const std::size_t dot = line.find('.');
  return std::stoll(line.substr(0, dot)) * 1000 + std::stoll(line.substr(dot + 1, 3));
}

// A trace line's text after its time.
inline std::string TraceEvent(const std::string& line) { return line.substr(line.find(' ') + 1); }

}  // namespace rovanta::testing
