// rovanta-sim's engine: the whole program in virtual time on the simulated
// desktop with the stand-in client, driven by a script, writing a trace.
#pragma once

#include <ostream>
#include <string>

#include "sim/script.h"

namespace rovanta {

struct SimulationReport {
  int deepest_nesting = 0;  // of handlers inside waits
  bool stopped = false;     // by a bad line read while running
};

// Thrown by RunSimulation before anything runs when the script's state-dir is
// held by another program: one program per data folder.
struct StateDirInUse {
  std::string folder;
};

// Runs the actions as the feed gives them, one at a time; a feed that stops
// ends the run at once, with no "end" in the trace.
SimulationReport RunSimulation(const ScriptSetup& setup, ActionFeed& actions,
                               std::ostream& trace_out);
SimulationReport RunSimulation(const Script& script, std::ostream& trace_out);

}  // namespace rovanta
