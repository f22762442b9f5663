#include "sim/script.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>

#include "shell/menu_table.h"
#include "shell/program.h"
#include "sim/trace.h"
#include "state/settings.h"

namespace rovanta {
namespace {

struct Bad {
  std::string what;
};

// A name from the script as an error message shows it: in single quotes, its
// control characters escaped, and cut short, so that the message stays one
// readable line whatever the script holds.
std::string Shown(std::string_view name) {
  constexpr std::size_t kLongest = 40;
  std::size_t end = std::min(name.size(), kLongest);
  // Never cut a UTF-8 sequence in two.
  while (end < name.size() && end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
    --end;
  }
  return QuoteForMessage(name.substr(0, end)) + (end < name.size() ? "..." : "");
}

// Splits the rest of a line into bare words and quoted strings.
struct Token {
  bool quoted;
  std::string text;
};

std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (i < s.size()) {
    if (blank(s[i])) {
      ++i;
      continue;
    }
    if (s[i] != '"') {
      std::size_t end = i;
      while (end < s.size() && !blank(s[end])) {
        if (s[end] == '"') throw Bad{"a quote inside a word"};
        ++end;
      }
      tokens.push_back({false, std::string(s.substr(i, end - i))});
      i = end;
      continue;
    }
    std::string text;
    if (std::string wrong = Unquote(s, i, text); !wrong.empty()) throw Bad{std::move(wrong)};
    if (i < s.size() && !blank(s[i])) throw Bad{"no blank after a string"};
    tokens.push_back({true, std::move(text)});
  }
  return tokens;
}

// A decimal number of seconds with at most three decimals, as milliseconds.
std::optional<Millis> ParseSeconds(std::string_view s) {
  if (s.empty()) return std::nullopt;
  Millis whole = 0;
  std::size_t i = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    if (whole > 1'000'000'000'000LL) return std::nullopt;
    whole = whole * 10 + (s[i] - '0');
    ++i;
  }
  if (i == 0) return std::nullopt;
  Millis frac = 0;
  if (i < s.size()) {
    if (s[i] != '.') return std::nullopt;
    ++i;
    int digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      if (++digits > 3) return std::nullopt;
      frac = frac * 10 + (s[i] - '0');
      ++i;
    }
    if (digits == 0 || i != s.size()) return std::nullopt;
    while (digits++ < 3) frac *= 10;
  }
  return whole * 1000 + frac;
}

// A whole number in plain decimal digits, at most `largest`.
std::optional<std::uint64_t> ParseCount(std::string_view s, std::uint64_t largest) {
  if (s.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    if (n > largest) return std::nullopt;
  }
  return n;
}

std::optional<Millis> ParseTimeOfDay(std::string_view s) {
  // HH:MM:SS, with .mmm optional.
  if (s.size() < 8 || s[2] != ':' || s[5] != ':') return std::nullopt;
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
    auto frac = ParseSeconds(std::string("0") + std::string(s.substr(8)));
    if (!frac || s[8] != '.') return std::nullopt;
    ms = *frac;
  }
  return ((h * 60 + m) * 60 + sec) * 1000LL + ms;
}

// A control as the script names it: "Label1" (of the main window), "Form1"
// (a window's bare area) or "Form9.Label1".
bool ParseControl(const std::string& name, FormId& form, std::string& control) {
  const std::size_t dot = name.find('.');
  if (dot != std::string::npos) {
    auto f = FormFromName(name.substr(0, dot));
    if (!f) return false;
    form = *f;
    control = name.substr(dot + 1);
    if (control.empty()) return false;
  } else if (auto f = FormFromName(name)) {
    form = *f;
    control.clear();
  } else {
    form = FormId::Form1;
    control = name;
  }
  return Program::HasControl(form, control);
}

// Large enough for any pane or delay, small enough that adding times never
// overflows.
constexpr std::uint64_t kLargestCount = 1'000'000'000'000ULL;

constexpr std::string_view kQueries[] = {"clock",  "title", "colour",  "timers", "scanning",
                                         "log",    "windows", "menu"};

