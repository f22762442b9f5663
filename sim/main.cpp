// rovanta-sim: runs Rovanta in virtual time against the stand-in client and
// prints what it did, one event a line.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>

#include "sim/simulator.h"

namespace {

constexpr const char* kUsage =
    "usage: rovanta-sim [SCRIPT]\n"
    "Runs Rovanta in virtual time on a simulated desktop with a stand-in chat client,\n"
    "driven by the timed actions of SCRIPT (standard input when absent or \"-\"), and\n"
    "writes the trace of what the program did to standard output.\n"
    "Exit status: 0 when the run ended, 2 when the script is bad.\n";

}  // namespace

int main(int argc, char** argv) {
  // Allowed because all input and output here goes through the C++ streams; it must come before
  // the first use of them.
  std::ios::sync_with_stdio(false);
  if (argc > 2) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string_view arg = argc == 2 ? argv[1] : "-";
  if (arg == "--help" || arg == "-h") {
    std::cout << kUsage;
    return 0;
  }
  // Declared outside the branch because `in` may point to it until the script is parsed.
  std::ifstream file;
  std::istream* in = &std::cin;
  if (arg != "-") {
    // Binary, so that the parser gets the bytes as they are, without line-end translation.
    file.open(std::string(arg), std::ios::binary);
    if (!file) {
      std::cerr << "rovanta-sim: cannot read " << arg << "\n";
      return 2;
    }
    in = &file;
  }
  rovanta::ScriptError error;
  // The whole script is parsed before anything runs, so a bad one leaves no partial trace on
  // standard output.
  const auto script = rovanta::ParseScript(*in, error);
  if (!script) {
    std::cerr << "rovanta-sim: line " << error.line << ": " << error.what << "\n";
    return 2;
  }
  rovanta::RunSimulation(*script, std::cout);
  std::cout.flush();
  return 0;
}
