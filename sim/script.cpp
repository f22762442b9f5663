#include "sim/script.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "core/quoted.h"
#include "core/words.h"
#include "program/shell/layout.h"
#include "program/shell/menu_table.h"
#include "program/shell/program.h"
#include "world/trace.h"
#include "program/state/away_setting.h"
#include "program/state/settings.h"

namespace rovanta {
namespace {

struct Bad {
  std::string what;
};

// A name from the script as an error message shows it: quoted, its
// control characters escaped, and cut short, so that the message stays one
// readable line whatever the script holds.
std::string Shown(std::string_view name) {
  constexpr std::size_t kLongest = 40;
  // The byte at `end` is the first one left out. If byte 39 starts a two-byte character and byte
  // 40 continues it, the loop steps back from 40 to 39 and the whole character is dropped.
  std::size_t end = std::min(name.size(), kLongest);
  // Never cut a UTF-8 sequence in two.
  while (end < name.size() && end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
    --end;
  }
  return QuoteForMessage(name.substr(0, end)) + (end < name.size() ? "..." : "");
}

// The words of the rest of a line, into `words` (kept from line to line, so
// that their room is made once).
const std::vector<Word>& Tokenize(std::string_view s, std::vector<Word>& words) {
  std::string error;
  if (!SplitWords(s, words, error)) throw Bad{std::move(error)};
  // This is the caller's own buffer, so the reference holds only until the next line is split into
  // it.
  return words;
}

// A whole number in plain decimal digits, at most `largest`.
std::optional<std::uint64_t> ParseCount(std::string_view s, std::uint64_t largest) {
  // Without this test an empty text would pass the loop and count as 0.
  if (s.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after each digit, so that n is at most `largest` before it is multiplied again. With
    // kLargestCount the product stays near 10^13, far inside 64 bits, and a very long row of
    // digits is refused instead of wrapping round.
    if (n > largest) return std::nullopt;
  }
  return n;
}

// The result is in milliseconds since midnight: 01:02:03 gives (1 * 60 + 2) * 60 + 3 = 3723
// seconds, so 3723000.
std::optional<Millis> ParseTimeOfDay(std::string_view s) {
  // HH:MM:SS, with .mmm optional.
  if (s.size() < 8 || s[2] != ':' || s[5] != ':') return std::nullopt;
  // Gives -1 for anything but two digits, which the range test below refuses along with values too
  // large. The size test above keeps every index used here inside the text.
  const auto two = [&](std::size_t at) -> int {
    if (!std::isdigit(static_cast<unsigned char>(s[at])) ||
        !std::isdigit(static_cast<unsigned char>(s[at + 1])))
      return -1;
    return (s[at] - '0') * 10 + (s[at + 1] - '0');
  };
  const int h = two(0), m = two(3), sec = two(6);
  if (h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59) return std::nullopt;
  Millis ms = 0;
  if (s.size() > 8) {
    // The leading 0 makes ".250" into "0.250" for ParseSeconds. The test of s[8] is needed as
    // well: a ninth digit in place of the point would otherwise be handed over as whole seconds.
    auto frac = ParseSeconds(std::string("0") + std::string(s.substr(8)));
    if (!frac || s[8] != '.') return std::nullopt;
    ms = *frac;
  }
  return ((h * 60 + m) * 60 + sec) * 1000LL + ms;
}

// A control as the script names it: "Label1" (of the main window), "Form1"
// (a window's bare area) or "Form9.Label1".
bool ParseControl(const std::string& name, FormId& form, std::string& control) {
  // Only the first dot separates window and control, so any later dot belongs to the control's
  // name. `form` and `control` may have been written even when the answer is false.
  const std::size_t dot = name.find('.');
  if (dot != std::string::npos) {
    auto f = FormFromName(name.substr(0, dot));
    if (!f) return false;
    form = *f;
    control = name.substr(dot + 1);
    // "Form1." is refused here, since an empty control would otherwise mean the window's bare
    // area.
    if (control.empty()) return false;
  } else if (auto f = FormFromName(name)) {
    form = *f;
    control.clear();
  } else {
    // Reached only when the bare word is no window's name. A main-window control that shared its
    // name with a window would have to be written with "Form1." in front.
    form = FormId::Form1;
    control = name;
  }
  return Program::HasControl(form, control);
}

// Large enough for any pane or delay, small enough that adding times never
// overflows.
constexpr std::uint64_t kLargestCount = 1'000'000'000'000ULL;

// The set-up lines, the user's actions and the run's own, with the world's
// events between the last two (Verbs).
constexpr VerbInfo kSetupVerbs[] = {
    {"client", Verb::kClient, true, nullptr, "W", "client off", "no client is running at the start"},
    {"screen-name", Verb::kScreenName, true, nullptr, "S", "screen-name \"NAME\"",
     "the user is signed on as NAME"},
    {"welcome-caption", Verb::kWelcomeCaption, true, nullptr, "S", "welcome-caption \"CAPTION\"",
     "the welcome window has exactly this caption"},
    {"no-welcome", Verb::kNoWelcome, true, nullptr, "", "no-welcome", "there is no welcome window"},
    {"room", Verb::kRoom, true, nullptr, "S", "room \"NAME\"",
     "a chat room of that name is open (the first such line's on top)"},
    {"no-room", Verb::kNoRoom, true, nullptr, "", "no-room", "no chat room is open"},
    {"start-time", Verb::kStartTime, true, nullptr, "W", "start-time HH:MM:SS.mmm",
     "the time of day at virtual time 0"},
    {"pane-limit", Verb::kPaneLimit, true, nullptr, "W", "pane-limit N",
     "the client keeps at most the last N characters of every room's pane"},
    {"im-build", Verb::kImBuild, true, nullptr, "W", "im-build MS",
     "the client builds a new IM window in steps MS milliseconds apart"},
    {"state-dir", Verb::kStateDir, true, nullptr, "S", "state-dir \"PATH\"",
     "the program keeps its message log and settings in the folder PATH"},
};
constexpr VerbInfo kUserVerbs[] = {
    {"menu", Verb::kMenu, false, nullptr, "W", "menu NAME",
     "the user chooses the menu item with that control name"},
    {"click", Verb::kClick, false, nullptr, "W", "click CONTROL", "a click on a control"},
    {"hover", Verb::kHover, false, nullptr, "W", "hover CONTROL",
     "the mouse moves over a control or a window's bare area"},
    {"press", Verb::kPress, false, nullptr, "W", "press CONTROL",
     "a mouse button is pressed on a control"},
    {"type", Verb::kType, false, nullptr, "WS", "type FORM \"TEXT\"",
     "the user replaces the text of a panel's text box"},
    {"user-input", Verb::kUserInput, false, nullptr, "", "user-input",
     "the user pressed a key or moved the mouse somewhere on the desktop"},
    {"screen-lock", Verb::kScreenLock, false, nullptr, "", "screen-lock",
     "the user's session was locked"},
    {"screen-unlock", Verb::kScreenUnlock, false, nullptr, "", "screen-unlock",
     "the user's session was unlocked"},
    // Its words are checked by ParseAwayAfter: the minutes, then any number of modes.
    {"away-after", Verb::kAwayAfter, false, nullptr, "", "away-after MINUTES NAME ...",
     "Rovanta goes away by itself after MINUTES minutes without input, turning on the modes "
     "named by their menu items (0: never)"},
};
constexpr VerbInfo kRunVerbs[] = {
    {"show", Verb::kShow, false, nullptr, "WW?", "show WHAT", "writes state to the trace"},
    {"end", Verb::kEnd, false, nullptr, "", "end", "the run stops here"},
};

// Built once, at the first call, and not changed afterwards: FindVerb hands out pointers into this
// vector, and growing it later would leave them dangling.
const std::vector<VerbInfo>& Verbs() {
  static const std::vector<VerbInfo> verbs = [] {
    std::vector<VerbInfo> all(std::begin(kSetupVerbs), std::end(kSetupVerbs));
    all.insert(all.end(), std::begin(kUserVerbs), std::end(kUserVerbs));
    for (const WorldEventRow& row : WorldEventRows()) {
      // All world events share one Verb value, so the pointer to the row is what tells them apart
      // in ParseTimed. It requires the world's rows to stay in place as long as this table is
      // used.
      all.push_back({row.name, Verb::kWorldEvent, false, &row, row.args, row.usage, row.what});
    }
    all.insert(all.end(), std::begin(kRunVerbs), std::end(kRunVerbs));
    return all;
  }();
  return verbs;
}

struct QueryName {
  std::string_view name;
  Query query;
};
constexpr QueryName kQueries[] = {
    {"clock", Query::kClock},       {"title", Query::kTitle},     {"colour", Query::kColour},
    {"timers", Query::kTimers},     {"scanning", Query::kScanning}, {"log", Query::kLog},
    {"setting", Query::kSetting},   {"windows", Query::kWindows}, {"menu", Query::kMenu},
};

// The arguments as the verb's row says: so many, each a word or a string.
void CheckShape(const VerbInfo& verb, const std::vector<Word>& args) {
  // Once this has passed, the callers index args[0] and args[1] as the shape allows, without
  // testing the size again.
  if (!FitsShape(verb.args, args)) throw Bad{"expected: " + std::string(verb.usage)};
}

void ParseSetup(const VerbInfo& verb, const std::vector<Word>& args, ScriptSetup& setup,
                bool& rooms_given) {
  CheckShape(verb, args);
  ClientSetup& c = setup.client_setup;
  // The first "room" or "no-room" line throws away the default rooms, and later ones work on what
  // the script has built. "room A", "room B" leaves A and B; a "no-room" after them empties the
  // list, and a further "room C" leaves C alone.
  const auto rooms = [&]() -> std::vector<std::string>& {
    if (!rooms_given) c.rooms.clear();
    rooms_given = true;
    return c.rooms;
  };
  switch (verb.verb) {
    case Verb::kClient:
      if (args[0].text != "off") throw Bad{"expected: client off"};
      setup.client = false;
      break;
    case Verb::kScreenName: c.screen_name = args[0].text; break;
    case Verb::kWelcomeCaption: c.welcome_caption = args[0].text; break;
    case Verb::kNoWelcome: c.welcome = false; break;
    case Verb::kRoom: rooms().push_back(args[0].text); break;
    case Verb::kNoRoom: rooms().clear(); break;
    case Verb::kStartTime: {
      auto t = ParseTimeOfDay(args[0].text);
      if (!t) throw Bad{"expected: start-time HH:MM:SS.mmm"};
      setup.start_time_of_day = *t;
      break;
    }
    case Verb::kPaneLimit: {
      auto n = ParseCount(args[0].text, kLargestCount);
      // Zero is refused here, while im-build below accepts it as "at once".
      if (!n || *n < 1) throw Bad{"expected: pane-limit N, N a whole number at least 1"};
      setup.pane_limit = static_cast<std::size_t>(*n);
      break;
    }
    case Verb::kImBuild: {
      auto ms = ParseCount(args[0].text, kLargestCount);
      if (!ms) throw Bad{"expected: im-build MS, MS a whole number of milliseconds"};
      setup.im_build = static_cast<Millis>(*ms);
      break;
    }
    case Verb::kStateDir: {
      const std::string& path = args[0].text;
      if (path.empty()) throw Bad{"the folder is empty"};
      // A NUL would cut the path short where the file system reads it.
      if (path.find('\0') != std::string::npos) throw Bad{"the folder holds a NUL byte"};
      setup.state_dir = path;
      break;
    }
    default: throw Bad{"not a set-up line: " + std::string(verb.name)};
  }
}

// away-after's words: MINUTES, then the menu items of the modes to turn on,
// as the setting's text.
std::string ParseAwayAfter(const std::vector<Word>& args) {
  for (const Word& word : args) {
    if (word.quoted) throw Bad{"expected: away-after MINUTES NAME ..., every word bare"};
  }
  if (args.empty() || !ParseAwayMinutes(args[0].text)) {
    throw Bad{"expected: away-after MINUTES NAME ..., MINUTES a whole number from 0 to " +
              std::to_string(AwaySetting::kMostMinutes)};
  }
  std::string text = args[0].text;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (FindAwayMode(args[i].text) == nullptr) {
      throw Bad{"no mode to turn on away: " + Shown(args[i].text)};
    }
    text.append(" ").append(args[i].text);
  }
  return text;
}

// Fills `a` (all but its time and line) as a fresh action would be, in place.
void ParseTimed(const VerbInfo& verb, const std::vector<Word>& args, ScriptAction& a) {
  a.verb = verb.verb;
  a.form = FormId::Form1;
  a.name.clear();
  a.text.clear();
  a.query = Query::kClock;
  if (verb.world_event != nullptr) {
    std::string error;
    if (!ParseWorldEvent(*verb.world_event, args, a.event, error)) throw Bad{std::move(error)};
    return;
  }
  a.event = WorldEvent{};
  if (verb.verb == Verb::kAwayAfter) {
    a.text = ParseAwayAfter(args);
    return;
  }
  CheckShape(verb, args);
  switch (verb.verb) {
    case Verb::kUserInput:
    case Verb::kScreenLock:
    case Verb::kScreenUnlock: break;
    case Verb::kMenu:
      a.name = args[0].text;
      if (FindMenuItem(a.name) == nullptr) throw Bad{"unknown menu item " + Shown(a.name)};
      break;
    case Verb::kClick:
    case Verb::kHover:
    case Verb::kPress: {
      std::string control;
      if (!ParseControl(args[0].text, a.form, control)) {
        throw Bad{"unknown control " + Shown(args[0].text)};
      }
      a.name = control;
      break;
    }
    case Verb::kType: {
      auto form = FormFromName(args[0].text);
      if (!form || !layout::IsPanel(*form)) {
        throw Bad{Shown(args[0].text) + " is no settings panel"};
      }
      a.form = *form;
      a.text = args[1].text;
      break;
    }
    case Verb::kEnd: break;
    case Verb::kShow: {
      a.name = args[0].text;
      const QueryName* query = nullptr;
      for (const QueryName& q : kQueries) {
        if (q.name == a.name) query = &q;
      }
      if (query == nullptr) throw Bad{"unknown query " + Shown(a.name)};
      a.query = query->query;
      if (a.query == Query::kSetting) {
        if (args.size() != 2) throw Bad{"expected: show setting NAME"};
        a.text = args[1].text;
        if (!SettingFromName(a.text)) throw Bad{"unknown setting " + Shown(a.text)};
      } else if (args.size() != 1) {
        throw Bad{"expected: show " + a.name};
      }
      break;
    }
    default: throw Bad{"not a timed action: " + std::string(verb.name)};
  }
}

// The carriage return counts as blank, so a line from a file with CR LF line ends loses it in
// Trimmed.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result is a view into the caller's text and lasts no longer than that text.
std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && Blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && Blank(line.back())) line.remove_suffix(1);
  return line;
}

