/*
 * Keeps the texts of the settings and ties each one to its panel through a single table. The
 * constructor copies the initial texts from the table; after that, Read and Type load the panel
 * before they touch the text, and Type passes the stored text on to the user interface.
 */
#include "shell/settings.h"

namespace rovanta {
namespace {

struct Row {
  Setting setting;
  FormId panel;
  const char* initial;
};

constexpr Row kSettings[] = {
    {Setting::IdleReason, FormId::Form4, "reason idle"},
    {Setting::MessageTrigger, FormId::Form5, "trigger here"},
    {Setting::LinkUrl, FormId::Form6, "link URL"},
    {Setting::LinkDescription, FormId::Form7, "link description"},
    {Setting::MessageLimit, FormId::Form8, "message limit (#)"},
    {Setting::ImAnswerReason, FormId::Form10, "im answer reason"},
};

// The enum's value is the index, so the rows must stand in the enum's order; a new setting needs
// its row at the matching place.
const Row& RowOf(Setting setting) { return kSettings[static_cast<std::size_t>(setting)]; }

}  // namespace

Settings::Settings(Forms& forms, UserInterface& ui) : forms_(forms), ui_(ui) {
  for (const Row& row : kSettings) texts_[Index(row.setting)] = row.initial;
}

FormId Settings::PanelOf(Setting setting) { return RowOf(setting).panel; }

std::optional<Setting> Settings::SettingOf(FormId panel) {
  for (const Row& row : kSettings) {
    if (row.panel == panel) return row.setting;
  }
  return std::nullopt;
}

const char* Settings::InitialText(Setting setting) { return RowOf(setting).initial; }

const std::string& Settings::Read(Setting setting) {
  forms_.Load(PanelOf(setting));
  return texts_[Index(setting)];
}

void Settings::Type(Setting setting, std::string text) {
  forms_.Load(PanelOf(setting));
  texts_[Index(setting)] = std::move(text);
  ui_.PanelTextChanged(PanelOf(setting), texts_[Index(setting)]);
}

}  // namespace rovanta
