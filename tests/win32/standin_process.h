// rovanta-standin.exe --control, run as a child process of a test and driven
// over its standard input and output (see apps/rovanta_standin_win32.cpp).
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rovanta {

class StandinProcess {
 public:
  // How long a command may wait for its answer (a hang is answered first).
  static constexpr int kAnswerTimeoutMs = 20000;

  StandinProcess();
  ~StandinProcess();
  StandinProcess(const StandinProcess&) = delete;
  StandinProcess& operator=(const StandinProcess&) = delete;

  // Sends one control line and gives the fields of its answer; throws on an
  // error answer, a time-out or a dead stand-in.
  std::vector<std::string> Command(const std::string& line);

  // The events reported since the last call, as EventLine lines.
  std::vector<std::string> TakeEvents();

  // The directory of this test program, with a final backslash.
  static std::string OwnDirectory();

 private:
  void Read();

  void* process_ = nullptr;
  void* to_child_ = nullptr;
  void* from_child_ = nullptr;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable answered_;
  std::deque<std::string> answers_;
  std::vector<std::string> events_;
  bool closed_ = false;
};

}  // namespace rovanta