// A world event of two strings (say, im: most lines of a long script) read
// straight into the action, without the words in between: false where the
// arguments are anything but two well-formed strings, for the general path
// to read (and to tell what is wrong).
bool ParseTwoStrings(const VerbInfo& verb, std::string_view args, ScriptAction& a) {
  if (verb.world_event == nullptr || verb.world_event->args != "SS") return false;
  std::size_t i = 0;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };  // as between words
  const auto string_at = [&](std::string& out) {
    while (i < args.size() && blank(args[i])) ++i;
    if (i == args.size() || args[i] != '"') return false;
    // A string with escapes is left to the general path.
    const std::size_t end = NextSpecial(args, i + 1);
    if (end == args.size() || args[end] != '"') return false;
    out.clear();
    out.append(args.data() + i + 1, end - i - 1);
    i = end + 1;
    return i == args.size() || blank(args[i]);
  };
  if (!string_at(a.event.name) || !string_at(a.event.text)) return false;
  while (i < args.size() && blank(args[i])) ++i;
  if (i != args.size()) return false;
  a.verb = verb.verb;
  a.form = FormId::Form1;
  a.name.clear();
  a.text.clear();
  a.query = Query::kClock;
  a.event.kind = verb.world_event->kind;
  a.event.duration = 0;
  return true;
}

