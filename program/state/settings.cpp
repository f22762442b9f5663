/*
 * Holds the table of setting names and initial texts, and the store's reading and writing. Lookups
 * by setting index the table directly, lookups by name walk it, and a new store copies its
 * starting texts from it.
 */
#include "program/state/settings.h"

namespace rovanta {
namespace {

struct Row {
  Setting setting;
  std::string_view name;
  std::string_view initial;
};

// In the order of the enum, so a setting indexes its own row.
constexpr Row kRows[] = {
    {Setting::IdleReason, "IdleReason", "reason idle"},
    {Setting::MessageTrigger, "MessageTrigger", "trigger here"},
    {Setting::LinkUrl, "LinkUrl", "link URL"},
    {Setting::LinkDescription, "LinkDescription", "link description"},
    {Setting::MessageLimit, "MessageLimit", "message limit (#)"},
    {Setting::ImAnswerReason, "ImAnswerReason", "im answer reason"},
};

// Checked while compiling, because RowOf indexes without a search: row 2 has to be the setting
// whose enum value is 2, and a setting added without its row stops the build.
constexpr bool RowsInEnumOrder() {
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    if (kRows[i].setting != kAllSettings[i] || static_cast<std::size_t>(kRows[i].setting) != i)
      return false;
  }
  return std::size(kRows) == std::size(kAllSettings);
}
static_assert(RowsInEnumOrder());

const Row& RowOf(Setting setting) { return kRows[static_cast<std::size_t>(setting)]; }

}  // namespace

std::string_view SettingName(Setting setting) { return RowOf(setting).name; }

std::optional<Setting> SettingFromName(std::string_view name) {
  for (const Row& row : kRows) {
    if (row.name == name) return row.setting;
  }
  return std::nullopt;
}

std::string_view InitialText(Setting setting) { return RowOf(setting).initial; }

SettingsStore::SettingsStore() {
  for (Setting setting : kAllSettings) texts_[Index(setting)] = InitialText(setting);
}

const std::string& SettingsStore::Read(Setting setting) {
  // The hook runs before the text is looked up, so a change it makes is already in what the reader
  // gets.
  if (read_hook_) read_hook_(setting);
  return texts_[Index(setting)];
}

void SettingsStore::Set(Setting setting, std::string text) {
  // Stored before anyone is told, so an observer that peeks at the setting sees the new text.
  texts_[Index(setting)] = std::move(text);
  // By index and on a copy: an observer may add another, which moves the list.
  for (std::size_t i = 0; i < observers_.size(); ++i) {
    const Observer observer = observers_[i];
    observer(setting, texts_[Index(setting)]);
  }
}

}  // namespace rovanta
