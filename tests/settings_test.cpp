// The settings store and the panels around it: names, the read hook, change
// observers, and what a text set from outside the panels (as a saved setting
// would be at start) does to the program.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "program/state/settings.h"
#include "sim/program_world.h"

namespace rovanta {
namespace {

TEST(SettingNames, EveryNameReadsBackAndNothingElseIsASetting) {
  for (Setting setting : kAllSettings) {
    EXPECT_EQ(SettingFromName(SettingName(setting)), setting) << SettingName(setting);
  }
  for (const char* wrong : {"", "idlereason", "IDLEREASON", "IdleReason ", " IdleReason",
                            "Idle", "Form4", "ImAnswerReasons"}) {
    EXPECT_FALSE(SettingFromName(wrong).has_value()) << '\'' << wrong << '\'';
  }
  EXPECT_FALSE(SettingFromName(std::string_view("IdleReason\0", 11)).has_value());
}

TEST(SettingsStore, ReadRunsTheHookFirstPeekNever) {
  SettingsStore store;
  std::vector<Setting> hooked;
  std::string seen_in_hook;
  store.SetReadHook([&](Setting s) {
    hooked.push_back(s);
    seen_in_hook = store.Peek(s);
    store.Set(s, "set by the hook");
  });
  EXPECT_EQ(store.Peek(Setting::LinkUrl), "link URL");
  EXPECT_TRUE(hooked.empty());
  // The hook may change the text (a panel that loads with another text); the
  // reader gets the text as it stands once the hook is done.
  EXPECT_EQ(store.Read(Setting::LinkUrl), "set by the hook");
  EXPECT_EQ(seen_in_hook, "link URL");
  EXPECT_EQ(hooked, std::vector<Setting>{Setting::LinkUrl});
}

TEST(SettingsStore, ObserversHearEveryChangeInOrder) {
  SettingsStore store;
  std::vector<std::string> heard;
  store.AddObserver([&](Setting s, const std::string& text) {
    heard.push_back("first " + std::string(SettingName(s)) + " " + text);
    // Adding an observer while the store tells the others moves the list.
    if (text == "grow") {
      for (int i = 0; i < 20; ++i) store.AddObserver([](Setting, const std::string&) {});
    }
  });
  store.AddObserver([&](Setting s, const std::string& text) {
    heard.push_back("second " + std::string(SettingName(s)) + " " + text);
  });
  store.Set(Setting::MessageLimit, "3");
  store.Set(Setting::MessageLimit, "3");  // the same text is still a change told
  store.Set(Setting::ImAnswerReason, "grow");
  store.Set(Setting::IdleReason, std::string("a\0b", 3));
  const std::vector<std::string> expected = {
      "first MessageLimit 3",          "second MessageLimit 3",
      "first MessageLimit 3",          "second MessageLimit 3",
      "first ImAnswerReason grow",     "second ImAnswerReason grow",
      std::string("first IdleReason a\0b", 20), std::string("second IdleReason a\0b", 21)};
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(store.Peek(Setting::IdleReason), std::string("a\0b", 3));
}

// The whole program on the simulated desktop, with its trace.
struct World : ProgramWorld {
  World() {
    Build({.ui = &ui});
    client.SetObserver(&chat);
    client.Start({});
  }
  struct RoomLines : ClientObserver {
    std::vector<std::string> lines;
    void Chat(const std::string& t) override { lines.push_back(t); }
  };

  RoomLines chat;
  struct Ui : HeadlessUi {
    using HeadlessUi::HeadlessUi;
    void PanelTextChanged(FormId panel, const std::string& text) override {
      shown.push_back(std::string(FormName(panel)) + " " + text);
    }
    std::vector<std::string> shown;
  };
  Ui& ui = Keep<Ui>(trace);
};

TEST(SettingsThroughTheProgram, TextsSetBeforeStartAreTheStartingTextsAndLoadNoPanel) {
  World w;
  std::vector<std::string> heard;
  w.program().Settings().Set(Setting::MessageLimit, "7");
  w.program().Settings().Set(Setting::IdleReason, "out to lunch");
  w.program().Settings().AddObserver([&](Setting s, const std::string& text) {
    heard.push_back(std::string(SettingName(s)) + "=" + text);
  });
  w.Do([&] { w.program().Load(); });
  w.RunFor(3000);
  EXPECT_EQ(w.program().State(FormId::Form8), FormState::Unloaded);
  EXPECT_EQ(w.program().SettingText(Setting::MessageLimit), "7");
  EXPECT_TRUE(w.ui.shown.empty());

  w.Do([&] { w.program().ChooseMenuItem("messageidleon"); });
  w.RunFor(3000);
  // Reading loaded the panels, hidden, each showing the text it was given
  // (the trigger is read as the scan reports the program's own first line).
  EXPECT_EQ(w.program().State(FormId::Form8), FormState::Hidden);
  EXPECT_EQ(w.program().State(FormId::Form4), FormState::Hidden);
  EXPECT_EQ(w.ui.shown, (std::vector<std::string>{"Form8 7", "Form5 trigger here", "Form4 out to lunch"}));
  const auto& chat = w.chat.lines;
  ASSERT_GE(chat.size(), 5u);
  EXPECT_NE(chat[3].find("Rovanta ²·º limit [7]"), std::string::npos) << chat[3];
  EXPECT_NE(chat[4].find("[out to lunch]"), std::string::npos) << chat[4];

  // The user types in a panel: the observer hears it and the loaded panel shows it.
  w.Do([&] { w.program().TypeText(FormId::Form8, "2"); });
  w.Do([&] { w.program().TypeText(FormId::Form10, "back soon"); });
  EXPECT_EQ(heard, (std::vector<std::string>{"MessageLimit=2", "ImAnswerReason=back soon"}));
  EXPECT_EQ(w.ui.shown.back(), "Form10 back soon");
  EXPECT_EQ(w.program().State(FormId::Form10), FormState::Hidden);
}

}  // namespace
}  // namespace rovanta
