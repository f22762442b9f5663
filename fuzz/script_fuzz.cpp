// The simulator's script reader on any text, and the whole program behind it.
// A script that is refused names a line of it and says what is wrong on one
// line; a script that is taken runs to its end, and its trace holds that
// nobody speaks for anyone else: every chat entry is a line that the member it
// names said (or one of the user's own, under a name the user had), every
// acknowledgement names a member with an entry, every IM entry holds lines of
// its senders and the user alone, and every reply goes to a member who sent an
// IM.
//
// To keep each run short a hang is held to half a minute and times to a
// little over two hours (long enough for the idle clock to carry its minutes
// into hours), and an end comes a second after the last action. Nothing is
// kept on disk: a folder named in the script is not used.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "program/client/announcements.h"
#include "core/quoted.h"
#include "core/text.h"
#include "sim/script_reader.h"
#include "sim/simulator.h"
#include "world/client_text.h"

namespace {

constexpr rovanta::Millis kLatest = (2 * 3600 + 300) * 1000;
constexpr rovanta::Millis kLongestHang = 30000;

[[noreturn]] void Fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "%s\n%s\n", what, detail.substr(0, 400).c_str());
  std::abort();
}

// As the client holds a text: in its code page, back in UTF-8.
std::string AsHeld(const std::string& text) {
  return rovanta::AnsiToUtf8(rovanta::Utf8ToAnsi(text));
}
std::string ShownAsName(const std::string& name) {
  return rovanta::AnsiToUtf8(rovanta::ShownName(rovanta::Utf8ToAnsi(name)));
}
std::string ShownAsLine(const std::string& text) {
  return rovanta::AnsiToUtf8(rovanta::OneLine(rovanta::Utf8ToAnsi(text)));
}
std::string Entities(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
  }
  return out;
}

