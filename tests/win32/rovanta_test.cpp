#include "win32/rovanta_test.h"

#include "program/shell/menu_table.h"
#include "win32/win32_ui.h"

namespace rovanta {

AppDataFolder::AppDataFolder() {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  path_ = std::filesystem::path(temp) / ("rovanta-appdata-" + std::to_string(GetCurrentProcessId()) +
                                         "-" + std::to_string(GetTickCount()));
  std::filesystem::create_directories(path_);
  SetEnvironmentVariableW(L"APPDATA", path_.c_str());
}

AppDataFolder::~AppDataFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

RovantaProcess::RovantaProcess() {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::string command = "\"" + StandinProcess::OwnDirectory() + "rovanta.exe\"";
  if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                     &pi)) {
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
  }
}

RovantaProcess::~RovantaProcess() {
  if (!process_) return;
  if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) TerminateProcess(process_, 1);
  CloseHandle(process_);
}

void RovantaProcess::Kill() {
  TerminateProcess(process_, 9);
  WaitForSingleObject(process_, 10000);
}

std::optional<DWORD> RovantaProcess::Ended(DWORD ms) const {
  if (WaitForSingleObject(process_, ms) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

int MenuId(std::string_view name) {
  const auto rows = MenuTable();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].name == name) return Win32Ui::kFirstMenuId + static_cast<int>(i);
  }
  ADD_FAILURE() << "no menu item " << name;
  return 0;
}

HWND FindMainWindow() { return FindWindowA(Win32Ui::kFormClass, "Rovanta 2.0"); }

HWND FindShownForm(const char* caption) {
  const HWND w = FindWindowA(Win32Ui::kFormClass, caption);
  return w && IsWindowVisible(w) ? w : nullptr;
}

HWND FindShownBox() {
  // Looked at once shown: before that the box is still being built.
  const HWND w = FindWindowA("#32770", "Rovanta 2.0");
  return w && IsWindowVisible(w) ? w : nullptr;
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

std::string BoxWords(HWND box) {
  std::string said;
  for (HWND c = FindWindowExA(box, nullptr, nullptr, nullptr); c;
       c = FindWindowExA(box, c, nullptr, nullptr)) {
    char text[512] = {};
    GetWindowTextA(c, text, sizeof text);
    said += std::string("[") + text + "]";
  }
  return said;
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

void RovantaTest::SetUp() {
  client_.Command("start \"Jo Smith\" welcome \"Welcome, Jo Smith!\" \"Lobby 12\"");
}

void RovantaTest::Start() {
  program_.emplace();
  ASSERT_TRUE(program_->Started());
  main_ = WaitFor(FindMainWindow, kStartMs);
  ASSERT_NE(main_, nullptr) << "rovanta.exe shows no main window";
}

void RovantaTest::Choose(const char* item) {
  PostMessageA(main_, WM_COMMAND, MAKEWPARAM(MenuId(item), 0), 0);
}

void RovantaTest::Click(POINT at) {
  PostMessageA(main_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  PostMessageA(main_, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

bool RovantaTest::Saw(const std::string& text, int ms) {
  return WaitFor(
      [&] {
        for (std::string& e : client_.TakeEvents()) seen_.push_back(std::move(e));
        for (std::size_t i = looked_; i < seen_.size(); ++i) {
          if (seen_[i].find(text) != std::string::npos) {
            looked_ = i + 1;
            return true;
          }
        }
        return false;
      },
      ms);
}

}  // namespace rovanta
