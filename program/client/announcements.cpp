#include "program/client/announcements.h"

namespace rovanta {

void Announcements::Announce(std::string_view text, BlockTag tag) {
  std::string line = prefix_;
  line += text;
  outbox_.ChatLine(std::move(line), tag);
}

void Announcements::ChooseColour(const ColourCommand& colour) {
  SetColourPrefix(colour.tag);
  Announce(std::string(kDecoration) + "changed color to " + std::string(colour.caption));
}

}  // namespace rovanta
