// Where the file store keeps its files for this user (defined with each
// system's file calls, files/file_calls_*.cpp).
#pragma once

#include <filesystem>
#include <optional>

namespace rovanta {

struct StorageFolders {
  std::filesystem::path data;    // the journal
  std::filesystem::path config;  // the settings
};

// The user's folders: on Windows %APPDATA%\Rovanta for both; elsewhere
// $XDG_DATA_HOME/rovanta (else ~/.local/share/rovanta) and $XDG_CONFIG_HOME/
// rovanta (else ~/.config/rovanta). Nothing when no home folder is known.
std::optional<StorageFolders> UserStorageFolders();

}  // namespace rovanta