void Expect(const std::vector<Token>& args, std::size_t count, std::string_view usage) {
  if (args.size() != count) throw Bad{"expected: " + std::string(usage)};
}
const std::string& Word(const Token& t, std::string_view what) {
  if (t.quoted) throw Bad{std::string(what) + " is a name, not a string"};
  return t.text;
}
const std::string& String(const Token& t, std::string_view what) {
  if (!t.quoted) throw Bad{std::string(what) + " must be a string in double quotes"};
  return t.text;
}

void ParseSetup(const std::string& verb, const std::vector<Token>& args, ScriptSetup& setup,
                bool& rooms_given) {
  ClientSetup& c = setup.client_setup;
  const auto rooms = [&]() -> std::vector<std::string>& {
    if (!rooms_given) c.rooms.clear();
    rooms_given = true;
    return c.rooms;
  };
  if (verb == "client") {
    Expect(args, 1, "client off");
    if (Word(args[0], "the argument") != "off") throw Bad{"expected: client off"};
    setup.client = false;
  } else if (verb == "screen-name") {
    Expect(args, 1, "screen-name \"NAME\"");
    c.screen_name = String(args[0], "the name");
  } else if (verb == "welcome-caption") {
    Expect(args, 1, "welcome-caption \"CAPTION\"");
    c.welcome_caption = String(args[0], "the caption");
  } else if (verb == "no-welcome") {
    Expect(args, 0, "no-welcome");
    c.welcome = false;
  } else if (verb == "room") {
    Expect(args, 1, "room \"NAME\"");
    rooms().push_back(String(args[0], "the room"));
  } else if (verb == "no-room") {
    Expect(args, 0, "no-room");
    rooms().clear();
  } else if (verb == "start-time") {
    Expect(args, 1, "start-time HH:MM:SS.mmm");
    auto t = ParseTimeOfDay(Word(args[0], "the time"));
    if (!t) throw Bad{"expected: start-time HH:MM:SS.mmm"};
    setup.start_time_of_day = *t;
  } else if (verb == "pane-limit") {
    Expect(args, 1, "pane-limit N");
    auto n = ParseCount(Word(args[0], "the limit"), kLargestCount);
    if (!n || *n < 1) throw Bad{"expected: pane-limit N, N a whole number at least 1"};
    setup.pane_limit = static_cast<std::size_t>(*n);
  } else if (verb == "im-build") {
    Expect(args, 1, "im-build MS");
    auto ms = ParseCount(Word(args[0], "the milliseconds"), kLargestCount);
    if (!ms) throw Bad{"expected: im-build MS, MS a whole number of milliseconds"};
    setup.im_build = static_cast<Millis>(*ms);
  } else if (verb == "state-dir") {
    Expect(args, 1, "state-dir \"PATH\"");
    const std::string& path = String(args[0], "the folder");
    if (path.empty()) throw Bad{"the folder is empty"};
    // A NUL would cut the path short where the file system reads it.
    if (path.find('\0') != std::string::npos) throw Bad{"the folder holds a NUL byte"};
    setup.state_dir = path;
  } else {
    throw Bad{"unknown set-up line " + Shown(verb)};
  }
}

