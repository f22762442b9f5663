// The settings panels' part in the settings. Each panel holds one setting in
// its text box (the panels and their settings: layout::kPanels). Reading a setting loads its panel, hidden,
// if it is not loaded yet; a panel shows its setting's text as it loads and
// whenever the text changes while it is loaded. The texts themselves live in
// the store (program/state/settings.h), which knows nothing of panels.
#pragma once

#include <optional>
#include <string>

#include "program/state/forms.h"
#include "program/state/settings.h"

namespace rovanta {

class SettingPanels {
 public:
  // Installs the store's read hook, a change observer and the forms' load
  // notice; all three refer to this object, which must outlive their use.
  SettingPanels(SettingsStore& store, Forms& forms, UserInterface& ui);
  SettingPanels(const SettingPanels&) = delete;
  SettingPanels& operator=(const SettingPanels&) = delete;

  static FormId PanelOf(Setting setting);
  static std::optional<Setting> SettingOf(FormId form);
  static bool IsPanel(FormId form) { return SettingOf(form).has_value(); }

  // The user replaced the panel's text; the panel is loaded first.
  void Type(FormId panel, std::string text);

 private:
  SettingsStore& store_;
  Forms& forms_;
  UserInterface& ui_;
};

}  // namespace rovanta
