#include "program/shell/menu_table.h"

#include <array>

#include "program/client/announcements.h"

namespace rovanta {
namespace {

// Captions are exact, trailing blanks included. The colour submenu's rows come
// from the colour table, between the two halves.
constexpr MenuItem kBeforeColours[] = {
    {"file", "file", ""},
    {"advertise", "advertise", "file"},
    {"greetz", "greetz", "file"},
    {"help", "help", "file"},
    {"imstuff", "im stuff", "file"},
    {"imson", "ims on", "imstuff"},
    {"imsoff", "ims off", "imstuff"},
    {"imanswermachine", "im answer machine", "imstuff"},
    {"setimanswerreason", "set imanswer reason", "imanswermachine"},
    {"imansweron", "im answer on", "imanswermachine"},
    {"imansweroff", "im answer off", "imanswermachine"},
    {"idlesettings", "idle settings", "file"},
    {"setreason", "set reason(all idles)", "idlesettings"},
    {"setlimit", "set limit(message idle)", "idlesettings"},
    {"settrigger", "set trigger(message idle)", "idlesettings"},
    {"setlinkurl", "set link url(link idle)", "idlesettings"},
    {"setlinkdescription", "set link description(link idle)", "idlesettings"},
    {"idle", "idle", "file"},
    {"regularidle", "regular idle", "idle"},
    {"regularidleon", "regular idle on", "regularidle"},
    {"regularidleoff", "regular idle off", "regularidle"},
    {"messageidle", "message idle", "idle"},
    {"messageidleon", "message idle on", "messageidle"},
    {"messageidleoff", "message idle off", "messageidle"},
    {"linkidle", "link idle", "idle"},
    {"linkidleon", "link idle on", "linkidle"},
    {"linkidleoff", "link idle off", "linkidle"},
    {"messagelinkidle", "message/link idle", "idle"},
    {"messagelinkidleon", "message/link idle on", "messagelinkidle"},
    {"messagelinkidleoff", "message/link idle off", "messagelinkidle"},
    {"messages", "messages", "file"},
    {"viewmessages", "view messages ", "messages"},
    {"hidemessages", "hide messages", "messages"},
    {"clearmessages", "clear messages ", "messages"},
    {"countmessages", "count messages ", "messages"},
    {"color", "color", "file"},
};
// Kept apart so that "exit" comes after the colours, as the last row under "file".
constexpr MenuItem kAfterColours[] = {
    {"exit", "exit", "file"},
};

constexpr auto kMenu = [] {
  std::array<MenuItem, std::size(kBeforeColours) + std::size(kColours) + std::size(kAfterColours)>
      menu{};
  // One index runs through all three loops, so the order of the loops is the display order: the 36
  // rows above take 0 to 35 and the first colour lands at 36.
  std::size_t i = 0;
  for (const MenuItem& item : kBeforeColours) menu[i++] = item;
  // The parent must stay equal to the name of the "color" row, or that row would have no children.
  for (const ColourCommand& colour : kColours) menu[i++] = {colour.item, colour.caption, "color"};
  for (const MenuItem& item : kAfterColours) menu[i++] = item;
  return menu;
}();

}  // namespace

std::span<const MenuItem> MenuTable() { return kMenu; }

// Names match exactly, case included. The pointer leads into the constant table, so it stays valid
// and the caller must not free it; an unknown name gives null.
const MenuItem* FindMenuItem(std::string_view name) {
  for (const MenuItem& item : kMenu) {
    if (item.name == name) return &item;
  }
  return nullptr;
}

// "idle" is true because "regularidle" names it as parent; "exit" is false. An unknown name is
// false too, so false does not prove that the item exists.
bool HasChildren(std::string_view name) {
  for (const MenuItem& item : kMenu) {
    if (item.parent == name) return true;
  }
  return false;
}

}  // namespace rovanta
