#include "program/shell/spoken.h"

#include <cctype>
#include <vector>

#include "program/shell/controls.h"
#include "program/shell/layout.h"

namespace rovanta::spoken {

namespace {

namespace main_window = controls::main_window;
namespace log_window = controls::log_window;

constexpr ControlWords kControls[] = {
    {FormId::Form1, main_window::kOptions, "Commands", "Opens the command menu", true},
    {FormId::Form1, main_window::kMinimise, "Minimise", "Minimises Rovanta", true},
    {FormId::Form1, main_window::kExit, "Exit", "Says goodbye in the chat room and ends Rovanta",
     true},
    {FormId::Form1, main_window::kMinutes, "Idle time", "", false},
    {FormId::Form9, log_window::kClose, "Close", "Hides the message log", true},
};

// The panels' prompts, by the setting each holds.
struct Prompt {
  Setting setting;
  std::string_view window;
  std::string_view prompt;
};
constexpr Prompt kPrompts[] = {
    {Setting::IdleReason, "Reason", "Your reason for being away, in every idle mode"},
    {Setting::MessageTrigger, "Trigger", "The word that starts a message for you, in message idle"},
    {Setting::LinkUrl, "Link URL", "The link's address, in link idle"},
    {Setting::LinkDescription, "Link description", "The link's description, in link idle"},
    {Setting::MessageLimit, "Message limit", "The message limit, a number, in message idle"},
    {Setting::ImAnswerReason, "IM answer reason",
     "Your reason for being away, in the answers to instant messages"},
};

const Prompt* PromptOf(FormId panel) {
  const layout::Panel* p = layout::FindPanel(panel);
  if (!p) return nullptr;
  for (const Prompt& prompt : kPrompts)
    if (prompt.setting == p->setting) return &prompt;
  return nullptr;
}

bool IsNumber(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string Count(std::string_view value, std::string_view one, std::string_view many) {
  std::string said(value);
  said += ' ';
  said += IsNumber(value) && value.find_first_not_of('0') == value.size() - 1 &&
                  value.back() == '1'
              ? one
              : many;
  return said;
}

bool Letter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

std::string_view WindowName(FormId form) {
  if (form == FormId::Form1) return "Rovanta";
  if (form == FormId::Form9) return "Message log";
  if (const Prompt* prompt = PromptOf(form)) return prompt->window;
  // A panel with no words of its own yet is named by its setting.
  if (const layout::Panel* p = layout::FindPanel(form)) return SettingName(p->setting);
  return "";
}

const ControlWords* FindControl(FormId form, std::string_view control) {
  for (const ControlWords& words : kControls)
    if (words.form == form && words.control == control) return &words;
  return nullptr;
}

bool Unspoken(FormId form, std::string_view control) {
  if (form != FormId::Form1) return false;
  return control == main_window::kColour || control == main_window::kHours ||
         control == main_window::kDays || control == main_window::kMinutesCaption ||
         control == main_window::kHoursCaption || control == main_window::kDaysCaption;
}

std::string Counters(std::string_view days, std::string_view hours, std::string_view minutes) {
  return Count(days, "day", "days") + ", " + Count(hours, "hour", "hours") + ", " +
         Count(minutes, "minute", "minutes");
}

std::string_view PanelPrompt(FormId panel) {
  if (const Prompt* prompt = PromptOf(panel)) return prompt->prompt;
  return WindowName(panel);
}

std::string LogField(std::string_view field) {
  std::string said;
  bool blank = false;
  for (char c : field) {
    const bool space = c == ' ' || c == '\r' || c == '\n' || c == '\t';
    if (space) {
      blank = !said.empty();
      continue;
    }
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') continue;
    if (blank) said += ' ';
    blank = false;
    said += c;
  }
  return said.empty() ? std::string("empty") : said;
}

std::string MenuCaption(std::span<const MenuItem> rows, std::size_t row) {
  const MenuItem& item = rows[row];
  // The letters the rows before it under the same parent have taken.
  std::string taken;
  const auto mark_of = [&](std::string_view caption) -> std::size_t {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < caption.size(); ++i)
      if (Letter(caption[i]) && (i == 0 || !Letter(caption[i - 1]))) order.push_back(i);
    for (std::size_t i = 0; i < caption.size(); ++i)
      if (Letter(caption[i])) order.push_back(i);
    for (std::size_t i : order)
      if (taken.find(Lower(caption[i])) == std::string::npos) return i;
    return std::string_view::npos;
  };
  for (std::size_t i = 0; i < row; ++i) {
    if (rows[i].parent != item.parent) continue;
    if (const std::size_t at = mark_of(rows[i].caption); at != std::string_view::npos)
      taken += Lower(rows[i].caption[at]);
  }
  const std::size_t at = mark_of(item.caption);
  std::string caption;
  for (std::size_t i = 0; i < item.caption.size(); ++i) {
    if (i == at) caption += '&';
    caption += item.caption[i];
    if (item.caption[i] == '&') caption += '&';
  }
  return caption;
}

}  // namespace rovanta::spoken
