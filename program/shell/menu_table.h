// The command menu: one tree, in display order. Items with children only
// open their submenu; every other item is a command of the program, with one
// handler in the program's command table (program/shell/program.cpp). The colour rows
// are made from the colour table (program/client/announcements.h).
#pragma once

#include <span>
#include <string_view>

#include "ports/user_interface.h"

namespace rovanta {

std::span<const MenuItem> MenuTable();
const MenuItem* FindMenuItem(std::string_view name);
bool HasChildren(std::string_view name);

}  // namespace rovanta
