// The shell's tables: the controls that events and scripts may name, and the
// command menu with the handlers behind its items.
#include <gtest/gtest.h>

#include <string>

#include <algorithm>

#include "program/client/announcements.h"
#include "program/shell/controls.h"
#include "program/shell/layout.h"
#include "program/shell/look.h"
#include "program/shell/menu_table.h"
#include "program/shell/program.h"

namespace rovanta {
namespace {

// The names as scripts and the views spell them; a rename of a constant must
// not change what a script may say.
TEST(ControlNames, EveryFormTakesItsOwnNamesAndNoOthers) {
  struct Case {
    FormId form;
    const char* name;
    bool known;
  };
  // Names are compared whole and with case, so "label1" and "Label1 " are refused. Each form has
  // its own set: Label3 is refused on Form1 but accepted on Form9. The empty name is accepted even
  // on Form2, where the control names tried here are refused.
  const Case cases[] = {
      {FormId::Form1, "", true},         {FormId::Form1, "Label1", true},
      {FormId::Form1, "Label2", true},   {FormId::Form1, "Label4", true},
      {FormId::Form1, "Label5", true},   {FormId::Form1, "Label6", true},
      {FormId::Form1, "Label7", true},   {FormId::Form1, "Label8", true},
      {FormId::Form1, "Label9", true},   {FormId::Form1, "Label10", true},
      {FormId::Form1, "Label11", true},  {FormId::Form1, "Label12", true},
      {FormId::Form1, "Label3", false},  {FormId::Form1, "Label13", false},
      {FormId::Form1, "label1", false},  {FormId::Form1, "Label1 ", false},
      {FormId::Form1, "Command1", false}, {FormId::Form1, "List1", false},
      {FormId::Form9, "Label1", true},   {FormId::Form9, "Label2", true},
      {FormId::Form9, "Label3", true},   {FormId::Form9, "Label4", true},
      {FormId::Form9, "List1", true},    {FormId::Form9, "List2", true},
      {FormId::Form9, "List3", true},    {FormId::Form9, "Label5", false},
      {FormId::Form9, "Text1", false},   {FormId::Form2, "", true},
      {FormId::Form2, "Label1", false},  {FormId::Form2, "Command1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Program::HasControl(c.form, c.name), c.known) << FormName(c.form) << "." << c.name;
  }
  // These panels answer to the same pair of names, Text1 and Command1, so one loop checks them. A
  // Label1 accepted here would mean that one form's names leak into another's.
  for (FormId panel : {FormId::Form4, FormId::Form5, FormId::Form6, FormId::Form7, FormId::Form8,
                       FormId::Form10}) {
    EXPECT_TRUE(Program::HasControl(panel, "Text1")) << FormName(panel);
    EXPECT_TRUE(Program::HasControl(panel, "Command1")) << FormName(panel);
    EXPECT_FALSE(Program::HasControl(panel, "Label1")) << FormName(panel);
    EXPECT_FALSE(Program::HasControl(panel, "Command2")) << FormName(panel);
  }
}

// Names need to be unique only within a form; Form1 and Form9 both have a Label1. A repeat inside
// one form would leave a name that points at two controls.
TEST(ControlNames, EachFormNamesEachControlOnce) {
  for (const layout::Form& form : layout::kForms) {
    for (std::size_t i = 0; i < form.controls.size(); ++i) {
      // Starting at i + 1 compares each pair once and never a control with itself. A form with no
      // controls passes.
      for (std::size_t j = i + 1; j < form.controls.size(); ++j) {
        EXPECT_NE(form.controls[i].name, form.controls[j].name) << FormName(form.id);
      }
    }
  }
}

TEST(MenuCommands, EveryLeafHasExactlyOneHandlerAndEveryHandlerALeaf) {
  // The check runs both ways. Counting handlers for each menu row finds a leaf with none or with
  // two, and a submenu that has one. Only the second loop can find a handler whose name is in no
  // row.
  const std::vector<std::string_view> handled = Program::CommandItems();
  for (const MenuItem& item : MenuTable()) {
    const auto handlers = std::count(handled.begin(), handled.end(), item.name);
    EXPECT_EQ(handlers, HasChildren(item.name) ? 0 : 1) << item.name;
  }
  for (std::string_view item : handled) {
    const MenuItem* row = FindMenuItem(item);
    ASSERT_NE(row, nullptr) << item << " has a handler and no menu row";
    EXPECT_FALSE(HasChildren(item)) << item << " opens a submenu and has a handler";
  }
}

TEST(MenuCommands, TheMenuIsOneTreeWithUniqueNames) {
  const auto menu = MenuTable();
  ASSERT_FALSE(menu.empty());
  EXPECT_TRUE(menu[0].parent.empty());
  for (std::size_t i = 0; i < menu.size(); ++i) {
    for (std::size_t j = i + 1; j < menu.size(); ++j) EXPECT_NE(menu[i].name, menu[j].name);
    // The first row is the root, whose empty parent was checked above, so it has no parent to look
    // for.
    if (i == 0) continue;
    // Every parent is an item above its children, so the tree reads top down.
    const auto parent = std::find_if(menu.begin(), menu.begin() + static_cast<long>(i),
                                     [&](const MenuItem& m) { return m.name == menu[i].parent; });
    // The search covers only the rows before i, and its end iterator, which means not found, is
    // row i itself. An item that names itself or a later row as its parent therefore fails, which
    // also rules out cycles.
    EXPECT_NE(parent, menu.begin() + static_cast<long>(i)) << menu[i].name;
  }
}

TEST(MenuCommands, TheColourSubmenuIsTheColourTableInItsOrder) {
  std::vector<const MenuItem*> rows;
  for (const MenuItem& item : MenuTable()) {
    // The pointers are used after this loop, so they rely on MenuTable giving a view of rows that
    // live on, not a temporary copy.
    if (item.parent == "color") rows.push_back(&item);
  }
  // The sizes must match before the loop below indexes both tables with the same i.
  ASSERT_EQ(rows.size(), std::size(kColours));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i]->name, kColours[i].item);
    EXPECT_EQ(rows[i]->caption, kColours[i].caption);
  }
}

