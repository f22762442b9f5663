// The names of the controls of the program's windows, each written once. The
// program, the layout, the views and the simulator name a control only through
// these constants, so a misspelt control does not build; a name that comes from
// outside (a script) is looked up in the layout, which lists these constants.
// The names are the windows' own ("Label12", "Command1"): scripts and traces
// use them, and the views name their widgets after them.
#pragma once

#include <string_view>

namespace rovanta::controls {

// Form1, the main window.
namespace main_window {
inline constexpr std::string_view kOptions = "Label1";  // "opts": opens the command menu
inline constexpr std::string_view kColour = "Label2";   // holds the colour prefix, out of sight
inline constexpr std::string_view kExit = "Label4";     // "X"
inline constexpr std::string_view kMinimise = "Label5";
inline constexpr std::string_view kMinutes = "Label6";  // the idle clock's counters
inline constexpr std::string_view kHours = "Label7";
inline constexpr std::string_view kDays = "Label8";
inline constexpr std::string_view kMinutesCaption = "Label9";
inline constexpr std::string_view kHoursCaption = "Label10";
inline constexpr std::string_view kDaysCaption = "Label11";
inline constexpr std::string_view kTitle = "Label12";
}  // namespace main_window

// The settings panels (layout::kPanels).
namespace panel {
inline constexpr std::string_view kText = "Text1";
inline constexpr std::string_view kOk = "Command1";
}  // namespace panel

// Form9, the message log.
namespace log_window {
inline constexpr std::string_view kClose = "Label1";  // "X"
inline constexpr std::string_view kMessageHeading = "Label2";
inline constexpr std::string_view kNameHeading = "Label3";
inline constexpr std::string_view kSourceHeading = "Label4";
inline constexpr std::string_view kNames = "List1";
inline constexpr std::string_view kMessages = "List2";
inline constexpr std::string_view kSources = "List3";
}  // namespace log_window

}  // namespace rovanta::controls
