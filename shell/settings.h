// The six settings. Each is the text of one panel's text box and lives only
// here; a reader gets the text of the moment, and reading a setting whose panel
// is not loaded yet loads the panel, hidden, with its initial text.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "shell/forms.h"
#include "shell/program.h"

namespace rovanta {

class Settings {
 public:
  Settings(Forms& forms, UserInterface& ui);

  static FormId PanelOf(Setting setting);
  static std::optional<Setting> SettingOf(FormId panel);
  static const char* InitialText(Setting setting);

  const std::string& Read(Setting setting);
  const std::string& Peek(Setting setting) const { return texts_[Index(setting)]; }
  // The user replaced the panel's text; the panel is loaded first.
  void Type(Setting setting, std::string text);

 private:
  static std::size_t Index(Setting setting) { return static_cast<std::size_t>(setting); }

  Forms& forms_;
  UserInterface& ui_;
  std::array<std::string, 6> texts_;
};

}  // namespace rovanta
