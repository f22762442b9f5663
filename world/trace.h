// The simulator's trace: one event per line, "TIME KIND FIELDS", with the time
// in seconds from the program's start (three decimals) and every string
// quoted and escaped, so that a line can always be split back into its fields.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "core/quoted.h"
#include "world/virtual_loop.h"

namespace rovanta {

// Milliseconds as seconds with three decimals.
std::string FormatSeconds(Millis ms);
// The same appended to `out`.
void AppendSeconds(std::string& out, Millis ms);

class Trace {
 public:
  Trace(std::ostream& out, VirtualLoop& loop) : out_(out), loop_(loop) {}
  // Writes "TIME KIND" and, if given, a blank and the fields as they stand.
  void Write(std::string_view kind, std::string_view fields = {});
  // Writes "TIME KIND" and the text quoted.
  void WriteQuoted(std::string_view kind, std::string_view text);

 private:
  void Start(std::string_view kind);
  void End();

  std::ostream& out_;
  VirtualLoop& loop_;
  std::string line_;  // kept from line to line: each line takes no new room
};

}  // namespace rovanta
