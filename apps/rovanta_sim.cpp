// rovanta-sim: runs Rovanta in virtual time against the stand-in client and
// prints what it did, one event a line.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "core/quoted.h"
#include "rovanta_config.h"
#include "sim/script_reader.h"
#include "sim/simulator.h"

namespace {

constexpr const char* kUsage =
    "usage: rovanta-sim [SCRIPT]\n"
    "       rovanta-sim --help | --version\n"
    "Runs Rovanta in virtual time on a simulated desktop with a stand-in chat client,\n"
    "driven by the timed actions of SCRIPT (standard input when absent or \"-\"), and\n"
    "writes the trace of what the program did to standard output.\n"
    "The script is read as it runs, so its length costs no memory. A bad line stops\n"
    "everything before anything runs when SCRIPT is a file (it is checked whole\n"
    "first). From standard input, the first 4 MiB are checked before anything runs\n"
    "(all of any usual script), or what came before the input first paused with an\n"
    "action come (a script written as it runs: each action then runs as soon as its\n"
    "line has come); a bad line beyond them stops the run as soon as it is read,\n"
    "after the trace of what ran before it. A line longer than 64 MiB (more than any\n"
    "line can mean) is refused as a bad line.\n"
    "One run at a time keeps its files in a state-dir: a run whose state-dir is in\n"
    "use by another ends at once.\n"
    "Exit status: 0 when the run ended, 2 when the script is bad or cannot be read,\n"
    "or its state-dir is in use.\n";

// How much of a script that cannot be read twice is checked before it runs,
// and how long a pause in it lets it run with less.
constexpr std::size_t kCheckedAhead = 4 << 20;
constexpr int kInputPause = 200;  // milliseconds

int Refuse(const rovanta::ScriptError& error, std::string_view name) {
  if (error.line == 0) {
    std::cerr << "rovanta-sim: cannot read " << rovanta::QuoteForMessage(name) << ": "
              << error.what << "\n";
  } else {
    std::cerr << "rovanta-sim: line " << error.line << ": " << error.what << "\n";
  }
  return 2;
}

// Runs the actions of `feed` after `setup`; `reader` tells of a bad line met
// while running.
int RunFeed(const rovanta::ScriptSetup& setup, rovanta::ActionFeed& feed,
            const rovanta::ScriptReader& reader, std::string_view name) {
  try {
    rovanta::RunSimulation(setup, feed, std::cout);
  } catch (const rovanta::StateDirInUse& in_use) {
    std::cerr << "rovanta-sim: the state-dir " << rovanta::QuoteForMessage(in_use.folder)
              << " is in use by another run of Rovanta\n";
    return 2;
  }
  std::cout.flush();
  if (reader.Failed()) return Refuse(reader.Error(), name);
  return 0;
}

int Run(rovanta::LineSource& lines, std::string_view name) {
  rovanta::ScriptReader reader(lines);
  rovanta::ScriptSetup setup;
  if (!reader.ReadSetup(setup)) return Refuse(reader.Error(), name);
  return RunFeed(setup, reader, reader, name);
}

// Runs what a check kept, then the lines of `rest`, which start after it
// (with nothing kept, at the script's start).
int RunChecked(rovanta::CheckedScript& checked, rovanta::LineSource& rest, std::string_view name) {
  rovanta::CheckedFeed feed(checked.kept, rest);
  return RunFeed(checked.setup, feed, feed.Rest(), name);
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  if (argc > 2) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string_view arg = argc == 2 ? argv[1] : "-";
  if (arg == "--version") {
    std::cout << "rovanta-sim " << rovanta::kVersion << "\n";
    return 0;
  }
  if (arg == "--help" || arg == "-h") {
    std::cout << kUsage << "\n" << rovanta::VerbHelp();
    return 0;
  }
  const bool from_stdin = arg == "-";
  const std::string_view name = from_stdin ? "standard input" : arg;
  std::FILE* file = stdin;
  if (!from_stdin) {
    std::error_code ec;
    if (std::filesystem::is_directory(std::filesystem::path(std::string(arg)), ec)) {
      return Refuse({0, "it is a folder, not a script"}, name);
    }
    file = std::fopen(std::string(arg).c_str(), "rb");
    if (file == nullptr) return Refuse({0, std::strerror(errno)}, name);
  } else {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
  }

  // A script that can be read again is checked whole first, then run: its
  // first actions as the check kept them, the rest read again from the file.
  const long start = std::ftell(file);
  if (start >= 0 && std::fseek(file, start, SEEK_SET) == 0) {
    rovanta::CheckedScript checked(rovanta::kKeptScriptBytes);
    {
      rovanta::FileLines lines({}, file);
      if (auto error = rovanta::CheckScript(lines, checked)) return Refuse(*error, name);
    }
    std::clearerr(file);
    if (checked.resume_at <= static_cast<std::uint64_t>(LONG_MAX - start) &&
        std::fseek(file, start + static_cast<long>(checked.resume_at), SEEK_SET) == 0) {
      rovanta::FileLines rest({}, file, checked.kept.LastLine());
      return RunChecked(checked, rest, name);
    }
    if (std::fseek(file, start, SEEK_SET) != 0) return Refuse({0, std::strerror(errno)}, name);
    rovanta::FileLines lines({}, file);
    return Run(lines, name);
  }

  // Otherwise what can be held is checked before anything runs, up to the end
  // of a line, and the rest as it comes. A stream written as it runs (a
  // script piped in by hand or by another program) runs once it pauses with
  // an action come: what came by then is checked first.
  std::string ahead;
  char buffer[64 * 1024];
  bool more = true;
  bool line_feed = false;
  std::uint64_t line_feeds = 0;
  std::size_t line_start = 0;  // of the line being read
  auto checked = std::make_unique<rovanta::CheckedScript>(rovanta::kKeptScriptBytes);
  // Checks what came, whole lines only unless that is all there is.
  auto check = [&]() -> std::optional<rovanta::ScriptError> {
    checked = std::make_unique<rovanta::CheckedScript>(rovanta::kKeptScriptBytes);
    const std::size_t whole = more ? ahead.rfind('\n') + 1 : ahead.size();
    rovanta::FileLines lines(std::string(ahead, 0, whole), nullptr);
    return rovanta::CheckScript(lines, *checked);
  };
  bool checked_ahead = false;
  while (more && (ahead.size() < kCheckedAhead || !line_feed)) {
    if (line_feed && !rovanta::InputWaiting(file, kInputPause)) {
      if (auto error = check()) return Refuse(*error, name);
      checked_ahead = !checked->kept.Empty();
      if (checked_ahead) break;  // else the set-up is not over: wait for an action
    }
    const long got = rovanta::ReadSome(file, buffer, sizeof buffer);
    if (got < 0) return Refuse({0, std::strerror(errno)}, name);
    const std::size_t before = ahead.size();
    ahead.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t at = before; (at = ahead.find('\n', at)) != std::string::npos; ++at) {
      ++line_feeds;
      line_start = at + 1;
    }
    line_feed = line_feeds > 0;
    // A stream with no line end is not held without bound.
    if (ahead.size() - line_start > rovanta::kLongestScriptLine)
      return Refuse({line_feeds + 1, rovanta::TooLongLine()}, name);
    more = got > 0;
  }
  if (!checked_ahead) {
    if (auto error = check()) return Refuse(*error, name);
  }
  rovanta::FileLines rest(std::move(ahead), more ? file : nullptr, checked->kept.LastLine(),
                          checked->resume_at);
  rest.ReadAsItComes([] { std::cout.flush(); });
  return RunChecked(*checked, rest, name);
}