// Both toolkits fit a caption through this one rule, each in its own unit.
TEST(CaptionFitting, TheLargestSizeThatFitsNeverBelowTheFloor) {
  struct Case {
    const char* what;
    int designed, widest_that_fits;  // 0: nothing fits
    int fitted;
  };
  const Case cases[] = {
      {"fits as designed", 16, 40, 16},
      {"smaller until it fits", 16, 12, 12},
      {"nothing fits: the floor", 16, 0, 7},
      {"designed below the floor: kept", 5, 0, 5},
      {"designed at the floor", 7, 0, 7},
  };
  for (const Case& c : cases) {
    // The size steps down by 1 from the designed one until the test accepts it: with 12 as the
    // widest, 16 to 13 are refused and 12 is taken. A designed size of 5 under a floor of 7 stays
    // 5; the floor never enlarges a caption.
    EXPECT_EQ(look::FittedSize(c.designed, 7, 1, [&](int size) { return size <= c.widest_that_fits; }),
              c.fitted)
        << c.what;
  }
  // A step that jumps past the floor stops on it.
  EXPECT_DOUBLE_EQ(look::FittedSize(8.0, 5.25, 1.0, [](double) { return false; }), 5.25);
  // The floor is 7 pixels at 96 dots per inch, 11 at 144.
  EXPECT_EQ(look::PointsToPixels(look::kSmallestCaptionPoints, 96), 7);
  // A floor of exactly 7 pixels scales to 10.5 at 144 dots per inch, so 11 then depends on
  // rounding up, not cutting off.
  EXPECT_EQ(look::PointsToPixels(look::kSmallestCaptionPoints, 144), 11);
}

TEST(FaceTwins, EveryDesignedFaceHasTwins) {
  // The two shared fonts are added by hand, since the loop collects only the fonts of single
  // controls.
  std::vector<layout::Font> fonts{layout::kFormDefault, layout::kPanelFont};
  for (const layout::Form& form : layout::kForms) {
    for (const layout::Control& control : form.controls) fonts.push_back(control.font);
  }
  for (const layout::Font& font : fonts) {
    // An empty family names no face, so there is nothing to look up.
    if (font.family.empty()) continue;
    const look::FaceTwins* row = look::TwinsOf(font.family);
    ASSERT_NE(row, nullptr) << font.family;
    EXPECT_FALSE(row->twins[0].empty()) << font.family;
  }
}

TEST(PlaceBeside, TheLogWindowKeepsOffTheMainWindowsControls) {
  using look::Box;
  const Box screen{0, 0, 1100, 710};
  const Box main{238, 267, 156, 58};
  const Box controls[] = {{254, 283, 137, 25}, {238, 267, 25, 17}, {374, 267, 17, 17}};
  const Box log{143, 258, 551, 109};  // its designed place, over the main window
  struct Case {
    const char* what;
    Box window, main;
    Box placed;
  };
  // The main window ends at 267 + 58 = 325 and the log goes to 327, a gap of 2. In the last case,
  // below would start at 710, the screen's bottom edge, so the log goes above: 650 - 109 - 2 =
  // 539. The left edge stays at 143 throughout.
  const Case cases[] = {
      {"over the controls: below the main window", log, main, {143, 327, 551, 109}},
      {"clear of them: where it is", {143, 400, 551, 109}, main, {143, 400, 551, 109}},
      {"main window at the bottom: above it", {143, 600, 551, 109}, {238, 650, 156, 58},
       {143, 539, 551, 109}},
  };
  for (const Case& c : cases) {
    std::vector<Box> moved;
    // The controls are given for the main window at 238, 267 and must move with it. In the last
    // case they shift down by 383, which puts the first at 666, under the log's span of 600 to
    // 709.
    for (const Box& b : controls)
      moved.push_back({b.left + c.main.left - main.left, b.top + c.main.top - main.top, b.width,
                       b.height});
    EXPECT_EQ(look::PlaceBeside(c.window, c.main, moved, screen), c.placed) << c.what;
  }
  // Near the right edge, slid back onto the screen, still below.
  const Box right_main{1000, 100, 156, 58};
  // Left in place, the log would end at 950 + 551 = 1501 on a screen 1100 wide, so its left edge
  // has to come back to 549 or less. The whole main window is passed as the area to keep clear.
  const Box placed = look::PlaceBeside({950, 100, 551, 109}, right_main,
                                       std::vector<Box>{right_main}, screen);
  EXPECT_TRUE(placed.Inside(screen));
  EXPECT_FALSE(placed.Overlaps(right_main));
}

}  // namespace
}  // namespace rovanta
