// The six settings: their names, their initial texts and the one store of
// their texts. The store sits below the shell so that the idle modes, the
// message capture and the answering machine read it without knowing the
// program's windows.
//
// Each setting is the text of one settings panel's text box. Which panel holds
// which setting, and the rule that reading a setting loads its panel, are the
// shell's (program/shell/setting_panels.h): it installs them here as the read hook.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovanta {

enum class Setting { IdleReason, MessageTrigger, LinkUrl, LinkDescription, MessageLimit, ImAnswerReason };

inline constexpr Setting kAllSettings[] = {Setting::IdleReason,      Setting::MessageTrigger,
                                           Setting::LinkUrl,         Setting::LinkDescription,
                                           Setting::MessageLimit,    Setting::ImAnswerReason};

// The setting's name as scripts, queries and files spell it ("IdleReason").
std::string_view SettingName(Setting setting);
std::optional<Setting> SettingFromName(std::string_view name);
// The text a panel's box holds until someone types another.
std::string_view InitialText(Setting setting);

class SettingsStore {
 public:
  // Called after every change with the setting and its new text.
  using Observer = std::function<void(Setting, const std::string&)>;
  // Called at the start of every Read.
  using ReadHook = std::function<void(Setting)>;

  // Every setting starts with its initial text.
  SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // A reader's use of the setting: the read hook runs first (and may load a
  // window), then the text of this moment.
  const std::string& Read(Setting setting);
  // The text alone, with no hook and no side effect: for queries and views.
  const std::string& Peek(Setting setting) const { return texts_[Index(setting)]; }

  // Replaces the text and tells every observer, in the order they were added,
  // even when the text is the same as before.
  void Set(Setting setting, std::string text);

  // Observers stay for the store's lifetime; whoever adds one keeps what it
  // refers to alive as long.
  void AddObserver(Observer observer) { observers_.push_back(std::move(observer)); }
  void SetReadHook(ReadHook hook) { read_hook_ = std::move(hook); }

 private:
  static std::size_t Index(Setting setting) { return static_cast<std::size_t>(setting); }

  std::array<std::string, std::size(kAllSettings)> texts_;
  std::vector<Observer> observers_;
  ReadHook read_hook_;
};

}  // namespace rovanta