// A line's time, or -1 where it is none: the usual form (whole seconds and
// three decimals) read here, in line, since every timed line has one; any
// other by ParseSeconds.
Millis TimeOf(std::string_view s) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (s.size() >= 5 && s.size() <= 12 && s[s.size() - 4] == '.') {
    const char* f = s.data() + s.size() - 3;
    if (digit(f[0]) && digit(f[1]) && digit(f[2])) {
      Millis whole = 0;
      std::size_t i = 0;
      for (; i + 4 < s.size() && digit(s[i]); ++i) whole = whole * 10 + (s[i] - '0');
      if (i + 4 == s.size()) return whole * 1000 + (f[0] - '0') * 100 + (f[1] - '0') * 10 + (f[2] - '0');
    }
  }
  const std::optional<Millis> time = ParseSeconds(s);
  return time ? *time : -1;
}

// "VERB ARGUMENTS" as an action, into `action`.
void ParseActionBody(std::string_view body, std::vector<Word>& words, ScriptAction& action) {
  while (!body.empty() && Blank(body.front())) body.remove_prefix(1);
  std::size_t verb_end = 0;
  while (verb_end < body.size() && !Blank(body[verb_end])) ++verb_end;
  const std::string_view name = body.substr(0, verb_end);
  if (name.empty()) throw Bad{"a time with no action"};
  const VerbInfo* verb = FindVerb(name);
  if (verb == nullptr || verb->setup) throw Bad{"unknown action " + Shown(name)};
  if (ParseTwoStrings(*verb, body.substr(verb_end), action)) return;
  ParseTimed(*verb, Tokenize(body.substr(verb_end), words), action);
}

}  // namespace