ScriptAction ParseAction(const std::string& verb, const std::vector<Token>& args) {
  ScriptAction a;
  a.verb = verb;
  if (verb == "menu") {
    Expect(args, 1, "menu NAME");
    a.name = Word(args[0], "the item");
    if (FindMenuItem(a.name) == nullptr) throw Bad{"unknown menu item " + Shown(a.name)};
  } else if (verb == "click" || verb == "hover" || verb == "press") {
    Expect(args, 1, verb + " CONTROL");
    a.name = Word(args[0], "the control");
    std::string control;
    if (!ParseControl(a.name, a.form, control)) throw Bad{"unknown control " + Shown(a.name)};
    a.name = control;
  } else if (verb == "type") {
    Expect(args, 2, "type FORM \"TEXT\"");
    auto form = FormFromName(Word(args[0], "the form"));
    if (!form || !(*form == FormId::Form4 || *form == FormId::Form5 || *form == FormId::Form6 ||
                   *form == FormId::Form7 || *form == FormId::Form8 || *form == FormId::Form10)) {
      throw Bad{Shown(args[0].text) + " is no settings panel"};
    }
    a.form = *form;
    a.text = String(args[1], "the text");
  } else if (verb == "say" || verb == "im") {
    Expect(args, 2, verb + " \"NAME\" \"TEXT\"");
    a.name = String(args[0], "the name");
    a.text = String(args[1], "the text");
  } else if (verb == "room-open" || verb == "signon") {
    Expect(args, 1, verb + " \"NAME\"");
    a.name = String(args[0], "the name");
  } else if (verb == "room-close" || verb == "signoff" || verb == "client-notice" ||
             verb == "client-ignore-keywords" || verb == "end") {
    Expect(args, 0, verb);
  } else if (verb == "client-hang") {
    Expect(args, 1, "client-hang SECONDS");
    auto d = ParseSeconds(Word(args[0], "the seconds"));
    if (!d) throw Bad{"expected: client-hang SECONDS"};
    a.duration = *d;
  } else if (verb == "show") {
    if (args.empty()) throw Bad{"expected: show WHAT"};
    a.name = Word(args[0], "the query");
    if (a.name == "setting") {
      Expect(args, 2, "show setting NAME");
      a.text = Word(args[1], "the setting");
      if (!SettingFromName(a.text)) throw Bad{"unknown setting " + Shown(a.text)};
    } else {
      bool known = false;
      for (auto q : kQueries) known = known || q == a.name;
      if (!known) throw Bad{"unknown query " + Shown(a.name)};
      Expect(args, 1, "show " + a.name);
    }
  } else {
    throw Bad{"unknown action " + Shown(verb)};
  }
  return a;
}

bool IsSetupVerb(const std::string& verb) {
  return verb == "client" || verb == "screen-name" || verb == "welcome-caption" ||
         verb == "no-welcome" || verb == "room" || verb == "no-room" || verb == "start-time" ||
         verb == "pane-limit" || verb == "im-build" || verb == "state-dir";
}

}  // namespace

std::optional<Script> ParseScript(std::istream& in, ScriptError& error) {
  Script script;
  bool rooms_given = false;
  Millis last_time = 0;
  std::string raw;
  int number = 0;
  try {
    while (std::getline(in, raw)) {
      ++number;
      std::string_view line(raw);
      const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
      while (!line.empty() && blank(line.front())) line.remove_prefix(1);
      while (!line.empty() && blank(line.back())) line.remove_suffix(1);
      if (line.empty() || line.front() == '#') continue;

      std::size_t word_end = 0;
      while (word_end < line.size() && !blank(line[word_end])) ++word_end;
      const std::string first(line.substr(0, word_end));
      const std::string_view rest = line.substr(word_end);

      if (auto time = ParseSeconds(first)) {
        if (*time < last_time) throw Bad{"the time goes back"};
        last_time = *time;
        std::string_view body = rest;
        while (!body.empty() && blank(body.front())) body.remove_prefix(1);
        std::size_t verb_end = 0;
        while (verb_end < body.size() && !blank(body[verb_end])) ++verb_end;
        const std::string verb(body.substr(0, verb_end));
        if (verb.empty()) throw Bad{"a time with no action"};
        ScriptAction action = ParseAction(verb, Tokenize(body.substr(verb_end)));
        action.line = number;
        action.time = *time;
        script.actions.push_back(std::move(action));
      } else if (std::isdigit(static_cast<unsigned char>(first[0])) || first[0] == '-' ||
                 first[0] == '.' || first[0] == '+') {
        throw Bad{"a malformed time " + Shown(first)};
      } else if (IsSetupVerb(first)) {
        if (!script.actions.empty()) throw Bad{"a set-up line after a timed line"};
        ParseSetup(first, Tokenize(rest), script.setup, rooms_given);
      } else {
        throw Bad{"neither a set-up line nor a timed line: " + Shown(first)};
      }
    }
  } catch (const Bad& bad) {
    error.line = number;
    error.what = bad.what;
    return std::nullopt;
  }
  return script;
}

}  // namespace rovanta
