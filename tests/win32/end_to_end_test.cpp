// rovanta.exe against rovanta-standin.exe under the real window manager:
// greeting, the answering machine, one minute of regular idle and the
// farewell, with the program driven through its menu (WM_COMMAND at Form1, as
// TrackPopupMenu sends it). What the client sees in each phase must be what
// the simulator sees for the same script.
#include "win32/rovanta_test.h"
//
#include <functional>
#include <span>
#include <sstream>

#include "sim/script_reader.h"
#include "sim/simulator.h"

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

class EndToEndTest : public RovantaTest {
 protected:
  // Plays the phases on rovanta.exe and the stand-in; `loaded` checks the
  // program once its greeting is out.
  void PlayPhases(std::span<const Phase> kPhases, const std::function<void(HWND)>& loaded);
};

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

// "help" shows a modal box captioned "Rovanta 2.0" with one OK button.
void CheckHelpBox(HWND main) {
  PostMessageA(main, WM_COMMAND, MAKEWPARAM(MenuId("help"), 0), 0);
  const HWND box = WaitFor(FindShownBox, 5000);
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

void EndToEndTest::PlayPhases(std::span<const Phase> kPhases,
                              const std::function<void(HWND)>& loaded) {
  const auto expected = Expected(kPhases);
  ASSERT_NO_FATAL_FAILURE(Start());

  for (std::size_t p = 0; p < std::size(kPhases); ++p) {
    const Phase& phase = kPhases[p];
    SCOPED_TRACE("phase at " + std::to_string(phase.start) + " s");
    ASSERT_FALSE(expected[p].empty());  // every phase shows something
    if (phase.hang > 0) {
      client_.Command("client-hang " + std::to_string(phase.hang));
    }
    if (phase.menu) {
      Choose(phase.menu);
    }
    if (phase.im_from) {
      client_.Command(std::string("im \"") + phase.im_from + "\" \"hello there\"");
    }
    if (phase.say_from) {
      // Answered once the client takes it, after the hang.
      client_.Command(std::string("say \"") + phase.say_from + "\" \"" + kLeftMessage + "\"");
    }
    std::vector<std::string> seen;
    WaitFor(
        [&] {
          for (std::string& e : client_.TakeEvents()) seen.push_back(std::move(e));
          return seen.size() >= expected[p].size();
        },
        // Twice the phase's own time: a loaded machine slows Wine's every round trip.
        phase.timeout_seconds * 2000);
    ASSERT_EQ(seen, expected[p]);
    if (p == 0) {
      loaded(main_);
      EXPECT_TRUE(client_.TakeEvents().empty());
    }
  }
  const auto code = program_->Ended(10000);
  ASSERT_TRUE(code.has_value()) << "rovanta.exe did not end after exit";
  EXPECT_EQ(*code, 0u);
  Sleep(300);
  EXPECT_TRUE(client_.TakeEvents().empty());
}

TEST_F(EndToEndTest, GreetingAnsweredImIdleBlockAndFarewell) {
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
  });
}

// Through a client that hangs, rovanta.exe gives what rovanta-sim gives.
TEST_F(EndToEndTest, AClientThatHangsGetsWhatTheSimulatorsDoes) {
  PlayPhases(kHangPhases, [](HWND) {});
}

}  // namespace
}  // namespace rovanta
