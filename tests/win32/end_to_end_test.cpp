// rovanta.exe against rovanta-standin.exe under the real window manager:
// greeting, the answering machine, one minute of regular idle and the
// farewell, with the program driven through its menu (WM_COMMAND at Form1, as
// TrackPopupMenu sends it). What the client sees in each phase must be what
// the simulator sees for the same script.
#include "win32/windows_api.h"
//
#include <gtest/gtest.h>
#include <oleacc.h>  // OBJID_CLIENT

#include <filesystem>
#include <fstream>
#include <map>
#include <functional>
#include <iostream>
#include <memory>
#include <span>
#include <sstream>

#include "core/storage_format.h"
#include "files/file_storage.h"
#include "program/shell/menu_table.h"
#include "win32/win32_ui.h"
#include "sim/script_reader.h"
#include "sim/simulator.h"
#include "win32/standin_process.h"

namespace rovanta {
namespace {

struct Phase {
  double start;           // seconds of the simulated run
  const char* menu;       // what starts the phase: a menu item, or nothing
  const char* im_from;    // or an instant message
  int timeout_seconds;    // how long the real run may take for it
  int hang = 0;           // seconds the client stops answering as the phase starts
  const char* say_from = nullptr;  // a member who leaves a message in the room
};

// The phases run one after the other; each starts once the one before it has
// shown all that the simulator expects of it.
constexpr Phase kPhases[] = {
    {0, nullptr, nullptr, 20},              // Load: the greeting
    {5, "imansweron", nullptr, 10},
    {10, "regularidleon", nullptr, 15},
    {20, nullptr, "Pat", 15},               // answered by the answering machine
    {70, nullptr, nullptr, 75},             // Timer1: one idle block
    {75, "exit", nullptr, 20},
};

constexpr const char* kClientKinds[] = {"chat", "chat-other", "keyword", "im-sent", "notice",
                                        "notice-dismissed", "im-reply", "im-closed", "ims",
                                        "im-held"};

// The same with a client that stops answering: as an IM arrives, as an idle
// block starts, and as a member leaves a message. What members say or send
// meanwhile reaches the client when it answers again, and the program's
// lines wait for it.
constexpr Phase kHangPhases[] = {
    {0, nullptr, nullptr, 20},
    {5, "imansweron", nullptr, 10},
    {10, nullptr, "Pat", 20, 3},
    {20, "regularidleon", nullptr, 20, 2},
    {30, "messageidleon", nullptr, 20},
    {40, nullptr, nullptr, 20, 2, "Ann"},
    {50, "exit", nullptr, 20},
};

constexpr const char* kLeftMessage = "trigger here hello";

// What the client does in each phase, by the simulator.
std::vector<std::vector<std::string>> Expected(std::span<const Phase> kPhases) {
  std::ostringstream script;
  for (const Phase& phase : kPhases) {
    if (phase.hang > 0) script << phase.start << " client-hang " << phase.hang << "\n";
    if (phase.menu) script << phase.start << " menu " << phase.menu << "\n";
    if (phase.im_from) script << phase.start << " im \"" << phase.im_from << "\" \"hello there\"\n";
    if (phase.say_from) {
      script << phase.start << " say \"" << phase.say_from << "\" \"" << kLeftMessage << "\"\n";
    }
  }
  std::istringstream in(script.str());
  ScriptError error;
  const auto parsed = ParseScript(in, error);
  EXPECT_TRUE(parsed) << error.line << ": " << error.what;
  std::ostringstream trace;
  RunSimulation(*parsed, trace);

  std::vector<std::vector<std::string>> phases(std::size(kPhases));
  std::istringstream lines(trace.str());
  for (std::string line; std::getline(lines, line);) {
    const std::size_t space = line.find(' ');
    const double time = std::stod(line.substr(0, space));
    const std::string event = line.substr(space + 1);
    const std::string kind = event.substr(0, event.find(' '));
    bool client = false;
    for (const char* k : kClientKinds) client = client || kind == k;
    if (!client) continue;
    std::size_t p = 0;
    while (p + 1 < std::size(kPhases) && kPhases[p + 1].start <= time) ++p;
    phases[p].push_back(event);
  }
  return phases;
}

int MenuId(std::string_view name) {
  const auto rows = MenuTable();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].name == name) return Win32Ui::kFirstMenuId + static_cast<int>(i);
  }
  ADD_FAILURE() << "no menu item " << name;
  return 0;
}

// A private %APPDATA% for the programs this test starts, so that each run
// starts as a first start does and keeps nothing of the user's.
class AppDataFolder {
 public:
  AppDataFolder() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    path_ = std::filesystem::path(temp) / ("rovanta-appdata-" + std::to_string(GetCurrentProcessId()) +
                                           "-" + std::to_string(GetTickCount()));
    std::filesystem::create_directories(path_);
    SetEnvironmentVariableW(L"APPDATA", path_.c_str());
  }
  ~AppDataFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::filesystem::path Rovanta() const { return path_ / "Rovanta"; }

 private:
  std::filesystem::path path_;
};

class RovantaProcess {
 public:
  RovantaProcess() {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string command = "\"" + StandinProcess::OwnDirectory() + "rovanta.exe\"";
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                       nullptr, nullptr, &si, &pi)) {
      CloseHandle(pi.hThread);
      process_ = pi.hProcess;
    }
  }
  ~RovantaProcess() {
    if (!process_) return;
    if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) TerminateProcess(process_, 1);
    CloseHandle(process_);
  }
  bool Started() const { return process_ != nullptr; }
  // Ends it at once, as a crash or the task manager would.
  void Kill() {
    TerminateProcess(process_, 9);
    WaitForSingleObject(process_, 10000);
  }
  // The exit code once it has ended within the time, or nothing.
  std::optional<DWORD> Ended(DWORD ms) const {
    if (WaitForSingleObject(process_, ms) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
  }

 private:
  HANDLE process_ = nullptr;
};

