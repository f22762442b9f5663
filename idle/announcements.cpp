/*
 * Sends chat lines with the current colour tag in front. A tag once set stays on later lines until
 * another replaces it; while it is empty, lines go out bare.
 */
#include "idle/announcements.h"

namespace rovanta {
namespace {

constexpr ColourCommand kColours[] = {
    {"red", "<font color=#ff0000>", "changed color to red"},
    {"green", "<font color=#00ff00>", "changed color to green"},
    {"yellow", "<font color=#ffff00>", "changed color to yellow"},
    {"orange", "<font color=#ff6900>", "changed color to orange"},
    {"grey", "<font color=#7f7f7f>", "changed color to grey"},
    {"blue", "<font color=#0000ff>", "changed color to blue"},
    {"lightblue", "<font color=#0069ff>", "changed color to light blue"},
    {"black", "<font color=#000000>", "changed color to black"},
};

}  // namespace

void Announcements::Announce(std::string_view text) {
  std::string line = prefix_;
  line += text;
  client_.ChatSend(line);
}

std::span<const ColourCommand> Announcements::Colours() { return kColours; }

// Case counts in the match. The pointer leads into the static table and stays valid.
const ColourCommand* Announcements::FindColour(std::string_view item) {
  for (const ColourCommand& colour : kColours) {
    if (colour.item == item) return &colour;
  }
  return nullptr;
}

void Announcements::ChooseColour(const ColourCommand& colour) {
  // Set first, since Announce reads the prefix: the other order would confirm in the old colour.
  SetColourPrefix(colour.tag);
  Announce(std::string(kDecoration) + std::string(colour.confirmation));
}

}  // namespace rovanta
