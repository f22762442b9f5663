// The settings file: read at the start, written whole.
#include <string>
#include <system_error>

#include "files/file_storage.h"
#include "files/file_storage_parts.h"

namespace rovanta {
namespace fs = std::filesystem;
using namespace file_parts;

// A set `trouble` is what leads to mending. With none, the settings are returned as read and
// nothing is written.
std::vector<StoredSetting> FileStorage::ReadSettings() {
  const fs::path path = SettingsPath();
  Reading r = ReadTrying(path, false);
  if (r.failed && r.kind == FileCalls::Kind::Regular) {
    // Not shown to be damaged: left as it is until a setting changes.
    Tell("The settings file " + PathText(path) + " could not be read (" + r.reason +
         "): Rovanta starts with its default settings, and leaves the file as it is until a "
         "setting is changed.");
    return {};
  }
  SettingsReading reading;
  // Text of another format is not parsed, so `reading` stays empty and the file put in its place
  // holds no settings.
  if (!r.failed && !r.damage.other_format && r.kind == FileCalls::Kind::Regular) {
    reading = ReadSettingsText(r.text);
    // A cut may show while the bytes are read or while the text is parsed; either one counts.
    reading.damage.cut = reading.damage.cut || r.damage.cut;
  }
  reading.damage.other_format = r.damage.other_format;
  std::string trouble;
  if (r.failed) {
    trouble = "could not be read (" + r.reason + ")";
  } else if (reading.damage.any()) {
    trouble = DamageText(reading.damage, reading.settings.size());
  } else if (r.beyond) {
    trouble = "is longer than any settings file (" + std::to_string(kSettingsBytes >> 20) + " MiB)";
  }
  if (!trouble.empty()) {
    // This text stands as the reason when `unlocked_` skips `Mend`; otherwise `Mend` is handed
    // `why` to fill.
    std::string why = "its folder is not locked";
    std::error_code ec;
    // What was read is written back at once, so that the next start has it.
    if (const auto aside = unlocked_ ? std::nullopt
                                     : Mend(path, SettingsText(reading.settings),
                                            r.kind == FileCalls::Kind::Regular && !r.failed, why)) {
      Tell("The settings file " + PathText(path) + " " + trouble + "; it is kept as " +
           PathText(*aside) + ", and the settings that could be read are used.");
    } else if (fs::symlink_status(path, ec).type() == fs::file_type::not_found) {
      Tell("The settings file " + PathText(path) + " " + trouble + "; the settings start afresh.");
    } else {
      // The flag says whether the bad file is a plain one. Having a value at all is what makes
      // `FlushSettings` set the file aside before it writes.
      mend_settings_ = r.kind == FileCalls::Kind::Regular && !r.failed;
      waiting_settings_ = reading.settings;
      // Marked here because the message below already tells the trouble: `WriteFailed` then stays
      // quiet, and `WriteWorked` can report the recovery.
      troubled_[folders_.config] = true;
      Tell("The settings file " + PathText(path) + " " + trouble + " and could not be kept aside (" +
           why + "): it is left as it is for now, and the settings that could be read wait in "
           "memory.");
    }
  }
  return reading.settings;
}

// True means nothing waits any more. On a failure `waiting_settings_` is kept, so the next call
// tries again with the same settings.
bool FileStorage::FlushSettings() {
  if (!waiting_settings_) return true;
  if (!Locked()) return false;
  std::string reason;
  const fs::path path = SettingsPath();
  bool ok = calls_.MakeFolder(folders_.config, reason);
  bool written = false;
  if (ok && mend_settings_) {
    // Copied out, since `mend_settings_` is reset before the flag is used for `written`.
    const bool plain = *mend_settings_;
    const auto aside = Mend(path, SettingsText(*waiting_settings_), plain, reason);
    ok = aside.has_value();
    if (ok) {
      Tell("The settings file " + PathText(path) + " is kept as " + PathText(*aside) + " now.");
      // Reset before the write below: if that write fails, the next try goes straight to
      // `WriteWhole` and does not set a file aside twice.
      mend_settings_.reset();
      written = plain;  // what was no plain file is only moved aside
    }
  }
  if (ok && !written) ok = WriteWhole(path, SettingsText(*waiting_settings_), reason);
  if (!ok) {
    WriteFailed(folders_.config, path, reason);
    return false;
  }
  // Must come before `WriteWorked`, which reports nothing while `FolderWaits` still finds settings
  // waiting.
  waiting_settings_.reset();
  WriteWorked(folders_.config);
  return true;
}

bool FileStorage::WriteSettings(const std::vector<StoredSetting>& settings) {
  // The new list replaces one still waiting, so after several failed writes just the latest is
  // written. A pending `mend_settings_` stays in force.
  waiting_settings_ = settings;
  return FlushSettings();
}

}  // namespace rovanta
