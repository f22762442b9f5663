#include "program/client/announcements.h"

namespace rovanta {

void Announcements::Announce(std::string_view text, BlockTag tag, int pause) {
  std::string line = prefix_;
  line += text;
  outbox_.ChatLine(std::move(line), tag, pause);
}

void Announcements::ChooseColour(const ColourCommand& colour) {
  SetColourPrefix(colour.tag);
  Announce(std::string(kDecoration) + "changed color to " + std::string(colour.caption),
           outbox_.BeginBlock(&answer::kColour));
}

}  // namespace rovanta
