// The one fixture of the tests that run rovanta.exe against
// rovanta-standin.exe under the real window manager: a private %APPDATA%,
// the stand-in started with a room, and rovanta.exe started on demand; with
// the one way these tests wait, WaitFor, and the few things they do to the
// program's windows from outside.
#pragma once

#include "win32/windows_api.h"
//
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/standin_process.h"

namespace rovanta {

// Asks `find` again every 50 ms until it gives something (a window, true)
// or `ms` have passed; gives its last answer.
template <class Find>
auto WaitFor(Find find, int ms) -> decltype(find()) {
  const DWORD deadline = GetTickCount() + static_cast<DWORD>(ms);
  for (;;) {
    if (auto found = find()) return found;
    if (static_cast<LONG>(GetTickCount() - deadline) >= 0) return {};
    Sleep(50);
  }
}

// Whether what `find` finds went within the time.
template <class Find>
bool WaitGone(Find find, int ms) {
  return WaitFor([&] { return !find(); }, ms);
}

// A private %APPDATA% for the programs a test starts, so that each run starts
// as a first start does and keeps nothing of the user's.
class AppDataFolder {
 public:
  AppDataFolder();
  ~AppDataFolder();
  AppDataFolder(const AppDataFolder&) = delete;
  AppDataFolder& operator=(const AppDataFolder&) = delete;
  std::filesystem::path Rovanta() const { return path_ / "Rovanta"; }

 private:
  std::filesystem::path path_;
};

// rovanta.exe, started from beside the test program; ended at once with the
// object if it is still running.
class RovantaProcess {
 public:
  RovantaProcess();
  ~RovantaProcess();
  RovantaProcess(const RovantaProcess&) = delete;
  RovantaProcess& operator=(const RovantaProcess&) = delete;
  bool Started() const { return process_ != nullptr; }
  // Ends it at once, as a crash or the task manager would.
  void Kill();
  // The exit code once it has ended within the time, or nothing.
  std::optional<DWORD> Ended(DWORD ms) const;

 private:
  HANDLE process_ = nullptr;
};

// The command id of a menu item, as TrackPopupMenu sends it to Form1.
int MenuId(std::string_view name);

// Rovanta's main window, once there is one.
HWND FindMainWindow();
// A window of the running program by its caption (a panel: "Form4"), shown.
HWND FindShownForm(const char* caption);
// The shown message box captioned "Rovanta 2.0".
HWND FindShownBox();
// The open popup menu of a process.
HWND VisibleMenuOf(DWORD process);

// The captions of a box's controls, each in brackets.
std::string BoxWords(HWND box);
// A control's text, by WM_GETTEXT.
std::string BoxText(HWND box);
// A key pressed and let go, and typed characters, posted as the keyboard does.
void PostKey(HWND to, UINT key);
void PostText(HWND to, const std::string& text);

class RovantaTest : public ::testing::Test {
 protected:
  static constexpr int kStartMs = 20000;  // for a start and its greeting under Wine

  // The stand-in with the user signed on and a room open.
  void SetUp() override;
  // Starts rovanta.exe and waits for its main window: ASSERT_NO_FATAL_FAILURE.
  void Start();
  // The program's menu item, chosen.
  void Choose(const char* item);
  // A click on the main window, at a place in it.
  void Click(POINT at);
  // Whether the client reported an event holding `text` within the time,
  // after the event the last call found; the events are kept (Seen).
  bool Saw(const std::string& text, int ms);
  const std::vector<std::string>& Seen() const { return seen_; }

  const AppDataFolder appdata_;  // first: every program starts with it
  StandinProcess client_;
  std::optional<RovantaProcess> program_;
  HWND main_ = nullptr;

 private:
  std::vector<std::string> seen_;
  std::size_t looked_ = 0;  // past the event the last Saw found
};

}  // namespace rovanta
