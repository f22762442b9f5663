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

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/storage_format.h"

namespace rovanta {
namespace {

namespace fs = std::filesystem;

struct Options {
  rlim_t file_size_limit = RLIM_INFINITY;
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

  Outcome Run(const std::string& timed_lines, const Options& options = {}) {
    const fs::path script = dir_ / "script.scn";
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
      if (options.as_nobody && geteuid() == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
      }
      execl(ROVANTA_SIM, ROVANTA_SIM, script.c_str(), static_cast<char*>(nullptr));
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
  EXPECT_NE(boxes[0].find("could not write " + (sim.state() / "messages.txt").string()),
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

}  // namespace
}  // namespace rovanta
