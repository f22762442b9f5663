// Starting Rovanta when the user logs in, in each desktop's own place for it,
// off until the user turns it on:
// - Linux: an XDG autostart entry, example.rovanta.Rovanta.desktop in
//   $XDG_CONFIG_HOME/autostart (else ~/.config/autostart). It names the
//   program in TryExec too, so a session skips it once the program is gone.
// - Windows: the value "Rovanta" of the current user's Run key
//   (HKCU\Software\Microsoft\Windows\CurrentVersion\Run), the program's path
//   in quotes. The installer's removal deletes it as well.
// Turning it off removes only what turning it on added.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace rovanta {

class LoginStart {
 public:
  static constexpr const char* kEntryName = "example.rovanta.Rovanta.desktop";
  static constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  static constexpr const wchar_t* kRunValue = L"Rovanta";

  // For the user who runs this program, and the program itself: nothing
  // when there is no home folder to find (Linux) or no path of its own.
  static std::optional<LoginStart> ForThisProgram();

  // `place`: on Linux the autostart folder; on Windows the key under
  // HKEY_CURRENT_USER that holds the value (the tests use one of their own).
  LoginStart(std::filesystem::path place, std::filesystem::path program);

  bool On() const;
  // Adds the entry (or mends it to name this program) or removes it; false,
  // with what to tell the user (the system's reason in it), when that could
  // not be done.
  bool Set(bool on, std::string& trouble);

  const std::filesystem::path& Place() const { return place_; }

  // The autostart entry's text for `program` (Linux).
  static std::string EntryText(const std::filesystem::path& program);

 private:
  bool SetEntry(bool on, std::string& reason);

  std::filesystem::path place_;
  std::filesystem::path program_;
};

}  // namespace rovanta
