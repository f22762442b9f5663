#include "program/shell/settings.h"

#include <utility>

namespace rovanta {
namespace {

constexpr std::pair<Setting, FormId> kPanels[] = {
    {Setting::IdleReason, FormId::Form4},      {Setting::MessageTrigger, FormId::Form5},
    {Setting::LinkUrl, FormId::Form6},         {Setting::LinkDescription, FormId::Form7},
    {Setting::MessageLimit, FormId::Form8},    {Setting::ImAnswerReason, FormId::Form10},
};

constexpr bool EverySettingHasOnePanel() {
  for (Setting setting : kAllSettings) {
    int panels = 0;
    for (const auto& row : kPanels) panels += row.first == setting ? 1 : 0;
    if (panels != 1) return false;
  }
  return std::size(kPanels) == std::size(kAllSettings);
}
static_assert(EverySettingHasOnePanel());

}  // namespace

SettingPanels::SettingPanels(SettingsStore& store, Forms& forms, UserInterface& ui)
    : store_(store), forms_(forms), ui_(ui) {
  store_.SetReadHook([this](Setting setting) { forms_.Load(PanelOf(setting)); });
  store_.AddObserver([this](Setting setting, const std::string& text) {
    const FormId panel = PanelOf(setting);
    if (forms_.Loaded(panel)) ui_.PanelTextChanged(panel, text);
  });
  forms_.SetOnLoaded([this](FormId form) {
    // Peek rather than Read: Read would run the hook, which asks for this same form to be loaded.
    if (auto setting = SettingOf(form)) ui_.PanelTextChanged(form, store_.Peek(*setting));
  });
}

FormId SettingPanels::PanelOf(Setting setting) {
  for (const auto& [s, panel] : kPanels) {
    if (s == setting) return panel;
  }
  return FormId::Form4;  // not reached: every setting has a panel
}

std::optional<Setting> SettingPanels::SettingOf(FormId form) {
  for (const auto& [setting, panel] : kPanels) {
    if (panel == form) return setting;
  }
  return std::nullopt;
}

void SettingPanels::Type(FormId panel, std::string text) {
  const auto setting = SettingOf(panel);
  if (!setting) return;
  // Loaded before the text is set, so that the observer finds the panel loaded and passes the new
  // text on.
  forms_.Load(panel);
  store_.Set(*setting, std::move(text));
}

}  // namespace rovanta
