// The simulator's script: set-up lines, then timed actions. The whole script is
// read and checked before anything runs; a bad line is reported with its
// number and what is wrong with it.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "platform/event_loop.h"
#include "platform/user_interface.h"
#include "standin/standin_client.h"

namespace rovanta {

struct ScriptSetup {
  bool client = true;
  ClientSetup client_setup;
  Millis start_time_of_day = 12 * 3600 * 1000;
  // The client keeps at most this many characters of each room's pane.
  std::optional<std::size_t> pane_limit;
  // A new IM window is built in steps this far apart (0: at once).
  Millis im_build = 0;
  // The folder of the message log and the settings; nothing on disk without it.
  std::optional<std::string> state_dir;
};

struct ScriptAction {
  int line = 0;
  Millis time = 0;         // from the program's start
  std::string verb;        // "menu", "click", "say", "show", ...
  FormId form = FormId::Form1;   // click, hover, press, type
  std::string name;        // menu item, control, screen name, query, room
  std::string text;        // type, say, im; the setting of "show setting"
  Millis duration = 0;     // client-hang
};

struct Script {
  ScriptSetup setup;
  std::vector<ScriptAction> actions;
};

struct ScriptError {
  int line = 0;
  std::string what;
};

// Gives the script, or the first bad line in `error`.
std::optional<Script> ParseScript(std::istream& in, ScriptError& error);

}  // namespace rovanta
