// Every line the program posts is an announcement: the colour tag of the
// moment, then the line's text, which begins with the decoration. The colour
// tag lives here and nowhere else; the colour commands are one table.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "client/client_ops.h"

namespace rovanta {

// The ornament that opens every line, in its one-space and two-space forms.
inline constexpr std::string_view kDecoration = "<font face=tahoma>¯`·._.·´¯`· ";
inline constexpr std::string_view kDecoration2 = "<font face=tahoma>¯`·._.·´¯`·  ";
inline constexpr std::string_view kBlackTag = "<font color=#000000>";

struct ColourCommand {
  std::string_view item;  // the menu item's name
  std::string_view tag;
  std::string_view confirmation;
};

class Announcements {
 public:
  explicit Announcements(ClientOps& client) : client_(client) {}

  const std::string& ColourPrefix() const { return prefix_; }
  void SetColourPrefix(std::string_view tag) { prefix_ = tag; }

  // Posts the colour prefix of this moment followed by the text.
  void Announce(std::string_view text);

  static std::span<const ColourCommand> Colours();
  static const ColourCommand* FindColour(std::string_view item);
  // A colour command: the new tag, then its confirmation in that colour.
  void ChooseColour(const ColourCommand& colour);

 private:
  ClientOps& client_;
  std::string prefix_;
};

}  // namespace rovanta
