// The designed look of the program's windows: places, sizes, captions and fonts
// of every form and control, in twips (15 to a pixel at 96 dots per inch). Pure
// data, shared by the views of every toolkit; the behaviour lives in Program.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "ports/user_interface.h"
#include "program/shell/controls.h"
#include "program/state/settings.h"

namespace rovanta::layout {

// The controls' names, written once (program/shell/controls.h).
namespace main_window = controls::main_window;
namespace panel = controls::panel;
namespace log_window = controls::log_window;

inline constexpr int kTwipsPerPixel = 15;
constexpr int Pixels(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;  // twips
};

// An empty family means the toolkit's default font.
struct Font {
  std::string_view family;
  double points = 0;
};

struct Rgb {
  unsigned char r = 0, g = 0, b = 0;
};

enum class Kind { Label, TextBox, Button, List };

struct Control {
  std::string_view name;
  Kind kind;
  Rect rect;
  std::string_view caption;
  Font font;
};

// Controls with no font of their own take their form's.
struct Form {
  FormId id;
  std::string_view caption;
  Rect rect;
  Font font;  // the form's own font, used by controls without one
  std::span<const Control> controls;
};

inline constexpr Rgb kMainBack{0, 0, 0};
inline constexpr Rgb kMainLabelText{0, 255, 0};
inline constexpr Font kDefault{};
// The form font that labels without a font of their own show in.
inline constexpr Font kFormDefault{"MS Sans Serif", 8};
inline constexpr Font kPanelFont{"Times New Roman", 8.25};
// The background picture's own size; it covers the window from its top left.
inline constexpr int kBackgroundWidth = 158, kBackgroundHeight = 58;

inline constexpr Control kForm1Controls[] = {
    {main_window::kTitle, Kind::Label, {240, 240, 2055, 375}, "Rovanta", {"Tahoma", 12}},
    {main_window::kOptions, Kind::Label, {0, 0, 375, 255}, "opts", {"Times New Roman", 9.75}},
    {main_window::kMinimise, Kind::Label, {1680, 0, 255, 255}, "-------", {"U001TCon", 9.75}},
    {main_window::kExit, Kind::Label, {2040, 0, 255, 255}, "X", {"Times New Roman", 11.25}},
    {main_window::kMinutes, Kind::Label, {0, 600, 255, 255}, "0", kDefault},
    {main_window::kMinutesCaption, Kind::Label, {240, 600, 615, 255}, "minutes", kDefault},
    {main_window::kHours, Kind::Label, {840, 600, 255, 255}, "0", kDefault},
    {main_window::kHoursCaption, Kind::Label, {1080, 600, 615, 255}, "hours", kDefault},
    {main_window::kDays, Kind::Label, {1680, 600, 255, 255}, "0", kDefault},
    {main_window::kDaysCaption, Kind::Label, {1920, 600, 615, 255}, "days", kDefault},
    // Holds the colour prefix; it lies below the window's bottom edge.
    {main_window::kColour, Kind::Label, {720, 1920, 1215, 495}, "", kDefault},
};

// The settings panels, the one list of them: each holds one setting in its
// text box, with an OK button, both in the panel font. They differ only in
// these; neither control reaches below the panel's edge.
struct Panel {
  FormId id;
  Setting setting;
  std::string_view caption;
  Rect rect;
  int box_width, box_height;
  int button_left;
};
inline constexpr Panel kPanels[] = {
    {FormId::Form4, Setting::IdleReason, "Form4", {3495, 4380, 2565, 390}, 1695, 375, 1680},
    {FormId::Form5, Setting::MessageTrigger, "Form5", {3525, 4410, 2565, 375}, 1695, 375, 1680},
    {FormId::Form6, Setting::LinkUrl, "Form6", {3510, 4425, 2595, 375}, 1695, 375, 1680},
    {FormId::Form7, Setting::LinkDescription, "Form7", {3495, 4395, 2640, 360}, 1815, 375, 1800},
    {FormId::Form8, Setting::MessageLimit, "Form8", {3375, 4350, 2640, 345}, 1815, 315, 1800},
    {FormId::Form10, Setting::ImAnswerReason, "Form10", {3510, 4395, 2565, 390}, 1695, 375, 1680},
};

constexpr bool EverySettingHasOnePanel() {
  for (Setting setting : kAllSettings) {
    int panels = 0;
    for (const Panel& p : kPanels) panels += p.setting == setting ? 1 : 0;
    if (panels != 1) return false;
  }
  return std::size(kPanels) == std::size(kAllSettings);
}
static_assert(EverySettingHasOnePanel());

constexpr const Panel* FindPanel(FormId id) {
  for (const Panel& p : kPanels)
    if (p.id == id) return &p;
  return nullptr;
}
constexpr bool IsPanel(FormId id) { return FindPanel(id) != nullptr; }
inline constexpr int kPanelButtonWidth = 855, kPanelButtonHeight = 375;

constexpr std::array<Control, 2> PanelControls(const Panel& p) {
  const int box_height = std::min(p.box_height, p.rect.height);
  const int button_width = std::min(kPanelButtonWidth, p.rect.width - p.button_left);
  const int button_height = std::min(kPanelButtonHeight, p.rect.height);
  return {{{panel::kText, Kind::TextBox, {0, 0, p.box_width, box_height}, "", kPanelFont},
           {panel::kOk, Kind::Button, {p.button_left, 0, button_width, button_height}, "OK",
            kPanelFont}}};
}
inline constexpr auto kPanelControls = [] {
  std::array<std::array<Control, 2>, std::size(kPanels)> all{};
  for (std::size_t i = 0; i < std::size(kPanels); ++i) all[i] = PanelControls(kPanels[i]);
  return all;
}();

inline constexpr Control kForm9Controls[] = {
    {log_window::kSourceHeading, Kind::Label, {0, 0, 1215, 255}, "chat or imanswer", kDefault},
    {log_window::kNameHeading, Kind::Label, {1680, 0, 1215, 255}, "screen name", kDefault},
    {log_window::kMessageHeading, Kind::Label, {5160, 0, 735, 255}, "message", kDefault},
    {log_window::kClose, Kind::Label, {7920, 0, 255, 255}, "X", kDefault},
    {log_window::kSources, Kind::List, {0, 240, 1335, 1320}, "", kDefault},
    {log_window::kNames, Kind::List, {1440, 240, 1695, 1320}, "", kDefault},
    {log_window::kMessages, Kind::List, {3240, 240, 4935, 1320}, "", kDefault},
};

inline constexpr auto kForms = [] {
  std::array<Form, 2 + std::size(kPanels)> forms{};
  forms[0] = {FormId::Form1, "Rovanta 2.0", {3570, 4005, 2340, 870}, kFormDefault, kForm1Controls};
  forms[1] = {FormId::Form9, "Form9", {2145, 3870, 8265, 1635}, kPanelFont, kForm9Controls};
  for (std::size_t i = 0; i < std::size(kPanels); ++i) {
    const Panel& p = kPanels[i];
    forms[2 + i] = {p.id, p.caption, p.rect, kPanelFont, kPanelControls[i]};
  }
  return forms;
}();

// The layout of a form that has windows of its own (Form2 has none).
constexpr const Form* FindForm(FormId id) {
  for (const Form& form : kForms)
    if (form.id == id) return &form;
  return nullptr;
}

inline constexpr std::string_view kMessageBoxCaption = "Rovanta 2.0";

}  // namespace rovanta::layout