// The screen name in a welcome caption, as the program reads it; none if the
// caption is no welcome.
std::optional<std::string> NameInWelcome(const std::string& caption) {
  const std::string prefix = "Welcome, ";
  if (caption.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  const std::size_t bang = caption.find('!', prefix.size());
  return caption.substr(prefix.size(),
                        bang == std::string::npos ? std::string::npos : bang - prefix.size());
}

// Everyone who may be named, from the script.
struct Cast {
  std::set<std::pair<std::string, std::string>> said;  // shown name, shown line
  std::set<std::string> users;      // the user's names as the panes show them
  std::set<std::string> im_names;   // the IM senders as the panes show them
  std::set<std::string> im_windows; // the IM senders as their windows hold them
  std::set<std::string> greeted;    // what may follow "loaded · ", lower-cased
};

Cast CastOf(const rovanta::Script& script) {
  Cast cast;
  const rovanta::ClientSetup& setup = script.setup.client_setup;
  const auto user = [&](const std::string& name, const std::optional<std::string>& caption) {
    cast.users.insert(ShownAsName(name));
    if (caption) cast.greeted.insert(rovanta::LowerLatin1(AsHeld(*caption)));
  };
  user(setup.screen_name,
       NameInWelcome(setup.welcome_caption.value_or("Welcome, " + setup.screen_name + "!")));
  cast.greeted.insert("");
  using rovanta::WorldEventKind;
  for (const rovanta::ScriptAction& action : script.actions) {
    if (action.verb != rovanta::Verb::kWorldEvent) continue;
    const rovanta::WorldEvent& a = action.event;
    if (a.kind == WorldEventKind::kSay) cast.said.insert({ShownAsName(a.name), ShownAsLine(a.text)});
    if (a.kind == WorldEventKind::kIm) {
      cast.im_names.insert(ShownAsName(a.name));
      cast.im_windows.insert(AsHeld(a.name));
    }
    if (a.kind == WorldEventKind::kSignOn) user(a.name, NameInWelcome("Welcome, " + a.name + "!"));
  }
  return cast;
}

struct TraceLine {
  std::string kind;
  std::vector<std::string> strings;
};

TraceLine Parse(const std::string& line) {
  TraceLine out;
  std::size_t i = line.find(' ');
  if (i == std::string::npos) Fail("a trace line without a kind", line);
  const std::size_t end = line.find(' ', i + 1);
  out.kind = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
  for (i = end; i != std::string::npos && i < line.size();) {
    if (line[i] != '"') {
      ++i;
      continue;
    }
    std::string s;
    if (!rovanta::Unquote(line, i, s).empty()) Fail("a trace string that does not read back", line);
    out.strings.push_back(std::move(s));
  }
  return out;
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

void CheckWhoSaidWhat(const Cast& cast, const std::string& trace) {
  const std::string d1(rovanta::kDecoration);
  const std::string ack_end = " message logged ";
  std::set<std::string> acknowledgeable;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const TraceLine t = Parse(line);
    if (t.kind == "log" && t.strings.size() == 3 && t.strings[0] == "chatroom") {
      const std::string& name = t.strings[1];
      if (!cast.said.count({name, t.strings[2]}) && !cast.users.count(name)) {
        Fail("a chat entry that nobody said", line);
      }
      acknowledgeable.insert(d1 + Entities(rovanta::LowerLatin1(name)) + ack_end);
    } else if (t.kind == "log" && t.strings.size() == 3 && t.strings[0] == "im answer") {
      const std::string& conversation = t.strings[2];
      for (std::size_t at = 0, end; (end = conversation.find("\r\n", at)) != std::string::npos;
           at = end + 2) {
        const std::size_t cut = conversation.find(":\t", at);
        if (cut == std::string::npos || cut > end) Fail("an IM line without a sender", line);
        const std::string who = conversation.substr(at, cut - at);
        if (!cast.im_names.count(who) && !cast.users.count(who)) {
          Fail("an IM entry with a line of someone who sent none", line);
        }
      }
    } else if ((t.kind == "chat" || t.kind == "chat-other") && !t.strings.empty() &&
               EndsWith(t.strings.back(), ack_end)) {
      const std::string& text = t.strings.back();
      const std::size_t from = text.find(d1);
      if (from == std::string::npos) Fail("a line without its decoration", line);
      const std::string rest = text.substr(from);
      if (acknowledgeable.count(rest)) continue;
      // The greeting, the advertisement and the farewell end with the user's
      // name, which may end as an acknowledgement does.
      bool greeting = false;
      for (const std::string& name : cast.greeted) {
        greeting = greeting || rest == d1 + "loaded · " + name || rest == d1 + "unloaded · " + name;
      }
      if (!greeting) Fail("an acknowledgement for no entry", line);
    } else if (t.kind == "im-reply" && !t.strings.empty()) {
      if (!cast.im_windows.count(t.strings[0])) Fail("a reply to someone who sent no IM", line);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  rovanta::ScriptError error;
  std::optional<rovanta::Script> script = rovanta::ParseScript(in, error);
  if (!script) {
    if (error.line < 1 || error.what.empty()) Fail("a refusal names no line or no reason");
    if (error.what.find('\n') != std::string::npos) Fail("a refusal takes more than a line");
    return 0;
  }

  script->setup.state_dir.reset();
  rovanta::Millis last = 0;
  for (rovanta::ScriptAction& action : script->actions) {
    action.time = std::min(action.time, kLatest);  // keeps the order
    action.event.duration = std::min(action.event.duration, kLongestHang);
    last = action.time;
  }
  rovanta::ScriptAction end;
  end.verb = rovanta::Verb::kEnd;
  end.time = last + 1000;
  script->actions.push_back(end);

  std::ostringstream trace;
  rovanta::RunSimulation(*script, trace);
  const std::string out = trace.str();
  if (out.size() < 4 || out.back() != '\n') Fail("the trace does not end with a line");
  const std::size_t from = out.rfind('\n', out.size() - 2);
  const std::string tail = out.substr(from == std::string::npos ? 0 : from + 1);
  if (tail.find(" end\n") == std::string::npos && tail.find(" exit\n") == std::string::npos) {
    Fail("the run did not end with its end or the program's exit");
  }
  CheckWhoSaidWhat(CastOf(*script), out);
  return 0;
}
