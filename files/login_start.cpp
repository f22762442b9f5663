/*
 * Turns starting at login on or off for the current user, and tells whether it is on. On Windows
 * the entry is a registry value holding the quoted program path; elsewhere it is a desktop file in
 * the autostart folder. `ForThisProgram` finds the place and the running program's path, and `Set`
 * calls the platform's `SetEntry` and words its failure for the user. The state is not cached:
 * `On` looks at the system at each call.
 */
#include "files/login_start.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <system_error>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <unistd.h>

#include "files/user_folders.h"
#endif

namespace rovanta {
namespace fs = std::filesystem;

LoginStart::LoginStart(fs::path place, fs::path program)
    : place_(std::move(place)), program_(std::move(program)) {}

#ifdef _WIN32

std::optional<LoginStart> LoginStart::ForThisProgram() {
  std::wstring path(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  // A result equal to the buffer's size means the path was cut short, so it is refused as well as
  // zero.
  if (n == 0 || n >= path.size()) return std::nullopt;
  path.resize(n);
  return LoginStart(kRunKey, path);
}

// Checks that a text value exists, not which program it names.
bool LoginStart::On() const {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, place_.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  DWORD type = 0;
  const LONG found = RegQueryValueExW(key, kRunValue, nullptr, &type, nullptr, nullptr);
  RegCloseKey(key);
  return found == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ);
}

bool LoginStart::SetEntry(bool on, std::string& reason) {
  HKEY key;
  LONG result;
  if (on) {
    result = RegCreateKeyExW(HKEY_CURRENT_USER, place_.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                             nullptr, &key, nullptr);
    if (result == ERROR_SUCCESS) {
      // Quoted, since the path may hold blanks.
      const std::wstring command = L"\"" + program_.wstring() + L"\"";
      // The size is in bytes and counts the closing null: a path of 10 characters is 12 with its
      // quotes, 13 with the null, so 26 bytes.
      result = RegSetValueExW(key, kRunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                              static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
      RegCloseKey(key);
    }
  } else {
    // Opened, not created, so that turning off leaves no new key behind. A missing key and a
    // missing value both end as success below.
    result = RegOpenKeyExW(HKEY_CURRENT_USER, place_.c_str(), 0, KEY_SET_VALUE, &key);
    if (result == ERROR_SUCCESS) {
      result = RegDeleteValueW(key, kRunValue);
      RegCloseKey(key);
    }
    if (result == ERROR_FILE_NOT_FOUND) result = ERROR_SUCCESS;  // nothing to remove
  }
  // Registry calls return their error code directly, so it is taken from `result` and not from
  // `GetLastError`.
  if (result != ERROR_SUCCESS) reason = std::system_category().message(static_cast<int>(result));
  return result == ERROR_SUCCESS;
}

#else

namespace {

// A desktop entry's string: backslashes doubled.
std::string EntryString(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// An argument of Exec: quoted, with what the quotes do not hide escaped,
// and a field code's % doubled.
std::string ExecArgument(const std::string& text) {
  // Two layers, in this order: the quoting of Exec, then the escaping of any entry string. A `$`
  // becomes `\$` and then `\\$`, one backslash becomes four, and `50%` becomes `50%%`.
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return EntryString(out + "\"");
}

}  // namespace

std::optional<LoginStart> LoginStart::ForThisProgram() {
  const auto folders = UserStorageFolders();
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (!folders || ec) return std::nullopt;
  // Beside the settings' folder: $XDG_CONFIG_HOME (else ~/.config).
  return LoginStart(folders->config.parent_path() / "autostart", program);
}

std::string LoginStart::EntryText(const fs::path& program) {
  const std::string path = program.string();
  // Exec is a command line and needs the quoted form; TryExec is a bare path and takes the string
  // escaping alone.
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Rovanta\n"
         "Comment=Keep a chat room informed while you are away\n"
         "Exec=" + ExecArgument(path) + "\n"
         "TryExec=" + EntryString(path) + "\n"
         "Icon=rovanta\n"
         "Terminal=false\n";
}

// No readable file means off. A file with neither of the two lines below counts as on, whatever
// program it starts.
bool LoginStart::On() const {
  std::ifstream in(place_ / kEntryName);
  if (!in) return false;
  // An entry the desktop's own settings turned off counts as off.
  for (std::string line; std::getline(in, line);) {
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
  }
  return true;
}

bool LoginStart::SetEntry(bool on, std::string& reason) {
  const fs::path entry = place_ / kEntryName;
  std::error_code ec;
  if (!on) {
    // Removing a file that is not there sets no error, so turning off twice succeeds.
    fs::remove(entry, ec);
    if (ec) reason = ec.message();
    return !ec;
  }
  for (char c : program_.string()) {
    // A line break in the path would end the Exec line and start another key. The cast matters
    // where `char` is signed: the UTF-8 byte 0xC3 would be -61 and be refused as a control
    // character.
    if (static_cast<unsigned char>(c) < 0x20) {
      reason = "the program's path holds a control character";
      return false;
    }
  }
  fs::create_directories(place_, ec);
  if (ec) {
    reason = ec.message();
    return false;
  }
  // Written whole beside it and renamed over it: never half an entry.
  const fs::path part = place_ / ("." + std::string(kEntryName) + "." + std::to_string(::getpid()));
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << EntryText(program_);
    // Closed before the check, so that an error in writing out the buffered text is seen too.
    out.close();
    if (!out) {
      reason = "the entry could not be written";
      fs::remove(part, ec);
      return false;
    }
  }
  // Both names are in one folder, so the rename stays on one file system. It replaces an existing
  // entry, and with it any line that had turned it off.
  fs::rename(part, entry, ec);
  if (ec) {
    // Read before the removal, which reuses `ec`.
    reason = ec.message();
    fs::remove(part, ec);
    return false;
  }
  return true;
}

#endif

// `trouble` is set on failure alone. A reason such as "Access is denied." with a line break after
// it is trimmed to "Access is denied", so the message ends in a single full stop.
bool LoginStart::Set(bool on, std::string& trouble) {
  std::string reason;
  if (SetEntry(on, reason)) return true;
  // The system's texts may end in a full stop and a line break.
  while (!reason.empty() && (reason.back() == '.' || std::isspace(static_cast<unsigned char>(reason.back()))))
    reason.pop_back();
  trouble = std::string("Rovanta could not turn ") + (on ? "on" : "off") +
            " starting at login: " + reason + ".";
  return false;
}

}  // namespace rovanta
