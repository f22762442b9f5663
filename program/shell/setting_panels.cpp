#include "program/shell/setting_panels.h"

#include <utility>

#include "program/shell/layout.h"

namespace rovanta {

SettingPanels::SettingPanels(SettingsStore& store, Forms& forms, UserInterface& ui)
    : store_(store), forms_(forms), ui_(ui) {
  store_.SetReadHook([this](Setting setting) { forms_.Load(PanelOf(setting)); });
  store_.AddObserver([this](Setting setting, const std::string& text) {
    const FormId panel = PanelOf(setting);
    if (forms_.Loaded(panel)) ui_.PanelTextChanged(panel, text);
  });
  forms_.SetOnLoaded([this](FormId form) {
    if (auto setting = SettingOf(form)) ui_.PanelTextChanged(form, store_.Peek(*setting));
  });
}

FormId SettingPanels::PanelOf(Setting setting) {
  for (const layout::Panel& panel : layout::kPanels) {
    if (panel.setting == setting) return panel.id;
  }
  return FormId::Form4;  // not reached: every setting has a panel
}

std::optional<Setting> SettingPanels::SettingOf(FormId form) {
  if (const layout::Panel* panel = layout::FindPanel(form)) return panel->setting;
  return std::nullopt;
}

void SettingPanels::Type(FormId panel, std::string text) {
  const auto setting = SettingOf(panel);
  if (!setting) return;
  forms_.Load(panel);
  store_.Set(*setting, std::move(text));
}

}  // namespace rovanta
