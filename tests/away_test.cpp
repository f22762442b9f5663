// Going away by itself: what it costs to wait (wake-ups of the loop, counted
// in virtual time against the same run with the setting off), the
// notification's text, the new entries marked in the log and the entry the
// notification opens, the setting's text and where nothing tells of the user.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/idle/away.h"
#include "program/state/settings_keeper.h"
#include "sim/program_world.h"
#include "world/memory_storage.h"

namespace rovanta {
namespace {

constexpr Millis kMinute = 60000;

AwaySetting Setting(const char* text) {
  std::string error;
  auto setting = ParseAwaySetting(text, error);
  EXPECT_TRUE(setting) << error;
  return setting.value_or(AwaySetting{});
}

// The wake-ups of a run of `hours` in which the user gives input every
// `every` ms (0: never), with the setting given (or off).
std::uint64_t Wakes(const char* setting, Millis every, int hours, std::string* trace = nullptr) {
  ProgramWorld world;
  world.client.Start({});
  world.Load();
  if (setting != nullptr) world.Do([&] { world.program().SetAwayAfter(Setting(setting)); });
  const Millis start = world.loop.Now();
  const Millis end = start + hours * 60 * kMinute;
  if (every > 0) {
    for (Millis t = start + every; t < end; t += every) {
      world.loop.ScheduleAction(t, [&world] { world.presence.Input(); });
    }
  }
  world.RunUntil(end);
  if (trace != nullptr) *trace = world.TraceText();
  return world.loop.Wakes();
}

TEST(Away, WaitingCostsOneWakeAtTheEarliestMomentAndNoPoll) {
  // The user types every 61 s (off the minutes, so that no wake falls on an
  // input's): each wait for ten minutes ends in one wake that finds input
  // since and waits again from that input, so the waits are at least ten
  // minutes less one input's interval apart; nothing else wakes the program.
  const int hours = 4;
  const Millis every = 61000;
  const std::uint64_t off = Wakes(nullptr, every, hours);
  const std::uint64_t on = Wakes("10 regularidleon", every, hours);
  EXPECT_GT(on, off);
  EXPECT_LE(on - off, static_cast<std::uint64_t>(hours * 60 * kMinute / (10 * kMinute - every) + 1));
  // Nobody types: the whole wait is one wake, at the very minute.
  std::string trace;
  const std::uint64_t quiet_off = Wakes(nullptr, 0, 1);
  Wakes("10", 0, 1, &trace);
  EXPECT_NE(trace.find("600.000 away start"), std::string::npos) << trace;
  EXPECT_EQ(Wakes("10", 0, 1), quiet_off + 1);
}

TEST(Away, TheSummarySaysHowLongAndWhatCame) {
  struct Case {
    Millis ms;
    std::size_t messages, ims;
    const char* text;
  };
  const Case cases[] = {
      {59999, 0, 0, "You were away less than a minute: no messages left, no IMs answered."},
      {60000, 1, 1, "You were away 1 minute: 1 message left, 1 IM answered."},
      {(2 * 60 + 5) * kMinute + 30000, 2, 3,
       "You were away 2 hours 5 minutes: 2 messages left, 3 IMs answered."},
      {(24 * 60 + 1) * kMinute, 0, 2, "You were away 1 day 1 minute: no messages left, 2 IMs answered."},
      {3 * 24 * 60 * kMinute, 5, 0, "You were away 3 days: 5 messages left, no IMs answered."},
  };
  for (const Case& c : cases) EXPECT_EQ(Away::Summary(c.ms, c.messages, c.ims), c.text);
}

TEST(Away, TheSettingsTextReadsBackAndRefusesWhatItDoesNotKnow) {
  struct Case {
    const char* text;
    const char* read;  // as written back; null: refused
  };
  const Case cases[] = {
      {"0", "0"},
      {"10 messageidleon imansweron", "10 messageidleon imansweron"},
      {"  5  linkidleon linkidleon ", "5 linkidleon"},
      {"525600", "525600"},
      {"525601", nullptr},
      {"1.5 regularidleon", nullptr},
      {"-1", nullptr},
      {"", nullptr},
      {"5 imsoff", nullptr},
      {"5 regularidleoff", nullptr},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto setting = ParseAwaySetting(c.text, error);
    if (c.read == nullptr) {
      EXPECT_FALSE(setting) << c.text;
    } else {
      ASSERT_TRUE(setting) << c.text << ": " << error;
      EXPECT_EQ(AwaySettingText(*setting), c.read);
    }
  }
}

// The headless interface, with the marks of new entries kept.
class MarkingUi : public HeadlessUi {
 public:
  using HeadlessUi::HeadlessUi;
  void LogNewFrom(std::size_t first) override { marks.push_back(first); }
  std::vector<std::size_t> marks;
};

TEST(Away, TheEntriesTakenMeanwhileAreMarkedUntilTheLogHasShownThem) {
  ProgramWorld world;
  auto& ui = world.Keep<MarkingUi>(world.trace);
  Program& program = world.Build({.ui = &ui});
  world.client.Start({});
  world.Load();
  world.Do([&] {
    program.TypeText(FormId::Form5, "msg");
    program.ChooseMenuItem("messageidleon");
    program.SetAwayAfter(Setting("1 imansweron"));
  });
  world.RunFor(5000);
  world.Do([&] { world.client.Say("Ann", "msg before"); });  // left while the user was there
  world.RunFor(2 * kMinute);
  ASSERT_TRUE(program.IsAway());
  world.Do([&] { world.client.Say("Bob", "msg one"); });
  world.RunFor(10000);
  world.Do([&] { world.client.Im("Cy", "hi"); });
  world.RunFor(10000);
  world.Do([&] { world.presence.Input(); });
  world.RunFor(5000);
  EXPECT_FALSE(program.IsAway());
  ASSERT_EQ(program.Log().Count(), 3u);
  EXPECT_EQ(ui.marks, (std::vector<std::size_t>{1}));
  EXPECT_NE(world.TraceText().find("1 message left, 1 IM answered."), std::string::npos);
  // Choosing the notification shows the log at the first of them; put away
  // after that, it marks them no more.
  world.Do([&] { program.NotificationChosen(); });
  EXPECT_EQ(program.State(FormId::Form9), FormState::Shown);
  EXPECT_EQ(ui.marks, (std::vector<std::size_t>{1, 1}));
  world.Do([&] { program.ChooseMenuItem("hidemessages"); });
  EXPECT_EQ(ui.marks, (std::vector<std::size_t>{1, 1, UserInterface::kNoNewEntries}));
  world.Do([&] { program.ChooseMenuItem("viewmessages"); });
  world.Do([&] { program.ChooseMenuItem("hidemessages"); });
  EXPECT_EQ(ui.marks.size(), 3u);
}

// With the log full, the oldest leave it while the user is away: the mark and
// the summary still start at what came since the user left.
TEST(Away, AFullLogKeepsTheMarkOnWhatCameMeanwhile) {
  MemoryStorage storage;
  for (std::size_t i = 0; i < MessageLog::kCapacity; ++i) {
    storage.Append({kChatroomSource, "p" + std::to_string(i), "old", 0});
  }
  ProgramWorld world;
  auto& ui = world.Keep<MarkingUi>(world.trace);
  Program& program = world.Build({.ui = &ui, .storage = &storage});
  world.client.Start({});
  world.Load();
  ASSERT_EQ(program.Log().Count(), MessageLog::kCapacity);
  world.Do([&] {
    program.TypeText(FormId::Form5, "msg");
    program.ChooseMenuItem("messageidleon");
    program.SetAwayAfter(Setting("1"));
  });
  world.RunFor(2 * kMinute);
  ASSERT_TRUE(program.IsAway());
  world.Do([&] { world.client.Say("Bob", "msg one"); });
  world.RunFor(10000);
  world.Do([&] { world.presence.Input(); });
  world.RunFor(5000);
  ASSERT_EQ(program.Log().Name(program.Log().Count() - 1), "Bob");
  EXPECT_EQ(ui.marks, (std::vector<std::size_t>{program.Log().Count() - 1}));
  EXPECT_NE(world.TraceText().find("1 message left, no IMs answered."), std::string::npos);
}

TEST(Away, WithNothingToTellOfTheUserTheSettingSaysItCannotWork) {
  ProgramWorld world;
  struct Nobody : Presence {
    std::string Unavailable() const override { return "no idle time on this desktop"; }
    Millis LastInput() override { return 0; }
    bool Locked() const override { return false; }
    void SetListener(Listener) override {}
    void WatchInput(bool) override {}
  };
  auto& nobody = world.Keep<Nobody>();
  Program& program = world.Build({.presence = &nobody});
  world.client.Start({});
  world.Load();
  world.Do([&] { program.SetAwayAfter(Setting("1 regularidleon")); });
  EXPECT_EQ(program.AwayUnavailable(), "no idle time on this desktop");
  world.RunFor(10 * kMinute);
  EXPECT_FALSE(program.IsAway());
  EXPECT_EQ(world.TraceText().find("away"), std::string::npos);
  // It is kept all the same, for a desktop where it can work.
  EXPECT_EQ(AwaySettingText(program.AwayAfter()), "1 regularidleon");
}

TEST(Away, TheSettingIsKeptAndReadBackAtTheNextStart) {
  MemoryStorage storage;
  {
    ProgramWorld world;
    world.Build({.storage = &storage});
    world.Load();
    world.Do([&] { world.program().SetAwayAfter(Setting("3 linkidleon regularidleon")); });
  }
  EXPECT_EQ(storage.settings(),
            (std::vector<StoredSetting>{{SettingsKeeper::kAwayAfter, "3 linkidleon regularidleon"}}));
  ProgramWorld world;
  world.Build({.storage = &storage});
  world.Load();
  EXPECT_EQ(AwaySettingText(world.program().AwayAfter()), "3 linkidleon regularidleon");
  // A text no setting reads leaves it off.
  MemoryStorage edited;
  edited.WriteSettings({{SettingsKeeper::kAwayAfter, "soon please"}});
  ProgramWorld other;
  other.Build({.storage = &edited});
  other.Load();
  EXPECT_FALSE(other.program().AwayAfter().On());
}

}  // namespace
}  // namespace rovanta
