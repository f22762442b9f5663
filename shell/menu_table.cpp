/*
 * Holds the menu as a flat constant table in which each row names its parent, and answers lookups
 * by scanning it. The tree exists only through those names: "file" has an empty parent and is the
 * root, and a parent must match another row's name exactly. Each parent stands above its children,
 * so a single pass can build the menu.
 */
#include "shell/menu_table.h"

namespace rovanta {
namespace {

// Captions are exact, trailing blanks included.
constexpr MenuItem kMenu[] = {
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
    {"red", "red", "color"},
    {"green", "green", "color"},
    {"yellow", "yellow", "color"},
    {"orange", "orange", "color"},
    {"grey", "grey", "color"},
    {"blue", "blue", "color"},
    {"lightblue", "light blue", "color"},
    {"black", "black", "color"},
    {"exit", "exit", "file"},
};

}  // namespace

// The span views static storage, so it stays valid for the whole run.
std::span<const MenuItem> MenuTable() { return kMenu; }

// Matches the name, not the caption, and case counts: "imson" is found, "ims on" is not. An
// unknown name gives null, so callers must check.
const MenuItem* FindMenuItem(std::string_view name) {
  for (const MenuItem& item : kMenu) {
    if (item.name == name) return &item;
  }
  return nullptr;
}

// True for "idle", which "regularidle" names as its parent, and false for "exit". An unknown name
// also gives false, so this does not tell whether an item exists. An empty name gives true because
// of the root.
bool HasChildren(std::string_view name) {
  for (const MenuItem& item : kMenu) {
    if (item.parent == name) return true;
  }
  return false;
}

}  // namespace rovanta
