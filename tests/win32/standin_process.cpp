#include "win32/windows_api.h"
//
#include "win32/standin_process.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "world/control_line.h"

namespace rovanta {

std::string StandinProcess::OwnDirectory() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir = path;
  // Keeps the last separator: "C:\t\a.exe" becomes "C:\t\". With no separator, npos + 1 wraps to 0
  // and the result is empty.
  dir.erase(dir.find_last_of("\\/") + 1);
  return dir;
}

StandinProcess::StandinProcess() {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE child_in_read, child_in_write, child_out_read, child_out_write;
  if (!CreatePipe(&child_in_read, &child_in_write, &inherit, 0) ||
      !CreatePipe(&child_out_read, &child_out_write, &inherit, 0)) {
    throw std::runtime_error("no pipes for the stand-in");
  }
  // Both pipes were made inheritable, so this process's ends are taken out again. A child holding
  // a copy of its own input's write end would not see that input end when the destructor closes
  // it.
  SetHandleInformation(child_in_write, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(child_out_read, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = child_in_read;
  si.hStdOutput = child_out_write;
  si.hStdError = child_out_write;
  PROCESS_INFORMATION pi{};
  std::string command = "\"" + OwnDirectory() + "rovanta-standin.exe\" --control";
  const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
  // The child has its own copies by now. If this process kept child_out_write open, ReadFile in
  // Read would not fail after the child's exit and the destructor's join would hang.
  CloseHandle(child_in_read);
  CloseHandle(child_out_write);
  if (!started) {
    CloseHandle(child_in_write);
    CloseHandle(child_out_read);
    throw std::runtime_error("cannot start " + command);
  }
  CloseHandle(pi.hThread);
  process_ = pi.hProcess;
  to_child_ = child_in_write;
  from_child_ = child_out_read;
  reader_ = std::thread([this] { Read(); });
}

StandinProcess::~StandinProcess() {
  // Standard input at its end ends the stand-in; one that hangs is stopped.
  CloseHandle(static_cast<HANDLE>(to_child_));
  if (WaitForSingleObject(static_cast<HANDLE>(process_), 1000) != WAIT_OBJECT_0) {
    TerminateProcess(static_cast<HANDLE>(process_), 1);
    WaitForSingleObject(static_cast<HANDLE>(process_), 3000);
  }
  // Joined only after the process has ended, since that is what ends the thread's blocking read;
  // from_child_ stays open until then because the thread uses it.
  reader_.join();
  CloseHandle(static_cast<HANDLE>(from_child_));
  CloseHandle(static_cast<HANDLE>(process_));
}

void StandinProcess::Read() {
  // The pipe's end is not waited for: a process the stand-in starts (Wine's
  // desktop, say) may inherit its output and keep the pipe open long after
  // the stand-in is gone. What is in the pipe is read while it lives, and
  // once more when it has ended.
  const HANDLE pipe = static_cast<HANDLE>(from_child_);
  std::string pending;
  char buffer[4096];
  for (bool ended = false;;) {
    DWORD ready = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &ready, nullptr)) break;
    if (ready == 0) {
      if (ended) break;
      ended = WaitForSingleObject(static_cast<HANDLE>(process_), 5) == WAIT_OBJECT_0;
      continue;
    }
    DWORD got = 0;
    if (!ReadFile(pipe, buffer, std::min<DWORD>(ready, sizeof buffer), &got, nullptr) || got == 0) {
      break;
    }
    pending.append(buffer, got);
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::lock_guard lock(mutex_);
      if (line.rfind("! ", 0) == 0) {
        events_.push_back(line.substr(2));
      } else if (line.rfind("= ", 0) == 0) {
        answers_.push_back(line.substr(2));
        answered_.notify_all();
      }
    }
  }
  std::lock_guard lock(mutex_);
  closed_ = true;
  answered_.notify_all();
}

std::vector<std::string> StandinProcess::Command(const std::string& line) {
  const std::string text = line + "\n";
  DWORD written = 0;
  if (!WriteFile(static_cast<HANDLE>(to_child_), text.data(), static_cast<DWORD>(text.size()),
                 &written, nullptr)) {
    throw std::runtime_error("the stand-in is gone: " + line);
  }
  std::unique_lock lock(mutex_);
  // An answer queued before the output closed is still delivered; closed_ leads to the throw only
  // when answers_ is empty.
  if (!answered_.wait_for(lock, std::chrono::milliseconds(kAnswerTimeoutMs),
                          [&] { return !answers_.empty() || closed_; }) ||
      answers_.empty()) {
    throw std::runtime_error("no answer from the stand-in to: " + line);
  }
  const std::string answer = std::move(answers_.front());
  answers_.pop_front();
  lock.unlock();
  auto words = SplitControlLine(answer);
  if (!words || words->empty() || (*words)[0] != "ok") {
    throw std::runtime_error("the stand-in refused " + line + ": " + answer);
  }
  words->erase(words->begin());
  return *words;
}

std::vector<std::string> StandinProcess::TakeEvents() {
  std::lock_guard lock(mutex_);
  return std::exchange(events_, {});
}

}  // namespace rovanta
