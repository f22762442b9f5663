// What rovanta.exe keeps from one run to the next on Windows' own calls: an
// entry written just before a kill, a torn journal, one program per data
// folder, the settings at a logoff.
#include "win32/rovanta_test.h"
//
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/storage_format.h"
#include "files/file_storage.h"
#include "win32/win32_ui.h"

namespace rovanta {
namespace {

using RestartTest = RovantaTest;

// rovanta.exe killed right after it answered an IM: the next start has the entry.
TEST_F(RestartTest, AKillRightAfterAnAnswerLosesNoEntry) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(Saw("loaded", kStartMs));
  Choose("imansweron");
  ASSERT_TRUE(Saw("im answer on", 10000));
  client_.Command("im \"Pat\" \"hello there\"");
  // The first reply tells Pat the message was taken.
  ASSERT_TRUE(Saw("im-reply \"Pat\"", 15000));
  program_->Kill();
  {
    FileStorage kept({appdata_.Rovanta(), appdata_.Rovanta()});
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

  ASSERT_NO_FATAL_FAILURE(Start());  // again
  ASSERT_TRUE(Saw("loaded", kStartMs));
  Choose("countmessages");
  EXPECT_TRUE(Saw("there are [1] messages", 10000));
  program_->Kill();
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
TEST_F(RestartTest, ASecondStartBringsTheFirstForwardAndEnds) {
  ASSERT_NO_FATAL_FAILURE(Start());
  RovantaProcess& first = *program_;
  const HWND main = main_;
  ASSERT_TRUE(Saw("loaded", kStartMs));
  ShowWindow(main, SW_MINIMIZE);
  ASSERT_NE(WaitFor([&]() -> HWND { return IsIconic(main) ? main : nullptr; }, 5000), nullptr);
  RovantaProcess second;
  ASSERT_TRUE(second.Started());
  const HWND box = WaitFor(FindShownBox, kStartMs);
  ASSERT_NE(box, nullptr) << "the second start said nothing";
  EXPECT_NE(BoxWords(box).find("Rovanta is already running."), std::string::npos) << BoxWords(box);
  // The running program's own box, as its other boxes: owned by its main
  // window, no taskbar button, no minimise or maximise button.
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
    if (const HWND shown = FindShownBox()) {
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
  EXPECT_EQ(FindWindowExA(nullptr, FindMainWindow(), Win32Ui::kFormClass, "Rovanta 2.0"), nullptr)
      << "a second main window";
  first.Kill();
}

// The user logs off a moment after typing: the session's end writes what
// waits (the settings' next write was still a second away).
TEST_F(RestartTest, ALogoffWritesWhatWaits) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Choose("setreason");
  const HWND panel = WaitFor([] { return FindShownForm("Form4"); }, 5000);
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
  program_->Kill();  // as the session's end does
  FileStorage kept({appdata_.Rovanta(), appdata_.Rovanta()});
  EXPECT_EQ(kept.ReadSettings(), (std::vector<StoredSetting>{{"IdleReason", "reason idle at lunch"}}));
}

}  // namespace
}  // namespace rovanta
