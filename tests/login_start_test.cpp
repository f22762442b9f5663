// Starting at login: off until turned on, on names the program, off removes
// only what on added. On Linux in a folder of the test's own; on Windows (the
// Windows build runs it under Wine) in a key of its own under HKCU.
#include "files/login_start.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace rovanta {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32

constexpr const wchar_t* kTestKey = L"Software\\Rovanta tests\\Run";

class Place {
 public:
  Place() { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Rovanta tests"); }
  ~Place() { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Rovanta tests"); }
  fs::path path() const { return kTestKey; }
  // What the Run value holds, or nothing.
  std::optional<std::wstring> Value(const wchar_t* name = LoginStart::kRunValue) const {
    wchar_t text[1024];
    DWORD size = sizeof text;
    if (RegGetValueW(HKEY_CURRENT_USER, kTestKey, name, RRF_RT_REG_SZ, nullptr, text, &size) !=
        ERROR_SUCCESS)
      return std::nullopt;
    return std::wstring(text);
  }
  void PutOther() const {
    HKEY key;
    RegCreateKeyExW(HKEY_CURRENT_USER, kTestKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                    nullptr);
    const wchar_t other[] = L"C:\\other.exe";
    RegSetValueExW(key, L"Other", 0, REG_SZ, reinterpret_cast<const BYTE*>(other), sizeof other);
    RegCloseKey(key);
  }
};

#else

class Place {
 public:
  Place() {
    std::string name = (fs::temp_directory_path() / "rovanta-login-XXXXXX").string();
    top_ = mkdtemp(name.data());
  }
  ~Place() {
    std::error_code ec;
    fs::remove_all(top_, ec);
  }
  // Not made yet: turning it on makes it.
  fs::path path() const { return top_ / "autostart"; }
  std::optional<std::string> Entry() const {
    std::ifstream in(path() / LoginStart::kEntryName, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  const fs::path& top() const { return top_; }

 private:
  fs::path top_;
};

#endif

const fs::path kProgram =
#ifdef _WIN32
    L"C:\\Users\\Jo Smith\\AppData\\Local\\Programs\\Rovanta\\rovanta.exe";
#else
    "/opt/Jo's apps/rovanta";
#endif

TEST(LoginStartTest, OffUntilTurnedOnAndOffRemovesOnlyItsOwn) {
  Place place;
  LoginStart start(place.path(), kProgram);
  std::string reason;
  EXPECT_FALSE(start.On());
  // Off when already off is no fault, and makes nothing.
  EXPECT_TRUE(start.Set(false, reason)) << reason;
  EXPECT_FALSE(start.On());
#ifdef _WIN32
  place.PutOther();
  EXPECT_FALSE(start.On());
#else
  EXPECT_FALSE(fs::exists(place.path()));
  fs::create_directories(place.path());
  std::ofstream(place.path() / "other.desktop") << "[Desktop Entry]\n";
#endif

  ASSERT_TRUE(start.Set(true, reason)) << reason;
  EXPECT_TRUE(start.On());
  // Twice is the same as once.
  ASSERT_TRUE(start.Set(true, reason)) << reason;
  EXPECT_TRUE(start.On());
#ifdef _WIN32
  EXPECT_EQ(place.Value(), L"\"" + kProgram.wstring() + L"\"");
#else
  ASSERT_TRUE(place.Entry());
  EXPECT_NE(place.Entry()->find("\nTryExec=/opt/Jo's apps/rovanta\n"), std::string::npos)
      << *place.Entry();
#endif

  ASSERT_TRUE(start.Set(false, reason)) << reason;
  EXPECT_FALSE(start.On());
#ifdef _WIN32
  EXPECT_FALSE(place.Value());
  EXPECT_EQ(place.Value(L"Other"), L"C:\\other.exe");
#else
  EXPECT_FALSE(place.Entry());
  EXPECT_TRUE(fs::exists(place.path() / "other.desktop"));
  // Nothing half-written is left beside it.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(place.path())) ++files;
  EXPECT_EQ(files, 1u);
#endif
}

TEST(LoginStartTest, AnotherCopyTurnedOnNamesTheCopyThatTurnedItOnLast) {
  Place place;
  std::string reason;
  LoginStart first(place.path(), kProgram.parent_path() / "old" / kProgram.filename());
  LoginStart second(place.path(), kProgram);
  ASSERT_TRUE(first.Set(true, reason)) << reason;
  EXPECT_TRUE(second.On());
  ASSERT_TRUE(second.Set(true, reason)) << reason;
#ifdef _WIN32
  EXPECT_EQ(place.Value(), L"\"" + kProgram.wstring() + L"\"");
#else
  EXPECT_NE(place.Entry()->find("\nTryExec=/opt/Jo's apps/rovanta\n"), std::string::npos);
#endif
}

#ifndef _WIN32

// Exec's argument is quoted and escaped as the desktop entry's rules ask, and
// each backslash is doubled once more as the entry's strings are.
TEST(LoginStartTest, TheEntryNamesAnyPathExactly) {
  const struct {
    const char* path;
    const char* exec;
    const char* try_exec;
  } cases[] = {
      {"/usr/bin/rovanta", "Exec=\"/usr/bin/rovanta\"", "TryExec=/usr/bin/rovanta"},
      {"/home/jo/my apps/rovanta", "Exec=\"/home/jo/my apps/rovanta\"",
       "TryExec=/home/jo/my apps/rovanta"},
      {"/x/100%/$HOME/`a`/\"q\"/rovanta", "Exec=\"/x/100%%/\\\\$HOME/\\\\`a\\\\`/\\\\\"q\\\\\"/rovanta\"",
       "TryExec=/x/100%/$HOME/`a`/\"q\"/rovanta"},
      {"/x/back\\slash/rovanta", "Exec=\"/x/back\\\\\\\\slash/rovanta\"",
       "TryExec=/x/back\\\\slash/rovanta"},
  };
  for (const auto& c : cases) {
    const std::string entry = LoginStart::EntryText(c.path);
    EXPECT_EQ(entry.rfind("[Desktop Entry]\nType=Application\n", 0), 0u) << entry;
    EXPECT_NE(entry.find(std::string("\n") + c.exec + "\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find(std::string("\n") + c.try_exec + "\n"), std::string::npos) << entry;
  }
}

// The desktop's own check of the entry, where it is installed.
TEST(LoginStartTest, TheEntryIsAValidDesktopEntry) {
  if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no desktop-file-validate (desktop-file-utils)";
  Place place;
  std::string reason;
  LoginStart start(place.path(), kProgram);
  ASSERT_TRUE(start.Set(true, reason)) << reason;
  const std::string command =
      "desktop-file-validate '" + (place.path() / LoginStart::kEntryName).string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

// The desktop's own settings may turn an entry off; it then counts as off,
// and turning it on again writes it whole.
TEST(LoginStartTest, AnEntryTheDesktopTurnedOffCountsAsOff) {
  for (const char* line : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
    Place place;
    std::string reason;
    LoginStart start(place.path(), kProgram);
    ASSERT_TRUE(start.Set(true, reason)) << reason;
    std::ofstream(place.path() / LoginStart::kEntryName, std::ios::app) << line << "\n";
    EXPECT_FALSE(start.On()) << line;
    ASSERT_TRUE(start.Set(true, reason)) << reason;
    EXPECT_TRUE(start.On()) << line;
    EXPECT_EQ(place.Entry(), LoginStart::EntryText(kProgram));
  }
}

// What cannot be done is said, with the reason, and nothing is left behind.
TEST(LoginStartTest, WhatCannotBeWrittenIsSaid) {
  Place place;
  std::string reason;
  std::ofstream(place.path()) << "a file where the folder would be\n";
  LoginStart start(place.path(), kProgram);
  EXPECT_FALSE(start.Set(true, reason));
  EXPECT_EQ(reason.rfind("Rovanta could not turn on starting at login: ", 0), 0u) << reason;
  EXPECT_FALSE(start.On());

  reason.clear();
  LoginStart odd(place.top() / "fresh", "/x/line\nbreak/rovanta");
  EXPECT_FALSE(odd.Set(true, reason));
  EXPECT_NE(reason.find("control character"), std::string::npos) << reason;
  EXPECT_FALSE(fs::exists(place.top() / "fresh" / LoginStart::kEntryName));
}

#endif

}  // namespace
}  // namespace rovanta