// Polls for a window until the deadline; null if it never came.
template <class Find>
HWND WaitFor(Find find, int ms) {
  for (int waited = 0; waited <= ms; waited += 50) {
    if (const HWND w = find()) return w;
    Sleep(50);
  }
  return nullptr;
}

// Whether the window went within the deadline.
template <class Find>
bool WaitGone(Find find, int ms) {
  for (int waited = 0; waited <= ms; waited += 50) {
    if (!find()) return true;
    Sleep(50);
  }
  return false;
}

HWND VisibleMenuOf(DWORD process) {
  for (HWND w = FindWindowExA(nullptr, nullptr, "#32768", nullptr); w;
       w = FindWindowExA(nullptr, w, "#32768", nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == process && IsWindowVisible(w)) return w;
  }
  return nullptr;
}

// "opts" opens the command menu at the pointer; it closes without a choice.
void CheckMenuOpens(HWND main) {
  DWORD process = 0;
  GetWindowThreadProcessId(main, &process);
  PostMessageA(main, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));  // on Label1
  PostMessageA(main, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  const HWND menu = WaitFor([&] { return VisibleMenuOf(process); }, 5000);
  ASSERT_NE(menu, nullptr) << "no menu at opts";
  PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
  PostMessageA(menu, WM_KEYUP, VK_ESCAPE, 0);
  EXPECT_TRUE(WaitGone([&] { return VisibleMenuOf(process); }, 5000)) << "the menu stayed open";
}

// A log list's control name, from its text: the heading a reader names it by.
std::string ListName(HWND list) {
  char text[64] = {};
  GetWindowTextA(list, text, sizeof text);
  const std::string heading = text;
  if (heading == "screen name") return "List1";
  if (heading == "message") return "List2";
  if (heading == "chat or imanswer") return "List3";
  return "unnamed: " + heading;
}

std::string BoxWords(HWND box) {
  std::string said;
  for (HWND c = FindWindowExA(box, nullptr, nullptr, nullptr); c; c = FindWindowExA(box, c, nullptr, nullptr)) {
    char text[512] = {};
    GetWindowTextA(c, text, sizeof text);
    said += std::string("[") + text + "]";
  }
  return said;
}

// "help" shows a modal box captioned "Rovanta 2.0" with one OK button.
void CheckHelpBox(HWND main) {
  PostMessageA(main, WM_COMMAND, MAKEWPARAM(MenuId("help"), 0), 0);
  // Looked at once shown: before that the box is still being built.
  const HWND box = WaitFor(
      []() -> HWND {
        const HWND w = FindWindowA("#32770", "Rovanta 2.0");
        return w && IsWindowVisible(w) ? w : nullptr;
      },
      5000);
  ASSERT_NE(box, nullptr) << "no message box";
  const HWND ok = FindWindowExA(box, nullptr, "Button", nullptr);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(FindWindowExA(box, ok, "Button", nullptr), nullptr) << "more than one button: " << BoxWords(box);
  char caption[16] = {};
  GetWindowTextA(ok, caption, sizeof caption);
  EXPECT_STREQ(caption, "OK");
  PostMessageA(ok, WM_KEYDOWN, VK_SPACE, 0);
  PostMessageA(ok, WM_KEYUP, VK_SPACE, 0);
  EXPECT_TRUE(WaitGone([] { return FindWindowA("#32770", "Rovanta 2.0"); }, 5000))
      << "the box stayed open";
}

HWND WaitForMainWindow(int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (HWND w = FindWindowA(Win32Ui::kFormClass, "Rovanta 2.0")) return w;
    Sleep(50);
  }
  return nullptr;
}

// Plays the phases on rovanta.exe and the stand-in; `loaded` checks the
// program once its greeting is out.
void PlayPhases(std::span<const Phase> kPhases, const std::function<void(HWND)>& loaded) {
  const auto expected = Expected(kPhases);
  const AppDataFolder appdata;

  StandinProcess client;
  client.Command("start \"Jo Smith\" welcome \"Welcome, Jo Smith!\" \"Lobby 12\"");
  RovantaProcess program;
  ASSERT_TRUE(program.Started());
  const HWND main = WaitForMainWindow(20);
  ASSERT_NE(main, nullptr) << "rovanta.exe shows no main window";

  for (std::size_t p = 0; p < std::size(kPhases); ++p) {
    const Phase& phase = kPhases[p];
    SCOPED_TRACE("phase at " + std::to_string(phase.start) + " s");
    ASSERT_FALSE(expected[p].empty());  // every phase shows something
    if (phase.hang > 0) {
      client.Command("client-hang " + std::to_string(phase.hang));
    }
    if (phase.menu) {
      PostMessageA(main, WM_COMMAND, MAKEWPARAM(MenuId(phase.menu), 0), 0);
    }
    if (phase.im_from) {
      client.Command(std::string("im \"") + phase.im_from + "\" \"hello there\"");
    }
    if (phase.say_from) {
      // Answered once the client takes it, after the hang.
      client.Command(std::string("say \"") + phase.say_from + "\" \"" + kLeftMessage + "\"");
    }
    std::vector<std::string> seen;
    const DWORD deadline = GetTickCount() + static_cast<DWORD>(phase.timeout_seconds) * 1000;
    while (seen.size() < expected[p].size() && GetTickCount() < deadline) {
      Sleep(50);
      for (std::string& e : client.TakeEvents()) seen.push_back(std::move(e));
    }
    ASSERT_EQ(seen, expected[p]);
    if (p == 0) {
      loaded(main);
      EXPECT_TRUE(client.TakeEvents().empty());
    }
  }
  const auto code = program.Ended(10000);
  ASSERT_TRUE(code.has_value()) << "rovanta.exe did not end after exit";
  EXPECT_EQ(*code, 0u);
  Sleep(300);
  EXPECT_TRUE(client.TakeEvents().empty());
}

