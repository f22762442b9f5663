// The simulator's script: set-up lines, then timed actions. This is its
// grammar, one line at a time; sim/script_reader.h reads it from a file or a
// stream.
//
// Every verb the script knows is one row of ScriptVerbs(): its name, what it
// takes, its usage and what it does. The reader, the set-up check, the
// simulator and the help text all go by that table; the rows of the world's
// events are the world's own (world/world_events.h), which the Win32
// stand-in's control channel takes as well.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/event_loop.h"
#include "ports/user_interface.h"
#include "world/standin_client.h"
#include "world/world_events.h"

namespace rovanta {

enum class Verb : std::uint8_t {
  // Set-up lines.
  kClient,
  kScreenName,
  kWelcomeCaption,
  kNoWelcome,
  kRoom,
  kNoRoom,
  kStartTime,
  kPaneLimit,
  kImBuild,
  kStateDir,
  // Timed actions.
  kMenu,
  kClick,
  kHover,
  kPress,
  kType,
  kUserInput,
  kScreenLock,
  kScreenUnlock,
  kAwayAfter,
  kWorldEvent,  // one of the world's events (world/world_events.h)
  kShow,
  kEnd,
};

// What a verb's arguments are, in order: a bare word (W) or a string in
// double quotes (S). "show" takes one word or two ("show setting NAME").
struct VerbInfo {
  std::string_view name;
  Verb verb;
  bool setup;  // a set-up line; otherwise a timed action
  const WorldEventRow* world_event;  // the world's row, for one of its events
  std::string_view args;  // as FitsShape reads them
  std::string_view usage;
  std::string_view what;
};

// The script's own verbs with the world's events among the timed actions,
// in the order of the help text.
std::span<const VerbInfo> ScriptVerbs();
const VerbInfo* FindVerb(std::string_view name);
// The row of a verb (of kWorldEvent, the first world event's).
const VerbInfo& InfoOf(Verb verb);

enum class Query : std::uint8_t {
  kClock,
  kTitle,
  kColour,
  kTimers,
  kScanning,
  kLog,
  kSetting,
  kWindows,
  kMenu,
};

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
  std::uint64_t line = 0;
  Millis time = 0;  // from the program's start
  Verb verb = Verb::kEnd;
  FormId form = FormId::Form1;  // click, hover, press, type
  std::string name;             // menu item, control, screen name, room
  std::string text;             // type, say, im; the setting of "show setting";
                                // away-after's setting ("MINUTES NAME ...")
  Query query = Query::kClock;  // show
  WorldEvent event;             // kWorldEvent
};

struct Script {
  ScriptSetup setup;
  std::vector<ScriptAction> actions;
};

struct ScriptError {
  std::uint64_t line = 0;  // 0: the script could not be read at all
  std::string what;
};

// Gives a run its timed actions in order, one at a time.
class ActionFeed {
 public:
  virtual ~ActionFeed() = default;
  // The next action; nothing at the end of the script, or when the run must
  // stop at once (Stopped()).
  virtual std::optional<ScriptAction> Next() = 0;
  // The same into `action`, whose strings a feed may write over in place
  // (a long script then costs no allocation a line); false where Next gives
  // nothing.
  virtual bool NextInto(ScriptAction& action) {
    std::optional<ScriptAction> next = Next();
    if (!next) return false;
    action = std::move(*next);
    return true;
  }
  virtual bool Stopped() const { return false; }
};

// The lines of one script, parsed in order: the first room line replaces the
// rooms a client has by default, and the times of the timed lines never go
// back.
class ScriptGrammar {
 public:
  enum class Kind : std::uint8_t { kNothing, kSetup, kTimed };
  // One line without its line feed: kNothing for an empty line or a comment;
  // a set-up line changes `setup` (none: the set-up is over), a timed line
  // fills `action` but for its line number. Nothing at a bad line, and
  // `error` says what is wrong with it.
  std::optional<Kind> Parse(std::string_view line, ScriptSetup* setup, ScriptAction& action,
                            std::string& error);
  // Goes on after timed lines read elsewhere, the last of them at `time`.
  void ResumeAfter(Millis time) { last_time_ = time; }

 private:
  bool rooms_given_ = false;
  Millis last_time_ = 0;
  std::vector<Word> words_;  // of the line being read, kept for their room
};

// One action as the script writes it, without its time ("say \"Ann\" \"hi\"",
// "client-hang 1.5").
std::optional<ScriptAction> ParseAction(std::string_view text, std::string& error);

// The verbs, their usage and what they do, one a line, for a help text.
std::string VerbHelp();

}  // namespace rovanta