std::span<const VerbInfo> ScriptVerbs() { return Verbs(); }

const VerbInfo* FindVerb(std::string_view name) {
  // Every line names one: looked up by name rather than walked to.
  static const std::unordered_map<std::string_view, const VerbInfo*> by_name = [] {
    std::unordered_map<std::string_view, const VerbInfo*> all;
    for (const VerbInfo& verb : Verbs()) all.emplace(verb.name, &verb);
    return all;
  }();
  // A script says the same verb line after line: the last one found first.
  thread_local const VerbInfo* last = nullptr;
  const auto same = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)  // a few letters: no call to memcmp
      if (a[i] != b[i]) return false;
    return true;
  };
  if (last != nullptr && same(last->name, name)) return last;
  const auto it = by_name.find(name);
  if (it == by_name.end()) return nullptr;
  last = it->second;
  return last;
}

const VerbInfo& InfoOf(Verb verb) {
  for (const VerbInfo& info : Verbs()) {
    if (info.verb == verb) return info;
  }
  return Verbs().back();  // not reached: every verb has its row
}

std::string VerbHelp() {
  std::string out = "Set-up lines, before the first timed line:\n";
  bool timed = false;
  for (const VerbInfo& verb : Verbs()) {
    // The heading goes in once, before the first timed row. This relies on Verbs() placing the
    // set-up rows ahead of all others.
    if (!verb.setup && !timed) {
      out += "Timed lines, TIME ACTION (seconds from the start, never going back):\n";
      timed = true;
    }
    std::string usage(verb.usage);
    // Pads the usage to 26 characters so that the descriptions line up. The maximum keeps a longer
    // usage whole, where a plain resize would cut it.
    usage.resize(std::max<std::size_t>(usage.size(), 26), ' ');
    out.append("  ").append(usage).append(" ").append(verb.what).append("\n");
  }
  return out;
}