// The main window answers a screen reader's WM_GETOBJECT with an object of
// its own. What it holds is read in another process only through the
// system's accessibility runtime, which Wine 8 does not carry across
// processes: here, that there is an answer.
void CheckScreenReaderAnswers(HWND main) {
  DWORD_PTR answer = 0;
  ASSERT_NE(SendMessageTimeoutA(main, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT),
                                SMTO_ABORTIFHUNG, 5000, &answer),
            0);
  EXPECT_NE(answer, 0u) << "no answer to WM_GETOBJECT";
}

TEST(EndToEndTest, GreetingAnsweredImIdleBlockAndFarewell) {
  PlayPhases(kPhases, [](HWND main) {
    // Loaded: a borderless topmost tool window (no taskbar button), shown
    // at its place, 156 x 58 pixels.
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_EQ(GetWindowLongPtrA(main, GWL_STYLE) & (WS_CAPTION | WS_BORDER | WS_THICKFRAME), 0);
    const LONG_PTR ex_style = GetWindowLongPtrA(main, GWL_EXSTYLE);
    EXPECT_NE(ex_style & WS_EX_TOOLWINDOW, 0);
    EXPECT_NE(ex_style & WS_EX_TOPMOST, 0);
    RECT place;
    GetWindowRect(main, &place);
    EXPECT_EQ(place.left, 238);
    EXPECT_EQ(place.top, 267);
    EXPECT_EQ(place.right - place.left, 156);
    EXPECT_EQ(place.bottom - place.top, 58);
    CheckMenuOpens(main);
    CheckHelpBox(main);
    CheckScreenReaderAnswers(main);
  });
}

// Through a client that hangs, rovanta.exe gives what rovanta-sim gives.
TEST(EndToEndTest, AClientThatHangsGetsWhatTheSimulatorsDoes) {
  PlayPhases(kHangPhases, [](HWND) {});
}

// Waits for a client event that holds `part`; gives whether it came.
bool WaitForEvent(StandinProcess& client, const std::string& part, int seconds) {
  const DWORD deadline = GetTickCount() + static_cast<DWORD>(seconds) * 1000;
  while (GetTickCount() < deadline) {
    for (const std::string& e : client.TakeEvents()) {
      if (e.find(part) != std::string::npos) return true;
    }
    Sleep(20);
  }
  return false;
}

// rovanta.exe killed right after it answered an IM: the next start has the entry.
TEST(EndToEndTest, AKillRightAfterAnAnswerLosesNoEntry) {
  const AppDataFolder appdata;
  StandinProcess client;
  client.Command("start \"Jo Smith\" welcome \"Welcome, Jo Smith!\" \"Lobby 12\"");
  {
    RovantaProcess program;
    ASSERT_TRUE(program.Started());
    const HWND main = WaitForMainWindow(20);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitForEvent(client, "loaded", 20));
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(MenuId("imansweron"), 0), 0);
    ASSERT_TRUE(WaitForEvent(client, "im answer on", 10));
    client.Command("im \"Pat\" \"hello there\"");
    // The first reply tells Pat the message was taken.
    ASSERT_TRUE(WaitForEvent(client, "im-reply \"Pat\"", 15));
    program.Kill();
  }
  {
    FileStorage kept({appdata.Rovanta(), appdata.Rovanta()});
    const std::vector<StoredEntry> journal = kept.ReadJournal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].source, "im answer");
    EXPECT_EQ(journal[0].name, "\r\n");
    EXPECT_EQ(journal[0].message, "Pat:\thello there\r\n");
    // With the window it answered, so that a start while it is still open
    // neither logs nor answers it again.
    EXPECT_NE(journal[0].window, 0u);
    EXPECT_TRUE(kept.TakeProblems().empty());
  }

  RovantaProcess again;
  ASSERT_TRUE(again.Started());
  const HWND main = WaitForMainWindow(20);
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(WaitForEvent(client, "loaded", 20));
  PostMessageA(main, WM_COMMAND, MAKEWPARAM(MenuId("countmessages"), 0), 0);
  EXPECT_TRUE(WaitForEvent(client, "there are [1] messages", 10));
  again.Kill();
}

