// The kept log and settings when the program's process meets the worst: killed
// right after an acknowledgement, a folder it may not write, a disk that fills.
// Each runs rovanta-sim with state-dir in a process of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/storage_format.h"

namespace rovanta {
namespace {

namespace fs = std::filesystem;

struct Options {
  rlim_t file_size_limit = RLIM_INFINITY;
  rlim_t memory_limit = RLIM_INFINITY;  // of the address space
  bool as_nobody = false;         // when run as root: whose writes the folder refuses
  std::string kill_after;         // SIGKILL once a trace line holds this
};

struct Outcome {
  std::vector<std::string> trace;  // as far as it was read
  std::string errors;
  bool killed = false;
  int exit_code = -1;
};

class SimProcess {
 public:
  SimProcess() {
    std::string name = (fs::temp_directory_path() / "rovanta-process-XXXXXX").string();
    dir_ = mkdtemp(name.data());
    // Readable by whoever the run is started as.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    state_ = dir_ / "state";
    fs::create_directory(state_);
  }
  ~SimProcess() {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir_, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  const fs::path& state() const { return state_; }
  const fs::path& dir() const { return dir_; }

  Outcome Run(const std::string& timed_lines, const Options& options = {}) {
    const fs::path script = dir_ / "script.scn";
    // A run as another user runs a copy of the simulator in this folder, which
    // that user can reach wherever the build lies (a clone in /root).
    std::string program = ROVANTA_SIM;
    if (options.as_nobody && geteuid() == 0) {
      const fs::path copy = dir_ / "rovanta-sim";
      std::error_code ec;
      fs::copy_file(ROVANTA_SIM, copy, fs::copy_options::overwrite_existing, ec);
      fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec, ec);
      program = copy.string();
    }
    std::ofstream(script) << "state-dir \"" << state_.string() << "\"\n" << timed_lines;
    const fs::path errors = dir_ / "errors.txt";
    int out[2];
    if (pipe(out) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      dup2(err, 2);
      rlimit limit{options.file_size_limit, RLIM_INFINITY};
      if (options.file_size_limit != RLIM_INFINITY) setrlimit(RLIMIT_FSIZE, &limit);
      rlimit memory{options.memory_limit, RLIM_INFINITY};
      if (options.memory_limit != RLIM_INFINITY) setrlimit(RLIMIT_AS, &memory);
      if (options.as_nobody && geteuid() == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
      }
      execl(program.c_str(), program.c_str(), script.c_str(), static_cast<char*>(nullptr));
      _exit(126);
    }
    close(out[1]);
    Outcome outcome;
    std::string pending;
    char buffer[4096];
    bool stop = false;
    while (!stop) {
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(n));
      for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
        outcome.trace.push_back(pending.substr(0, end));
        pending.erase(0, end + 1);
        if (!options.kill_after.empty() &&
            outcome.trace.back().find(options.kill_after) != std::string::npos) {
          kill(pid, SIGKILL);
          stop = true;
          break;
        }
      }
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(errors);
    std::ostringstream text;
    text << in.rdbuf();
    outcome.errors = text.str();
    return outcome;
  }

