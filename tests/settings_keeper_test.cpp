// The settings and the colour kept between runs: what is read back, what is
// written, and how often.
#include <gtest/gtest.h>

#include "world/memory_storage.h"
#include "world/virtual_loop.h"
#include "program/state/settings_keeper.h"

namespace rovanta {
namespace {

struct Started {
  explicit Started(MemoryStorage& storage) : keeper(store, storage, loop) {
    keeper.SetDefaultColour("black");
  }
  // Moves the clock to `t` ms from the start, running what falls due.
  void At(Millis t) { loop.WaitUntil(loop.Now() - loop.Elapsed() + t); }

  VirtualLoop loop;
  SettingsStore store;
  SettingsKeeper keeper;
};

TEST(SettingsKeeper, WhatIsKeptReplacesTheInitialTextsAndNothingElse) {
  MemoryStorage storage;
  storage.WriteSettings({{"IdleReason", "gone\tfishing\r\n"},
                         {"MessageLimit", ""},
                         {"NoSuchSetting", "x"},
                         {"Colour", "red"}});
  Started run(storage);
  EXPECT_EQ(run.store.Peek(Setting::IdleReason), "gone\tfishing\r\n");
  EXPECT_EQ(run.store.Peek(Setting::MessageLimit), "");
  EXPECT_EQ(run.store.Peek(Setting::MessageTrigger), "trigger here");
  EXPECT_EQ(run.keeper.Colour(), "red");
  // Reading back writes nothing.
  EXPECT_EQ(storage.settings_writes(), 1);
}

TEST(SettingsKeeper, OnlyWhatDiffersFromAFirstStartIsKept) {
  MemoryStorage storage;
  Started run(storage);
  run.store.Set(Setting::LinkUrl, "http://x.example/");
  EXPECT_EQ(storage.settings(), (std::vector<StoredSetting>{{"LinkUrl", "http://x.example/"}}));
  run.At(2000);
  run.store.Set(Setting::LinkUrl, "link URL");
  run.keeper.SetColour("black");
  EXPECT_TRUE(storage.settings().empty());
  run.At(4000);
  run.keeper.SetColour("blue");
  EXPECT_EQ(storage.settings(), (std::vector<StoredSetting>{{"Colour", "blue"}}));
}

TEST(SettingsKeeper, WritesAtMostOnceASecondAndTheLastTextWins) {
  MemoryStorage storage;
  Started run(storage);
  struct Step {
    Millis at;
    const char* text;  // typed as IdleReason, or nothing
    int writes;        // writes so far, after the step
    const char* kept;  // IdleReason as kept then
  };
  const Step steps[] = {
      {0, "a", 1, "a"},       // the first change goes at once
      {200, "b", 1, "a"},     // too soon: waits
      {700, "c", 1, "a"},
      {999, nullptr, 1, "a"},
      {1250, nullptr, 2, "c"},  // a second after the change that waited, with the last text
      {1500, "d", 2, "c"},
      {2200, nullptr, 2, "c"},
      {2550, nullptr, 3, "d"},
      {9000, "e", 4, "e"},    // long after: at once again
      {9000, "e", 4, "e"},    // the same text again writes nothing
  };
  for (const Step& s : steps) {
    SCOPED_TRACE("at " + std::to_string(s.at));
    run.At(s.at);
    if (s.text) run.store.Set(Setting::IdleReason, s.text);
    EXPECT_EQ(storage.settings_writes(), s.writes);
    ASSERT_FALSE(storage.settings().empty());
    EXPECT_EQ(storage.settings()[0].text, s.kept);
  }
}

TEST(SettingsKeeper, WhatWaitsIsWrittenAtTheEnd) {
  MemoryStorage storage;
  {
    Started run(storage);
    run.store.Set(Setting::ImAnswerReason, "first");
    run.At(300);
    run.store.Set(Setting::ImAnswerReason, "second");
    run.keeper.Flush();
  }
  Started again(storage);
  EXPECT_EQ(again.store.Peek(Setting::ImAnswerReason), "second");
}

}  // namespace
}  // namespace rovanta