// The file store on Windows' own calls: a torn journal is mended and kept
// aside, and two stores appending to one journal (as two programs did before
// the folder's lock) each write at its end, overwriting nothing.
TEST(FileStoreTest, ATornJournalIsMendedAndAppendsGoToTheEnd) {
  const AppDataFolder appdata;
  const std::filesystem::path folder = appdata.Rovanta();
  std::filesystem::create_directories(folder);
  const std::string whole =
      std::string(kJournalHeader) + JournalLine({"2025-12-20T06:01:02.345Z", {"chatroom", "Ann", "one"}});
  {
    std::ofstream out(folder / "messages.txt", std::ios::binary);
    out << whole << "2025-12-20T06:01:02.345Z \"chatroom\" \"cut";
  }
  FileStorage a({folder, folder});
  EXPECT_EQ(a.ReadJournal(), (std::vector<StoredEntry>{{"chatroom", "Ann", "one"}}));
  const auto problems = a.TakeProblems();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("messages.unreadable.txt"), std::string::npos) << problems[0];
  EXPECT_TRUE(std::filesystem::exists(folder / "messages.unreadable.txt"));
  FileStorage b({folder, folder});
  EXPECT_EQ(b.ReadJournal().size(), 1u);
  EXPECT_TRUE(a.Append({"chatroom", "A", "two"}));
  EXPECT_TRUE(b.Append({"chatroom", "B", "three"}));
  EXPECT_TRUE(a.Append({"chatroom", "A", "four"}));
  FileStorage again({folder, folder});
  EXPECT_EQ(again.ReadJournal(), (std::vector<StoredEntry>{{"chatroom", "Ann", "one"},
                                                            {"chatroom", "A", "two"},
                                                            {"chatroom", "B", "three"},
                                                            {"chatroom", "A", "four"}}));
  EXPECT_TRUE(again.TakeProblems().empty());
  // A second claim on a held folder is refused; the first one's ends with it.
  std::string reason;
  EXPECT_EQ(a.Claim(reason), FolderLock::Result::Held);
  EXPECT_EQ(b.Claim(reason), FolderLock::Result::InUse);
}

