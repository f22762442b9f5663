// What a screen reader says of the program's windows, and the keys their
// menus answer to, the same in every toolkit's views. The windows' captions
// ("Form8") and the controls' names ("Label1") stay as they are: these words
// are given beside them, as the accessible names and descriptions.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "ports/user_interface.h"

namespace rovanta::spoken {

// A window's accessible name.
std::string_view WindowName(FormId form);

// What a control is and does, for the controls a reader names by more than
// their caption; `pressable`: a label that acts as a button. Null for the
// others (a list, a counter, the title).
struct ControlWords {
  FormId form;
  std::string_view control;
  std::string_view name;
  std::string_view description;
  bool pressable;
};
const ControlWords* FindControl(FormId form, std::string_view control);

// A label a reader never meets: it holds a value out of sight (the colour
// prefix) or is read with another (the counters' captions).
bool Unspoken(FormId form, std::string_view control);

// The idle clock's counters read as one: "3 days, 4 hours, 12 minutes"
// ("1 day" for one). A counter that is no number is read as it shows.
std::string Counters(std::string_view days, std::string_view hours, std::string_view minutes);

// The prompt that labels a panel's box ("Your reason for being away, in every
// idle mode"); empty for a form that is no panel.
std::string_view PanelPrompt(FormId panel);

// A log field as a reader says it: line breaks and tabs as blanks, other
// control characters left out, "empty" for a field with nothing to say.
std::string LogField(std::string_view field);

// The menu row's caption with a mnemonic: "&" before a letter no sibling
// row has marked before it, the first letter where it is free, else the next
// free one of the caption. A "&" of the caption itself is doubled. `rows` is
// the menu tree in display order (MenuTable()).
std::string MenuCaption(std::span<const MenuItem> rows, std::size_t row);

}  // namespace rovanta::spoken