std::optional<ScriptGrammar::Kind> ScriptGrammar::Parse(std::string_view line, ScriptSetup* setup,
                                                        ScriptAction& action, std::string& error) {
  try {
    line = Trimmed(line);
    if (line.empty() || line.front() == '#') return Kind::kNothing;

    std::size_t word_end = 0;
    while (word_end < line.size() && !Blank(line[word_end])) ++word_end;
    const std::string_view first = line.substr(0, word_end);
    const std::string_view rest = line.substr(word_end);

    if (const Millis time = TimeOf(first); time >= 0) {
      if (time < last_time_) throw Bad{"the time goes back"};
      last_time_ = time;
      ParseActionBody(rest, words_, action);
      action.time = time;
      return Kind::kTimed;
    }
    if (std::isdigit(static_cast<unsigned char>(first[0])) || first[0] == '-' ||
        first[0] == '.' || first[0] == '+') {
      throw Bad{"a malformed time " + Shown(first)};
    }
    const VerbInfo* verb = FindVerb(first);
    if (verb == nullptr || !verb->setup) {
      throw Bad{"neither a set-up line nor a timed line: " + Shown(first)};
    }
    if (setup == nullptr) throw Bad{"a set-up line after a timed line"};
    ParseSetup(*verb, Tokenize(rest, words_), *setup, rooms_given_);
    return Kind::kSetup;
  } catch (const Bad& bad) {
    error = bad.what;
    return std::nullopt;
  }
}

std::optional<ScriptAction> ParseAction(std::string_view text, std::string& error) {
  try {
    std::vector<Word> words;
    // No time is read from the text, so `time` and `line` stay 0 and are the caller's to fill in.
    ScriptAction action;
    ParseActionBody(Trimmed(text), words, action);
    return action;
  } catch (const Bad& bad) {
    error = bad.what;
    return std::nullopt;
  }
}

}  // namespace rovanta
