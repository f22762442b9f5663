// rovanta-sim's engine: the whole program in virtual time on the simulated
// desktop with the stand-in client, driven by a script, writing a trace.
#pragma once

#include <ostream>

#include "sim/script.h"

namespace rovanta {

struct SimulationReport {
  int deepest_nesting = 0;  // of handlers inside waits
};

SimulationReport RunSimulation(const Script& script, std::ostream& trace_out);

}  // namespace rovanta
