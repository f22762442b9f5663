// window_probe sim|win32: runs the window probe (window_probe.h) against the
// simulated desktop or, in the Windows build, against rovanta-standin.exe on
// user32, and writes its lines to standard output.
#include <iostream>
#include <memory>
#include <string>

#include "client_world.h"
#include "probe/window_probe.h"

int main(int argc, char** argv) {
  const std::string world = argc > 1 ? argv[1] : "sim";
  std::unique_ptr<rovanta::ClientWorld> client;
  if (world == "sim") {
    client = rovanta::MakeSimWorld();
#ifdef _WIN32
  } else if (world == "win32") {
    client = rovanta::MakeWin32World();
#endif
  } else {
    std::cerr << "usage: window_probe sim"
#ifdef _WIN32
              << "|win32"
#endif
              << "\n";
    return 2;
  }
  return rovanta::RunWindowProbe(*client, std::cout) ? 0 : 1;
}