 private:
  fs::path dir_;
  fs::path state_;
};

std::vector<std::string> Grep(const std::vector<std::string>& lines, const std::string& part) {
  std::vector<std::string> found;
  for (const auto& line : lines)
    if (line.find(part) != std::string::npos) found.push_back(line);
  return found;
}

std::size_t Lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// Enough trace after the last acknowledgement to fill any pipe: the run is
// still going when it is killed.
std::string Flood() {
  std::string lines;
  for (int i = 0; i < 3000; ++i) lines += "30 show menu\n";
  return lines;
}

TEST(KeptAcrossAKill, EveryAcknowledgedEntryIsThereOnTheNextStart) {
  SimProcess sim;
  const Outcome killed = sim.Run(
      "3 type Form8 \"-1\"\n"
      "4 menu messageidleon\n"
      "5 menu imansweron\n"
      "10 say \"Ann\" \"trigger here one\"\n"
      "12 im \"Bob\" \"two\"\n"
      "20 say \"Cy\" \"trigger here three\tand a tab\"\n" +
          Flood(),
      {.file_size_limit = RLIM_INFINITY, .as_nobody = false, .kill_after = "cy message logged"});
  ASSERT_TRUE(killed.killed) << "the run ended before it was killed";
  const Outcome next = sim.Run("1 show log\n2 end\n");
  EXPECT_EQ(Grep(next.trace, " log-count "), std::vector<std::string>{"1.000 log-count 3"});
  EXPECT_EQ(Grep(next.trace, " entry 2 "),
            std::vector<std::string>{"1.000 entry 2 \"chatroom\" \"Cy\" \"trigger here three\\tand a tab\""});
  EXPECT_TRUE(Grep(next.trace, "msgbox").empty());
  EXPECT_EQ(next.errors, "");
}

TEST(KeptInAFolderThatCannotBeWritten, TheRunGoesOnWithOneMessage) {
  SimProcess sim;
  ASSERT_EQ(sim.Run("1 im \"Bob\" \"kept\"\n2 menu imansweron\n10 end\n").exit_code, 0);
  for (const auto& e : fs::directory_iterator(sim.state()))
    fs::permissions(e.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(sim.state(), fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  const Outcome run = sim.Run(
      "1 show log\n"
      "2 type Form4 \"away\"\n"
      "3 menu imansweron\n"
      "4 im \"Di\" \"new\"\n"
      "9 menu clearmessages\n"
      "10 im \"Ed\" \"newer\"\n"
      "16 show log\n"
      "17 show setting IdleReason\n"
      "18 menu exit\n",
      {.file_size_limit = RLIM_INFINITY, .as_nobody = true, .kill_after = ""});
  EXPECT_EQ(run.exit_code, 0);
  const auto boxes = Grep(run.trace, " msgbox ");
  ASSERT_EQ(boxes.size(), 1u);
  // Its lock cannot be taken there either: it writes nothing, and says so.
  EXPECT_NE(boxes[0].find("could not lock its data folder " + sim.state().string() +
                          " (Permission denied): it keeps its message log and settings in memory only"),
            std::string::npos) << boxes[0];
  EXPECT_EQ(Lines(run.errors), 1u) << run.errors;
  // What could be read is there; what came later is in memory.
  EXPECT_EQ(Grep(run.trace, " log-count "),
            (std::vector<std::string>{"1.000 log-count 1", "16.000 log-count 1"}));
  EXPECT_EQ(Grep(run.trace, "16.000 entry 0 ").size(), 1u);
  EXPECT_EQ(Grep(run.trace, " setting IdleReason "),
            std::vector<std::string>{"17.000 setting IdleReason \"away\""});
  EXPECT_EQ(Grep(run.trace, " exit").size(), 1u);
}

TEST(KeptOnAFullDisk, NoEntryLeavesTheLogAndTheJournalStaysWhole) {
  SimProcess sim;
  const std::string big(3000, 'x');
  const Outcome run = sim.Run(
      "3 type Form8 \"-1\"\n"
      "4 menu messageidleon\n"
      "10 say \"Ann\" \"trigger here fits\"\n"
      "12 say \"Bob\" \"trigger here " + big + "\"\n"
      "14 say \"Cy\" \"trigger here after\"\n"
      "20 show log\n"
      "21 end\n",
      {.file_size_limit = 2048, .as_nobody = false, .kill_after = ""});
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  EXPECT_EQ(Grep(run.trace, " log-count "), std::vector<std::string>{"20.000 log-count 3"});
  EXPECT_EQ(Grep(run.trace, " msgbox ").size(), 1u);
  EXPECT_EQ(Grep(run.trace, " message logged ").size(), 3u);
  const Outcome next = sim.Run("1 show log\n2 end\n");
  EXPECT_EQ(Grep(next.trace, " log-count "), std::vector<std::string>{"1.000 log-count 1"});
  EXPECT_TRUE(Grep(next.trace, "msgbox").empty()) << next.errors;
}


// A run fed through a pipe, as it goes: its trace goes to a file, its error
// stream is read line by line.
class LiveSim {
 public:
  explicit LiveSim(const fs::path& dir, const std::string& name = "live") {
    out_ = dir / (name + ".trace");
    int in[2], err[2];
    if (pipe(in) != 0 || pipe(err) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(err[1], 2);
      const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      for (int fd : {in[0], in[1], err[0], err[1], out}) close(fd);
      execl(ROVANTA_SIM, ROVANTA_SIM, "-", static_cast<char*>(nullptr));
      _exit(126);
    }
    close(in[0]);
    close(err[1]);
    in_ = in[1];
    err_ = err[0];
  }
  ~LiveSim() {
    CloseInput();
    if (pid_ > 0) Wait();
    if (err_ >= 0) close(err_);
  }
  // The first 4 MiB of a pipe are read before anything runs.
  void Start(const std::string& lines) { Write(lines + std::string(5 << 20, '#') + "\n"); }
  void Write(std::string_view text) {
    while (!text.empty() && in_ >= 0) {
      const ssize_t n = write(in_, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  void CloseInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }
  // Reads the error stream until a line holds `part`: false at its end.
  bool WaitForError(const std::string& part) {
    for (;;) {
      for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
        errors_.push_back(pending_.substr(0, end));
        pending_.erase(0, end + 1);
        if (errors_.back().find(part) != std::string::npos) return true;
      }
      char buffer[4096];
      const ssize_t n = read(err_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      pending_.append(buffer, static_cast<std::size_t>(n));
    }
  }
  int Wait() {
    CloseInput();
    WaitForError("\n");  // the rest of the error stream, to its end
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::vector<std::string> Trace() const {
    std::ifstream in(out_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  fs::path out_;
  pid_t pid_ = -1;
  int in_ = -1, err_ = -1;
  std::string pending_;
  std::vector<std::string> errors_;
};

std::string StateDir(const fs::path& folder) { return "state-dir \"" + folder.string() + "\"\n"; }

// Messages left in one run, each by a member of its own at a time of its own
// (the message idle is switched on before the first).
std::string Messages(const std::string& who, int from, int count) {
  std::string lines = from == 0 ? "3 type Form8 \"-1\"\n4 menu messageidleon\n" : "";
  for (int i = from; i < from + count; ++i) {
    lines += std::to_string(10 + i) + " say \"" + who + "." + std::to_string(i) +
             "\" \"trigger here " + who + " " + std::to_string(i) + "\"\n";
  }
  return lines;
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(OneRunAFolder, OthersStartedMeanwhileEndAtOnceWithOneLine) {
  SimProcess sim;
  LiveSim holder(sim.dir(), "holder");
  holder.Start(StateDir(sim.state()) + Messages("Ann", 0, 5));
  // It holds the folder while it waits for more of its script.
  ASSERT_TRUE(fs::exists(sim.state() / "rovanta.lock") || [&] {
    for (int i = 0; i < 6000 && !fs::exists(sim.state() / "rovanta.lock"); ++i) usleep(10000);
    return fs::exists(sim.state() / "rovanta.lock");
  }());
  for (int i = 0; i < 20 && Slurp(sim.state() / "messages.txt").find("Ann 4") == std::string::npos; ++i)
    usleep(100000);
  for (int other = 0; other < 3; ++other) {
    const Outcome refused = sim.Run(Messages("Bob", 100, 3) + "200 end\n");
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_TRUE(refused.trace.empty());
    EXPECT_EQ(refused.errors, "rovanta-sim: the state-dir \"" + sim.state().string() +
                                  "\" is in use by another run of Rovanta\n");
  }
  holder.Write(Messages("Ann", 5, 5) + "100 end\n");
  EXPECT_EQ(holder.Wait(), 0);
  const std::string journal = Slurp(sim.state() / "messages.txt");
  const JournalReading reading = ReadJournalText(journal);
  EXPECT_FALSE(reading.damage.any());
  ASSERT_EQ(reading.records.size(), 10u);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(reading.records[i].entry.message, "trigger here Ann " + std::to_string(i));
  // Once it has ended, the folder is free: no lock outlives its program, and
  // what a killed one left beside its files goes.
  std::ofstream(sim.state() / "messages.txt.tmp-0123456789ab") << "left by a kill";
  EXPECT_EQ(sim.Run("1 end\n").exit_code, 0);
  EXPECT_FALSE(fs::exists(sim.state() / "messages.txt.tmp-0123456789ab"));
}

TEST(OneRunAFolder, FourStartedAtOnceLoseNothingTheyLogged) {
  SimProcess sim;
  std::vector<std::string> scripts;
  for (int run = 0; run < 4; ++run) {
    const fs::path script = sim.dir() / ("run" + std::to_string(run) + ".scn");
    std::ofstream(script) << StateDir(sim.state()) << Messages("R" + std::to_string(run), 0, 200)
                          << "300 end\n";
    scripts.push_back(script.string());
  }
  std::vector<pid_t> pids;
  for (int run = 0; run < 4; ++run) {
    const pid_t pid = fork();
    if (pid == 0) {
      const std::string out = scripts[run] + ".trace", err = scripts[run] + ".err";
      dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
      dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
      execl(ROVANTA_SIM, ROVANTA_SIM, scripts[run].c_str(), static_cast<char*>(nullptr));
      _exit(126);
    }
    pids.push_back(pid);
  }
  std::vector<StoredEntry> expected;
  int ran = 0;
  for (int run = 0; run < 4; ++run) {
    int status = 0;
    waitpid(pids[run], &status, 0);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::string errors = Slurp(scripts[run] + ".err");
    if (code == 2) {
      // Refused whole, with one line.
      EXPECT_EQ(Lines(errors), 1u) << errors;
      EXPECT_NE(errors.find("in use"), std::string::npos) << errors;
      EXPECT_EQ(Slurp(scripts[run] + ".trace"), "");
      continue;
    }
    ASSERT_EQ(code, 0) << errors;
    ++ran;
    std::istringstream trace(Slurp(scripts[run] + ".trace"));
    int logged = 0;
    for (std::string line; std::getline(trace, line);) logged += line.find(" log \"chatroom\"") != std::string::npos;
    EXPECT_EQ(logged, 200);
  }
  EXPECT_GE(ran, 1);
  // The runs that ran came one after another: all their entries, whole, each
  // once, each run's in its order.
  const JournalReading reading = ReadJournalText(Slurp(sim.state() / "messages.txt"));
  EXPECT_FALSE(reading.damage.any());
  EXPECT_EQ(reading.records.size(), static_cast<std::size_t>(200 * ran));
  std::map<std::string, int> next;
  for (const JournalRecord& r : reading.records) {
    const std::string who = r.entry.name.substr(0, r.entry.name.find('.'));
    EXPECT_EQ(r.entry.message, "trigger here " + who + " " + std::to_string(next[who]++));
  }
}

// Another user's file behind a planted link is never written, and a journal
// that is no plain file (a link, a pipe, a device) is told once and kept aside
// without being read; the run goes on and keeps what it takes.
TEST(KeptInAHostileFolder, NoLinkIsFollowedAndNothingBlocks) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& state, const fs::path& victim)> plant;
    bool told;  // a box for the planted thing
  };
  const Case cases[] = {
      {"links at the old temporary names",
       [](const fs::path& state, const fs::path& victim) {
         fs::create_symlink(victim, state / "messages.txt.tmp");
         fs::create_symlink(victim, state / "settings.txt.tmp");
       },
       false},
      {"a link as the journal",
       [](const fs::path& state, const fs::path& victim) { fs::create_symlink(victim, state / "messages.txt"); },
       true},
      {"a link as the settings",
       [](const fs::path& state, const fs::path& victim) { fs::create_symlink(victim, state / "settings.txt"); },
       true},
      {"a pipe as the journal",
       [](const fs::path& state, const fs::path&) { ASSERT_EQ(mkfifo((state / "messages.txt").c_str(), 0600), 0); },
       true},
      {"a pipe as the settings",
       [](const fs::path& state, const fs::path&) { ASSERT_EQ(mkfifo((state / "settings.txt").c_str(), 0600), 0); },
       true},
      {"the journal linked to /dev/zero",
       [](const fs::path& state, const fs::path&) { fs::create_symlink("/dev/zero", state / "messages.txt"); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimProcess sim;
    const fs::path victim = sim.dir() / "someone-elses.txt";
    std::ofstream(victim) << "not Rovanta's\n";
    c.plant(sim.state(), victim);
    const Outcome run = sim.Run("1 type Form4 \"away\"\n2 menu imansweron\n3 im \"Bob\" \"hi\"\n"
                                "9 menu clearmessages\n10 im \"Cy\" \"yo\"\n20 end\n");
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(Grep(run.trace, " msgbox ").size(), c.told ? 1u : 0u) << run.errors;
    EXPECT_EQ(Slurp(victim), "not Rovanta's\n");
    const Outcome next = sim.Run("1 show log\n2 show setting IdleReason\n3 end\n");
    EXPECT_EQ(Grep(next.trace, " log-count "), std::vector<std::string>{"1.000 log-count 1"});
    EXPECT_EQ(Grep(next.trace, " setting IdleReason "),
              std::vector<std::string>{"2.000 setting IdleReason \"away\""});
    EXPECT_EQ(next.errors, "");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(sim.state() / "messages.txt")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(sim.state() / "settings.txt")));
  }
}

// A lock that cannot be taken (a folder, a link or a pipe in its place) never
// lets a run write to the folder unlocked: it keeps everything in memory and
// says so once, naming the folder and the cause; the journal is left as it was.
TEST(OneRunAFolder, ALockThatCannotBeTakenWritesNothingAndSaysSo) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& lock, const fs::path& victim)> plant;
    std::string cause;
  };
  const Case cases[] = {
      {"a folder", [](const fs::path& lock, const fs::path&) { fs::create_directory(lock); },
       "rovanta.lock is a folder"},
      {"a link", [](const fs::path& lock, const fs::path& victim) { fs::create_symlink(victim, lock); },
       "rovanta.lock is a link"},
      {"a pipe", [](const fs::path& lock, const fs::path&) { ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0); },
       "rovanta.lock is not a plain file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimProcess sim;
    ASSERT_EQ(sim.Run("1 im \"Bob\" \"kept\"\n2 menu imansweron\n10 end\n").exit_code, 0);
    const std::string journal = Slurp(sim.state() / "messages.txt");
    const fs::path lock = sim.state() / "rovanta.lock";
    const fs::path victim = sim.dir() / "someone-elses.txt";
    std::ofstream(victim) << "not Rovanta's\n";
    fs::remove(lock);
    c.plant(lock, victim);
    const Outcome run = sim.Run(
        "1 show log\n3 menu imansweron\n4 im \"Di\" \"new\"\n9 menu clearmessages\n"
        "10 im \"Ed\" \"newer\"\n16 show log\n17 type Form4 \"away\"\n18 menu exit\n");
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    const auto boxes = Grep(run.trace, " msgbox ");
    ASSERT_EQ(boxes.size(), 1u) << run.errors;
    EXPECT_NE(boxes[0].find("could not lock its data folder " + sim.state().string() + " (" + c.cause +
                            "): it keeps its message log and settings in memory only"),
              std::string::npos)
        << boxes[0];
    EXPECT_EQ(Lines(run.errors), 1u) << run.errors;
    EXPECT_EQ(Grep(run.trace, " log-count "),
              (std::vector<std::string>{"1.000 log-count 1", "16.000 log-count 1"}));
    EXPECT_EQ(Slurp(sim.state() / "messages.txt"), journal);
    EXPECT_FALSE(fs::exists(sim.state() / "settings.txt"));
    EXPECT_EQ(Slurp(victim), "not Rovanta's\n");
    // Once the lock can be taken, the next start has the journal as it was.
    fs::remove(lock);
    const Outcome next = sim.Run("1 show log\n2 end\n");
    EXPECT_EQ(Grep(next.trace, " log-count "), std::vector<std::string>{"1.000 log-count 1"});
    EXPECT_EQ(next.errors, "");
  }
}

TEST(KeptInAHostileFolder, AFolderItMakesIsTheUsersAlone) {
  SimProcess sim;
  const fs::path made = sim.dir() / "new" / "state";
  std::ofstream(sim.dir() / "own.scn") << StateDir(made) << "1 im \"Bob\" \"hi\"\n2 menu imansweron\n10 end\n";
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execl(ROVANTA_SIM, ROVANTA_SIM, (sim.dir() / "own.scn").c_str(), static_cast<char*>(nullptr));
    _exit(126);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (const fs::path& folder : {made.parent_path(), made}) {
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
  }
  EXPECT_EQ(fs::status(made / "messages.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// A journal of a gigabyte (a hole past a few records, as a damaged disk may
// leave) is not read into memory: the start reads the records, keeps the file
// aside whole and goes on, within a modest memory limit.
TEST(KeptInAHostileFolder, AGigabyteJournalStartsWithinAModestLimit) {
  SimProcess sim;
  const fs::path journal = sim.state() / "messages.txt";
  std::string text(kJournalHeader);
  for (int i = 0; i < 3; ++i)
    text += JournalLine({"2025-12-20T06:01:02.345Z", {"chatroom", "p" + std::to_string(i), "m"}});
  std::ofstream(journal, std::ios::binary) << text;
  fs::resize_file(journal, std::uintmax_t{1} << 30);
  Options options;
#if !defined(__SANITIZE_ADDRESS__)
  options.memory_limit = rlim_t{1} << 30;  // the file itself would not fit
#endif
  const Outcome run = sim.Run("1 show log\n2 end\n", options);
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  EXPECT_EQ(Grep(run.trace, " log-count "), std::vector<std::string>{"1.000 log-count 3"});
  EXPECT_EQ(Grep(run.trace, " msgbox ").size(), 1u);
  EXPECT_EQ(fs::file_size(sim.state() / "messages.unreadable.txt"), std::uintmax_t{1} << 30);
  EXPECT_EQ(Slurp(journal), text);
}

// A disk that fills, then has room again while the run goes on: what could
// not be written waits in memory and is written, in order, once there is
// room; the user is told once each way.
TEST(KeptOnAFullDisk, WhatWaitedIsWrittenOnceThereIsRoomAgain) {
  if (geteuid() != 0) GTEST_SKIP() << "a small disk of its own needs root to mount it";
  SimProcess sim;
  const fs::path disk = sim.dir() / "disk";
  fs::create_directory(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "mounting a tmpfs is not allowed here (" << std::strerror(errno) << ")";
  struct Unmount {
    fs::path at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};
  const fs::path state = disk / "state";
  {
    // The filler leaves a little room: the header and a few entries.
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(1024, 'f');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }
  fs::resize_file(disk / "filler", fs::file_size(disk / "filler") > 6144 ? fs::file_size(disk / "filler") - 6144 : 0);
  const std::string big(700, 'x');
  std::string says = "3 type Form8 \"-1\"\n4 menu messageidleon\n";
  for (int i = 0; i < 30; ++i)
    says += std::to_string(10 + i) + " say \"Ann" + std::to_string(i) + "\" \"trigger here " +
            std::to_string(i) + " " + big + "\"\n";
  LiveSim live(sim.dir());
  live.Start(StateDir(state) + says);
  ASSERT_TRUE(live.WaitForError("could not write")) << "the disk never filled";
  fs::remove(disk / "filler");
  live.Write("100 say \"Ann30\" \"trigger here 30\"\n200 show log\n300 end\n");
  EXPECT_EQ(live.Wait(), 0);
  ASSERT_EQ(live.errors().size(), 2u);
  EXPECT_NE(live.errors()[1].find("again"), std::string::npos) << live.errors()[1];
  EXPECT_EQ(Grep(live.Trace(), " msgbox ").size(), 2u);
  const JournalReading reading = ReadJournalText(Slurp(state / "messages.txt"));
  EXPECT_FALSE(reading.damage.any());
  ASSERT_EQ(reading.records.size(), 31u);
  for (int i = 0; i < 31; ++i)
    EXPECT_EQ(reading.records[i].entry.message.rfind("trigger here " + std::to_string(i), 0), 0u);
}

}  // namespace
}  // namespace rovanta