// One program per data folder: a second start brings the first one's window
// back, says that Rovanta is already running, and ends.
TEST(EndToEndTest, ASecondStartBringsTheFirstForwardAndEnds) {
  const AppDataFolder appdata;
  StandinProcess client;
  client.Command("start \"Jo Smith\" welcome \"Welcome, Jo Smith!\" \"Lobby 12\"");
  RovantaProcess first;
  ASSERT_TRUE(first.Started());
  const HWND main = WaitForMainWindow(20);
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(WaitForEvent(client, "loaded", 20));
  ShowWindow(main, SW_MINIMIZE);
  ASSERT_NE(WaitFor([&]() -> HWND { return IsIconic(main) ? main : nullptr; }, 5000), nullptr);
  RovantaProcess second;
  ASSERT_TRUE(second.Started());
  const HWND box = WaitFor(
      []() -> HWND {
        const HWND w = FindWindowA("#32770", "Rovanta 2.0");
        return w && IsWindowVisible(w) ? w : nullptr;
      },
      20000);
  ASSERT_NE(box, nullptr) << "the second start said nothing";
  EXPECT_NE(BoxWords(box).find("Rovanta is already running."), std::string::npos) << BoxWords(box);
  // The running program's own box, as its other boxes: owned by its main
  // window, no taskbar button, and beside it, not over it.
  EXPECT_EQ(GetWindow(box, GW_OWNER), main);
  EXPECT_TRUE(GetWindowLongPtrA(box, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_FALSE(GetWindowLongPtrA(box, GWL_STYLE) & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  EXPECT_NE(WaitFor([&]() -> HWND { return IsIconic(main) ? nullptr : main; }, 5000), nullptr)
      << "the first one's window did not come back";
  const HWND ok = FindWindowExA(box, nullptr, "Button", nullptr);
  ASSERT_NE(ok, nullptr);
  PostMessageA(ok, WM_KEYDOWN, VK_SPACE, 0);
  PostMessageA(ok, WM_KEYUP, VK_SPACE, 0);
  EXPECT_EQ(second.Ended(10000), std::optional<DWORD>(0));
  EXPECT_FALSE(first.Ended(0).has_value()) << "the first one ended";

  // Three more at once: each ends, and the first says so in one box at a
  // time (never two on top of each other); it goes on.
  std::vector<std::unique_ptr<RovantaProcess>> more;
  for (int i = 0; i < 3; ++i) more.push_back(std::make_unique<RovantaProcess>());
  int boxes = 0;
  const auto all_ended = [&] {
    for (const auto& p : more)
      if (!p->Ended(0).has_value()) return false;
    return true;
  };
  for (int waited = 0; waited < 30000 && boxes < 3 && !(boxes > 0 && all_ended()); waited += 50) {
    const HWND shown = FindWindowA("#32770", "Rovanta 2.0");
    if (shown && IsWindowVisible(shown)) {
      const HWND another = FindWindowExA(nullptr, shown, "#32770", "Rovanta 2.0");
      EXPECT_FALSE(another && IsWindowVisible(another)) << "two boxes at once";
      if (const HWND button = FindWindowExA(shown, nullptr, "Button", nullptr)) {
        PostMessageA(button, WM_KEYDOWN, VK_SPACE, 0);
        PostMessageA(button, WM_KEYUP, VK_SPACE, 0);
        ++boxes;
        WaitGone([&] { return IsWindow(shown) ? shown : nullptr; }, 5000);
      }
    }
    Sleep(50);
  }
  EXPECT_GE(boxes, 1);
  EXPECT_LE(boxes, 3);
  for (const auto& p : more) EXPECT_EQ(p->Ended(10000), std::optional<DWORD>(0));
  EXPECT_FALSE(first.Ended(0).has_value()) << "the first one ended";
  EXPECT_EQ(FindWindowExA(nullptr, FindWindowA(Win32Ui::kFormClass, "Rovanta 2.0"), Win32Ui::kFormClass,
                          "Rovanta 2.0"),
            nullptr)
      << "a second main window";
  first.Kill();
}

// A panel of the running program, by its caption, once it is shown.
HWND WaitForShownPanel(const char* caption, int ms) {
  return WaitFor(
      [&]() -> HWND {
        const HWND w = FindWindowA(Win32Ui::kFormClass, caption);
        return w && IsWindowVisible(w) ? w : nullptr;
      },
      ms);
}

std::string BoxText(HWND box) {
  char text[8192] = {};
  SendMessageA(box, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

void PostKey(HWND to, UINT key) {
  PostMessageA(to, WM_KEYDOWN, key, 1);
  PostMessageA(to, WM_KEYUP, key, 0xC0000001);
}

void PostText(HWND to, const std::string& text) {
  for (const char c : text) PostMessageA(to, WM_CHAR, static_cast<unsigned char>(c), 1);
}

// What the client reports, gathered as it comes.
class ClientEvents {
 public:
  explicit ClientEvents(StandinProcess& client) : client_(client) {}
  // Whether an event holding `text` came within the time.
  bool Saw(const std::string& text, int ms) {
    for (int waited = 0; waited <= ms; waited += 50) {
      for (std::string& e : client_.TakeEvents()) seen_.push_back(std::move(e));
      for (const std::string& e : seen_) {
        if (e.find(text) != std::string::npos) return true;
      }
      Sleep(50);
    }
    return false;
  }
  const std::vector<std::string>& Seen() const { return seen_; }

 private:
  StandinProcess& client_;
  std::vector<std::string> seen_;
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    client_.Command("start \"Jo Smith\" welcome \"Welcome, Jo Smith!\" \"Lobby 12\"");
    ASSERT_TRUE(program_.Started());
    main_ = WaitForMainWindow(20);
    ASSERT_NE(main_, nullptr) << "rovanta.exe shows no main window";
  }
  void Choose(const char* item) {
    PostMessageA(main_, WM_COMMAND, MAKEWPARAM(MenuId(item), 0), 0);
  }
  void Click(POINT at) {
    PostMessageA(main_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessageA(main_, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  }

  const AppDataFolder appdata_;  // first: the program starts with it
  StandinProcess client_;
  RovantaProcess program_;
  HWND main_ = nullptr;
};

// Typed keys go into the box where the caret is, and the box is the setting
// as it is typed; Enter is the panel's OK and Tab moves to the button.
TEST_F(ProgramTest, TypingInAPanelKeepsItsOrderAndEnterIsOk) {
  Choose("setreason");
  const HWND panel = WaitForShownPanel("Form4", 5000);
  ASSERT_NE(panel, nullptr) << "no reason panel";
  const HWND box = FindWindowExA(panel, nullptr, "Edit", nullptr);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(BoxText(box), "reason idle");

  // The opened panel has the keyboard.
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(panel, nullptr), &gui));
  EXPECT_EQ(gui.hwndFocus, box);
  EXPECT_EQ(gui.hwndActive, panel);

  PostKey(box, VK_END);
  PostText(box, " gone fishing");
  EXPECT_NE(WaitFor([&]() -> HWND { return BoxText(box).size() >= 24 ? box : nullptr; }, 5000),
            nullptr);
  EXPECT_EQ(BoxText(box), "reason idle gone fishing");

  // Tab goes to the OK button and back to the box.
  const HWND ok = FindWindowExA(panel, nullptr, "Button", nullptr);
  PostKey(box, VK_TAB);
  EXPECT_NE(WaitFor(
                [&]() -> HWND {
                  GetGUIThreadInfo(GetWindowThreadProcessId(panel, nullptr), &gui);
                  return gui.hwndFocus == ok ? ok : nullptr;
                },
                5000),
            nullptr)
      << "Tab did not reach the OK button";
  PostKey(ok, VK_TAB);
  EXPECT_NE(WaitFor(
                [&]() -> HWND {
                  GetGUIThreadInfo(GetWindowThreadProcessId(panel, nullptr), &gui);
                  return gui.hwndFocus == box ? box : nullptr;
                },
                5000),
            nullptr)
      << "Tab did not come back to the box";
  EXPECT_EQ(GetWindow(panel, GW_OWNER), main_) << "the panel is not owned by the main window";

  PostKey(box, VK_RETURN);
  EXPECT_TRUE(WaitGone([&]() -> HWND { return IsWindowVisible(panel) ? panel : nullptr; }, 5000))
      << "Enter did not close the panel";
  Choose("setreason");
  ASSERT_NE(WaitForShownPanel("Form4", 5000), nullptr);
  EXPECT_EQ(BoxText(box), "reason idle gone fishing");
  // What was typed is the setting: it is what the room sees in the next block.
  Choose("regularidleon");
  ClientEvents events(client_);
  EXPECT_TRUE(events.Saw("reason idle gone fishing", 10000));
}

// Escape closes every panel as its OK does, keeping what was typed. Windows
// turns it into the command IDCANCEL (2), which must not read as a menu row
// (the second row is "advertise").
TEST_F(ProgramTest, EscapeClosesEveryPanelAndPostsNothing) {
  ClientEvents events(client_);
  ASSERT_TRUE(events.Saw("loaded", 15000)) << "no greeting";
  const struct {
    const char* item;
    const char* form;
  } panels[] = {{"setreason", "Form4"},          {"settrigger", "Form5"},
                {"setlinkurl", "Form6"},         {"setlinkdescription", "Form7"},
                {"setlimit", "Form8"},           {"setimanswerreason", "Form10"}};
  for (const auto& row : panels) {
    Choose(row.item);
    const HWND panel = WaitForShownPanel(row.form, 5000);
    ASSERT_NE(panel, nullptr) << row.form;
    const HWND box = FindWindowExA(panel, nullptr, "Edit", nullptr);
    ASSERT_NE(box, nullptr);
    const std::size_t before = BoxText(box).size();
    PostKey(box, VK_END);
    PostText(box, "7");
    ASSERT_NE(WaitFor([&]() -> HWND { return BoxText(box).size() > before ? box : nullptr; }, 5000),
              nullptr)
        << row.form;
    PostKey(box, VK_ESCAPE);
    EXPECT_TRUE(WaitGone([&]() -> HWND { return IsWindowVisible(panel) ? panel : nullptr; }, 5000))
        << "Escape did not close " << row.form;
    Choose(row.item);
    ASSERT_NE(WaitForShownPanel(row.form, 5000), nullptr);
    EXPECT_EQ(BoxText(box).back(), '7') << "what was typed in " << row.form << " is gone";
    PostKey(box, VK_RETURN);
    ASSERT_TRUE(WaitGone([&]() -> HWND { return IsWindowVisible(panel) ? panel : nullptr; }, 5000));
  }
  // The count's line is the first the room hears after the greeting: an
  // advertisement set off by an Escape would come before it.
  Choose("countmessages");
  ASSERT_TRUE(events.Saw("there are [0] messages", 10000));
  bool greeted = false;
  for (const std::string& e : events.Seen()) {
    if (greeted && e.rfind("chat", 0) == 0) {
      EXPECT_NE(e.find("there are [0] messages"), std::string::npos) << e;
      break;
    }
    if (e.find("loaded") != std::string::npos) greeted = true;
  }
}

// Minimised, the window comes back by its notification-area icon: a click
// restores it, and the icon's menu offers "Show" and the command menu.
TEST_F(ProgramTest, TheNotificationIconBringsTheMinimisedWindowBack) {
  Click({118, 5});  // "-------"
  ASSERT_NE(WaitFor([&]() -> HWND { return IsIconic(main_) ? main_ : nullptr; }, 5000), nullptr)
      << "not minimised";
  PostMessageA(main_, Win32Ui::kTrayMessage, 1, WM_LBUTTONUP);
  EXPECT_TRUE(WaitGone([&]() -> HWND { return IsIconic(main_) ? main_ : nullptr; }, 5000))
      << "the icon's click did not restore the window";
  EXPECT_TRUE(IsWindowVisible(main_));

  Click({118, 5});
  ASSERT_NE(WaitFor([&]() -> HWND { return IsIconic(main_) ? main_ : nullptr; }, 5000), nullptr);
  PostMessageA(main_, WM_COMMAND, MAKEWPARAM(Win32Ui::kShowCommand, 0), 0);
  EXPECT_TRUE(WaitGone([&]() -> HWND { return IsIconic(main_) ? main_ : nullptr; }, 5000))
      << "\"Show\" did not restore the window";

  // The icon's menu opens at a right click.
  DWORD process = 0;
  GetWindowThreadProcessId(main_, &process);
  PostMessageA(main_, Win32Ui::kTrayMessage, 1, WM_RBUTTONUP);
  const HWND menu = WaitFor([&] { return VisibleMenuOf(process); }, 5000);
  ASSERT_NE(menu, nullptr) << "no menu at the icon";
  PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(WaitGone([&] { return VisibleMenuOf(process); }, 5000));
}

// Text of a list box in another process: Wine hands it over as UTF-16.
std::string ListItem(HWND list, int index) {
  const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, index, 0);
  if (length == LB_ERR) return {};
  std::vector<char> text(static_cast<std::size_t>(length) * 2 + 4, '\0');
  SendMessageA(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  std::string narrow;
  const bool wide = length > 0 && text[1] == '\0';
  for (std::size_t i = 0; i < text.size() && text[i]; i += wide ? 2 : 1) narrow += text[i];
  return narrow;
}

// An answered IM is in the log window's lists, whenever the window first opens.
TEST_F(ProgramTest, TheLogWindowShowsAnAnsweredIm) {
  Choose("imansweron");
  ClientEvents events(client_);
  client_.Command("im \"Pat\" \"are you there?\"");
  ASSERT_TRUE(events.Saw("im-reply", 15000)) << "no answer";
  Choose("viewmessages");
  const HWND log = WaitForShownPanel("Form9", 5000);
  ASSERT_NE(log, nullptr) << "no log window";
  EXPECT_EQ(GetWindow(log, GW_OWNER), main_);
  // The lists by their names: names, messages, sources.
  std::map<std::string, HWND> lists;
  for (HWND l = FindWindowExA(log, nullptr, "ListBox", nullptr); l;
       l = FindWindowExA(log, l, "ListBox", nullptr)) {
    lists[ListName(l)] = l;
  }
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_EQ(SendMessageA(lists["List1"], LB_GETCOUNT, 0, 0), 1);
  EXPECT_NE(ListItem(lists["List2"], 0).find("are you there?"), std::string::npos)
      << ListItem(lists["List2"], 0);
  EXPECT_EQ(ListItem(lists["List3"], 0), "im answer");
}

// The log window's lists by their names: names, messages, sources.
std::map<std::string, HWND> LogLists(HWND log) {
  std::map<std::string, HWND> lists;
  for (HWND l = FindWindowExA(log, nullptr, "ListBox", nullptr); l;
       l = FindWindowExA(log, l, "ListBox", nullptr)) {
    lists[ListName(l)] = l;
  }
  return lists;
}

std::wstring WideListItem(HWND list, int index) {
  const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, index, 0);
  if (length == LB_ERR) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

// One row an entry in the three lists, side by side, whatever the entry
// holds (an answered IM's name and message hold line breaks and a tab), also
// for the entries kept from an earlier run; the lists scroll and select
// together.
TEST(LogWindowTest, RowsLineUpScrollAndSelectTogether) {
  const AppDataFolder appdata;
  std::filesystem::create_directories(appdata.Rovanta());
  {
    std::ofstream file(appdata.Rovanta() / "messages.txt", std::ios::binary);
    file << kJournalHeader;
    for (int i = 0; i < 12; ++i) {
      file << JournalLine({JournalTime(0), {"chatroom", "Ann", "trigger here note " + std::to_string(i)}});
      file << JournalLine({JournalTime(0), {"im answer", "\r\n", "Pat:\tare you there?\r\n"}});
    }
  }
  StandinProcess client;
  client.Command("start \"Jo Smith\" welcome \"Welcome, Jo Smith!\" \"Lobby 12\"");
  RovantaProcess program;
  ASSERT_TRUE(program.Started());
  const HWND main = WaitForMainWindow(20);
  ASSERT_NE(main, nullptr);
  PostMessageA(main, WM_COMMAND, MAKEWPARAM(MenuId("viewmessages"), 0), 0);
  const HWND log = WaitForShownPanel("Form9", 5000);
  ASSERT_NE(log, nullptr) << "no log window";
  auto lists = LogLists(log);
  ASSERT_EQ(lists.size(), 3u);
  const HWND columns[] = {lists["List3"], lists["List1"], lists["List2"]};
  for (HWND list : columns) ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 24);
  EXPECT_EQ(WideListItem(lists["List1"], 1), L"\u00B6");
  EXPECT_EQ(WideListItem(lists["List2"], 1), L"Pat:\u2192are you there?\u00B6");
  EXPECT_EQ(WideListItem(lists["List3"], 1), L"im answer");

  const auto rows_line_up = [&] {
    for (int i = 0; i < 24; ++i) {
      RECT first{};
      SendMessageA(columns[0], LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&first));
      for (HWND list : columns) {
        RECT r{};
        SendMessageA(list, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
        if (r.top != first.top || r.bottom != first.bottom) {
          ADD_FAILURE() << "row " << i << " at " << r.top << "-" << r.bottom << " beside "
                        << first.top << "-" << first.bottom;
          return false;
        }
      }
    }
    return true;
  };
  EXPECT_TRUE(rows_line_up());
  // Scrolled in one list, all follow; so does a selection.
  PostMessageA(columns[2], WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_NE(WaitFor(
                [&]() -> HWND {
                  const LRESULT top = SendMessageA(columns[2], LB_GETTOPINDEX, 0, 0);
                  return top > 0 && SendMessageA(columns[0], LB_GETTOPINDEX, 0, 0) == top &&
                                 SendMessageA(columns[1], LB_GETTOPINDEX, 0, 0) == top
                             ? log
                             : nullptr;
                },
                5000),
            nullptr)
      << "the lists did not scroll together";
  EXPECT_TRUE(rows_line_up());
  RECT row{};
  SendMessageA(columns[1], LB_GETITEMRECT, 22, reinterpret_cast<LPARAM>(&row));
  PostMessageA(columns[1], WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(row.left + 4, row.top + 2));
  PostMessageA(columns[1], WM_LBUTTONUP, 0, MAKELPARAM(row.left + 4, row.top + 2));
  EXPECT_NE(WaitFor(
                [&]() -> HWND {
                  for (HWND list : columns) {
                    if (SendMessageA(list, LB_GETCURSEL, 0, 0) != 22) return nullptr;
                  }
                  return log;
                },
                5000),
            nullptr)
      << "the lists did not select together";
}

// The stand-in is a window a person can use: its panes have room to be read,
// and its strip speaks in the room as anyone.
TEST_F(ProgramTest, TheStandinIsAUsableClientWindow) {
  const HWND frame = FindWindowA("AOL Frame25", nullptr);
  ASSERT_NE(frame, nullptr);
  const HWND mdi = FindWindowExA(frame, nullptr, "MDIClient", nullptr);
  HWND room = nullptr;
  for (HWND w = FindWindowExA(mdi, nullptr, "AOL Child", nullptr); w && !room;
       w = FindWindowExA(mdi, w, "AOL Child", nullptr)) {
    char caption[64] = {};
    GetWindowTextA(w, caption, sizeof caption);
    if (std::string(caption) == "Lobby 12") room = w;
  }
  ASSERT_NE(room, nullptr);
  // Placed once the room is whole: the pane fills the room beside the people.
  const HWND pane = FindWindowExA(room, nullptr, "RICHCNTL", nullptr);
  const HWND people = FindWindowExA(room, nullptr, "_AOL_Listbox", nullptr);
  const auto size = [](HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
  };
  RECT inside{};
  GetClientRect(room, &inside);
  WaitFor([&]() -> HWND { return size(people).cx >= 40 ? people : nullptr; }, 5000);
  EXPECT_GE(size(people).cx, 40) << "the people list cannot be read";
  EXPECT_GE(size(pane).cx, inside.right / 2) << "the chat pane is too narrow to read";
  EXPECT_GE(size(pane).cy, inside.bottom / 2) << "the chat pane is too low to read";

  const HWND strip = FindWindowExA(frame, nullptr, "RovantaStandinStrip", nullptr);
  ASSERT_NE(strip, nullptr) << "no line to speak as anyone";
  HWND name = FindWindowExA(strip, nullptr, "Edit", nullptr);
  HWND text = FindWindowExA(strip, name, "Edit", nullptr);
  ASSERT_TRUE(name && text);
  SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Cy"));
  SendMessageA(text, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("anyone here?"));
  const HWND say = FindWindowExA(strip, nullptr, "Button", "Say in room");
  ASSERT_NE(say, nullptr);
  PostMessageA(say, BM_CLICK, 0, 0);
  EXPECT_NE(WaitFor(
                [&]() -> HWND {
                  return BoxText(pane).find("Cy:\tanyone here?") != std::string::npos ? pane
                                                                                     : nullptr;
                },
                5000),
            nullptr)
      << BoxText(pane);
}

// The program says it is DPI aware, per monitor, through its manifest.
TEST_F(ProgramTest, IsPerMonitorDpiAware) {
  using GetContextFn = void*(WINAPI*)(HWND);
  using AwarenessFn = int(WINAPI*)(void*);
  HMODULE user32 = GetModuleHandleA("user32.dll");
  const auto context_of = reinterpret_cast<GetContextFn>(
      reinterpret_cast<void*>(GetProcAddress(user32, "GetWindowDpiAwarenessContext")));
  const auto awareness_of = reinterpret_cast<AwarenessFn>(
      reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
  ASSERT_TRUE(context_of && awareness_of);
  EXPECT_EQ(awareness_of(context_of(main_)), 2);  // DPI_AWARENESS_PER_MONITOR_AWARE
}

// Under another ANSI code page the program says so once, then runs as ever.
// Run in a Cyrillic locale (windows.code_page); rovanta.exe inherits it.
// Under another ANSI code page the program says so once, in a notice owned by
// the main window whose text (through the wide calls) shows as written, and
// which holds up neither the window nor the greeting.
TEST(CodePageTest, AnotherCodePageIsNamedOnceAtStart) {
  if (GetACP() != 1251) GTEST_SKIP() << "needs the ANSI code page 1251, not " << GetACP();
  const AppDataFolder appdata;
  StandinProcess client;
  client.Command("start \"Jo Smith\" welcome \"Welcome, Jo Smith!\" \"Lobby 12\"");
  RovantaProcess program;
  ASSERT_TRUE(program.Started());
  const HWND box = WaitFor(
      []() -> HWND {
        const HWND w = FindWindowA("#32770", "Rovanta 2.0");
        return w && IsWindowVisible(w) ? w : nullptr;
      },
      20000);
  ASSERT_NE(box, nullptr) << "no word of the code page";
  std::wstring said;
  for (HWND c = FindWindowExW(box, nullptr, L"Static", nullptr); c;
       c = FindWindowExW(box, c, L"Static", nullptr)) {
    wchar_t text[512] = {};
    GetWindowTextW(c, text, 512);
    said += text;
  }
  EXPECT_NE(said.find(L"1251"), std::wstring::npos);
  EXPECT_NE(said.find(L"such as \u00B2\u00B7\u00BA will"), std::wstring::npos)
      << "the example is garbled";
  const HWND main = WaitForMainWindow(20);
  ASSERT_NE(main, nullptr) << "no main window beside the word";
  EXPECT_EQ(GetWindow(box, GW_OWNER), main);
  EXPECT_TRUE(GetWindowLongPtrA(box, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) << "a taskbar button";
  // The greeting goes out while the box is up.
  ClientEvents events(client);
  EXPECT_TRUE(events.Saw("loaded", 15000)) << "the box held back the greeting";
  const HWND ok = FindWindowExA(box, nullptr, "Button", nullptr);
  ASSERT_NE(ok, nullptr);
  PostKey(ok, VK_SPACE);
  EXPECT_TRUE(WaitGone([] { return FindWindowA("#32770", "Rovanta 2.0"); }, 5000))
      << "the box stayed, or was said twice";
}

}  // namespace
// The user logs off a moment after typing: the session's end writes what
// waits (the settings' next write was still a second away).
TEST_F(ProgramTest, ALogoffWritesWhatWaits) {
  Choose("setreason");
  const HWND panel = WaitForShownPanel("Form4", 5000);
  ASSERT_NE(panel, nullptr) << "no reason panel";
  const HWND box = FindWindowExA(panel, nullptr, "Edit", nullptr);
  ASSERT_NE(box, nullptr);
  PostKey(box, VK_END);
  PostText(box, " at lunch");
  ASSERT_NE(WaitFor([&]() -> HWND { return BoxText(box) == "reason idle at lunch" ? box : nullptr; }, 5000),
            nullptr);
  DWORD_PTR answer = 0;
  EXPECT_TRUE(SendMessageTimeoutA(main_, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK, 5000,
                                  &answer));
  EXPECT_EQ(answer, TRUE);
  EXPECT_TRUE(SendMessageTimeoutA(main_, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK, 5000,
                                  &answer));
  program_.Kill();  // as the session's end does
  FileStorage kept({appdata_.Rovanta(), appdata_.Rovanta()});
  EXPECT_EQ(kept.ReadSettings(), (std::vector<StoredSetting>{{"IdleReason", "reason idle at lunch"}}));
}

}  // namespace rovanta
