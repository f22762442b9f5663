// Every line the program posts is an announcement: the colour tag of the
// moment, then the line's text, which begins with the decoration. The colour
// tag lives here and nowhere else; the colour commands are one table, from
// which the colour menu's rows are made too.
#pragma once

#include <string>
#include <string_view>

#include "program/client/outbox.h"

namespace rovanta {

// The ornament that opens every line, in its one-space and two-space forms.
inline constexpr std::string_view kDecoration = "<font face=tahoma>¯`·._.·´¯`· ";
inline constexpr std::string_view kDecoration2 = "<font face=tahoma>¯`·._.·´¯`·  ";
// The colour of every line until the user chooses another.
inline constexpr std::string_view kBlackTag = "<font color=#000000>";

// The program's name as its lines in the room show it.
inline constexpr std::string_view kBanner = "Rovanta ²·º";

// One colour command: its menu item (the colour menu's rows are made from this
// table), the tag it sets, and the caption that names it in the menu and in
// the confirmation.
struct ColourCommand {
  std::string_view item;
  std::string_view caption;
  std::string_view tag;
};

inline constexpr ColourCommand kColours[] = {
    {"red", "red", "<font color=#ff0000>"},
    {"green", "green", "<font color=#00ff00>"},
    {"yellow", "yellow", "<font color=#ffff00>"},
    {"orange", "orange", "<font color=#ff6900>"},
    {"grey", "grey", "<font color=#7f7f7f>"},
    {"blue", "blue", "<font color=#0000ff>"},
    {"lightblue", "light blue", "<font color=#0069ff>"},
    {"black", "black", kBlackTag},
};

// The colour command of that menu item, if it is one.
constexpr const ColourCommand* FindColour(std::string_view item) {
  for (const ColourCommand& colour : kColours) {
    if (colour.item == item) return &colour;
  }
  return nullptr;
}

class Announcements {
 public:
  explicit Announcements(Outbox& outbox) : outbox_(outbox) {}

  const std::string& ColourPrefix() const { return prefix_; }
  void SetColourPrefix(std::string_view tag) { prefix_ = tag; }

  // Posts the colour prefix of this moment followed by the text; `tag` names
  // the idle tick's block the line belongs to, if any.
  void Announce(std::string_view text, BlockTag tag = {});

  // A colour command: the new tag, then its confirmation in that colour.
  void ChooseColour(const ColourCommand& colour);

  Outbox& outbox() { return outbox_; }

 private:
  Outbox& outbox_;
  std::string prefix_;
};

}  // namespace rovanta
