// rovanta.exe's own windows under the real window manager, driven from
// outside as a user's keys and clicks would: the panels, the notification
// icon, the log window, the manifest's DPI awareness and a code page other
// than 1252; and the stand-in's window, which a person can use too.
#include "win32/rovanta_test.h"
//
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "core/storage_format.h"
#include "win32/win32_ui.h"

namespace rovanta {
namespace {

// rovanta.exe started, its main window shown.
class ProgramTest : public RovantaTest {
 protected:
  void SetUp() override {
    RovantaTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(Start());
  }
};

// Each starts rovanta.exe itself, once what it needs is in place.
using LogWindowTest = RovantaTest;

class CodePageTest : public RovantaTest {
 protected:
  void SetUp() override {
    if (GetACP() != 1251) GTEST_SKIP() << "needs the ANSI code page 1251, not " << GetACP();
    RovantaTest::SetUp();
  }
};

// Typed keys go into the box where the caret is, and the box is the setting
// as it is typed; Enter is the panel's OK and Tab moves to the button.
TEST_F(ProgramTest, TypingInAPanelKeepsItsOrderAndEnterIsOk) {
  Choose("setreason");
  const HWND panel = WaitFor([] { return FindShownForm("Form4"); }, 5000);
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
  ASSERT_NE(WaitFor([] { return FindShownForm("Form4"); }, 5000), nullptr);
  EXPECT_EQ(BoxText(box), "reason idle gone fishing");
  // What was typed is the setting: it is what the room sees in the next block.
  Choose("regularidleon");
  EXPECT_TRUE(Saw("reason idle gone fishing", 10000));
}

// Escape closes every panel as its OK does, keeping what was typed. Windows
// turns it into the command IDCANCEL (2), which must not read as a menu row
// (the second row is "advertise").
TEST_F(ProgramTest, EscapeClosesEveryPanelAndPostsNothing) {
  ASSERT_TRUE(Saw("loaded", 15000)) << "no greeting";
  const struct {
    const char* item;
    const char* form;
  } panels[] = {{"setreason", "Form4"},          {"settrigger", "Form5"},
                {"setlinkurl", "Form6"},         {"setlinkdescription", "Form7"},
                {"setlimit", "Form8"},           {"setimanswerreason", "Form10"}};
  for (const auto& row : panels) {
    Choose(row.item);
    const HWND panel = WaitFor([&] { return FindShownForm(row.form); }, 5000);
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
    ASSERT_NE(WaitFor([&] { return FindShownForm(row.form); }, 5000), nullptr);
    EXPECT_EQ(BoxText(box).back(), '7') << "what was typed in " << row.form << " is gone";
    PostKey(box, VK_RETURN);
    ASSERT_TRUE(WaitGone([&]() -> HWND { return IsWindowVisible(panel) ? panel : nullptr; }, 5000));
  }
  // The count's line is the first the room hears after the greeting: an
  // advertisement set off by an Escape would come before it.
  Choose("countmessages");
  ASSERT_TRUE(Saw("there are [0] messages", 10000));
  bool greeted = false;
  for (const std::string& e : Seen()) {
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

// "Start at login" in the icon's menu: while it is on, the current user's Run
// key names this rovanta.exe; turned off, the value is gone. (Wine keeps a
// menu's rows in its own process: the tick is not read from here.)
TEST_F(ProgramTest, StartAtLoginIsTheRunKeysValueWhileOn) {
  constexpr const char* kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  const auto run_value = [&]() -> std::optional<std::string> {
    char text[1024];
    DWORD size = sizeof text;
    if (RegGetValueA(HKEY_CURRENT_USER, kRun, "Rovanta", RRF_RT_REG_SZ, nullptr, text, &size) !=
        ERROR_SUCCESS)
      return std::nullopt;
    return std::string(text);
  };
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kRun, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    RegDeleteValueA(key, "Rovanta");  // what an interrupted run may have left
    RegCloseKey(key);
  }

  PostMessageA(main_, WM_COMMAND, MAKEWPARAM(Win32Ui::kLoginStartCommand, 0), 0);
  ASSERT_TRUE(WaitFor([&] { return run_value().has_value(); }, 5000)) << "no Run value";
  const auto upper = [](std::string text) {
    CharUpperA(text.data());  // Windows paths ignore case
    return text;
  };
  EXPECT_EQ(upper(*run_value()), upper("\"" + StandinProcess::OwnDirectory() + "rovanta.exe\""));

  PostMessageA(main_, WM_COMMAND, MAKEWPARAM(Win32Ui::kLoginStartCommand, 0), 0);
  EXPECT_TRUE(WaitGone([&] { return run_value().has_value(); }, 5000)) << "the Run value stayed";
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

// The away panel from the icon's menu: a minute without input sends the
// program away (its modes' on blocks), an IM meanwhile is answered, the
// first input (a mouse move through Wine's own input) brings it back (the off
// blocks), and the balloon's click opens the log with the IM marked new.
TEST_F(ProgramTest, GoesAwayByItselfAndComesBackAtTheFirstInput) {
  PostMessageA(main_, WM_COMMAND, MAKEWPARAM(Win32Ui::kAwayCommand, 0), 0);
  const HWND panel = WaitFor(
      []() -> HWND {
        const HWND w = FindWindowA("RovantaAway", "Away by itself");
        return w && IsWindowVisible(w) ? w : nullptr;
      },
      5000);
  ASSERT_NE(panel, nullptr) << "no away panel";
  const HWND minutes = FindWindowExA(panel, nullptr, "Edit", nullptr);
  const HWND regular = FindWindowExA(panel, nullptr, "Button", "regular idle");
  const HWND answering = FindWindowExA(panel, nullptr, "Button", "IM answering machine");
  ASSERT_NE(minutes, nullptr);
  ASSERT_NE(regular, nullptr);
  ASSERT_NE(answering, nullptr);
  EXPECT_EQ(BoxText(minutes), "0");
  SendMessageA(minutes, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("1"));
  SendMessageA(regular, BM_CLICK, 0, 0);
  SendMessageA(answering, BM_CLICK, 0, 0);
  PostKey(panel, VK_ESCAPE);
  ASSERT_TRUE(Saw("[reason idle]", 120000)) << "not away after a minute";
  ASSERT_TRUE(Saw("im answer on", 10000));
  client_.Command("im \"Pat\" \"are you there?\"");
  ASSERT_TRUE(Saw("im-reply", 15000)) << "no answer while away";
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = 4;
  input.mi.dy = 4;
  input.mi.dwFlags = MOUSEEVENTF_MOVE;
  SendInput(1, &input, sizeof input);
  EXPECT_TRUE(Saw("[off]", 15000)) << "not back at the first input";
  EXPECT_TRUE(Saw("im answer off", 10000));
  // The balloon's click, as the notification area sends it.
  constexpr LPARAM kBalloonClick = WM_USER + 5;  // NIN_BALLOONUSERCLICK
  PostMessageA(main_, Win32Ui::kTrayMessage, 0, kBalloonClick);
  const HWND log = WaitFor([] { return FindShownForm("Form9"); }, 5000);
  ASSERT_NE(log, nullptr) << "the balloon's click opened no log";
  auto lists = LogLists(log);
  EXPECT_EQ(ListItem(lists["List1"], 0).rfind("(new) ", 0), 0u) << ListItem(lists["List1"], 0);
}

// An answered IM is in the log window's lists, whenever the window first opens.
TEST_F(ProgramTest, TheLogWindowShowsAnAnsweredIm) {
  Choose("imansweron");
  client_.Command("im \"Pat\" \"are you there?\"");
  ASSERT_TRUE(Saw("im-reply", 15000)) << "no answer";
  Choose("viewmessages");
  const HWND log = WaitFor([] { return FindShownForm("Form9"); }, 5000);
  ASSERT_NE(log, nullptr) << "no log window";
  EXPECT_EQ(GetWindow(log, GW_OWNER), main_);
  auto lists = LogLists(log);
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_EQ(SendMessageA(lists["List1"], LB_GETCOUNT, 0, 0), 1);
  EXPECT_NE(ListItem(lists["List2"], 0).find("are you there?"), std::string::npos)
      << ListItem(lists["List2"], 0);
  EXPECT_EQ(ListItem(lists["List3"], 0), "im answer");
}

// One row an entry in the three lists, side by side, whatever the entry
// holds (an answered IM's name and message hold line breaks and a tab), also
// for the entries kept from an earlier run; the lists scroll and select
// together.
TEST_F(LogWindowTest, RowsLineUpScrollAndSelectTogether) {
  std::filesystem::create_directories(appdata_.Rovanta());
  {
    std::ofstream file(appdata_.Rovanta() / "messages.txt", std::ios::binary);
    file << kJournalHeader;
    for (int i = 0; i < 12; ++i) {
      file << JournalLine({JournalTime(0), {"chatroom", "Ann", "trigger here note " + std::to_string(i)}});
      file << JournalLine({JournalTime(0), {"im answer", "\r\n", "Pat:\tare you there?\r\n"}});
    }
  }
  ASSERT_NO_FATAL_FAILURE(Start());
  Choose("viewmessages");
  const HWND log = WaitFor([] { return FindShownForm("Form9"); }, 5000);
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

// Under another ANSI code page the program says so once, in a notice owned by
// the main window whose text (through the wide calls) shows as written, and
// which holds up neither the window nor the greeting; then it runs as ever.
// Run in a Cyrillic locale (windows.code_page); rovanta.exe inherits it.
TEST_F(CodePageTest, AnotherCodePageIsNamedOnceAtStart) {
  program_.emplace();
  ASSERT_TRUE(program_->Started());
  const HWND box = WaitFor(FindShownBox, kStartMs);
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
  const HWND main = WaitFor(FindMainWindow, kStartMs);
  ASSERT_NE(main, nullptr) << "no main window beside the word";
  EXPECT_EQ(GetWindow(box, GW_OWNER), main);
  EXPECT_TRUE(GetWindowLongPtrA(box, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) << "a taskbar button";
  // The greeting goes out while the box is up.
  EXPECT_TRUE(Saw("loaded", 15000)) << "the box held back the greeting";
  const HWND ok = FindWindowExA(box, nullptr, "Button", nullptr);
  ASSERT_NE(ok, nullptr);
  PostKey(ok, VK_SPACE);
  EXPECT_TRUE(WaitGone([] { return FindWindowA("#32770", "Rovanta 2.0"); }, 5000))
      << "the box stayed, or was said twice";
}

}  // namespace
}  // namespace rovanta
