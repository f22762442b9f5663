// The answering machine polls only when a poll can find something new: the
// polls of a simulated hour with and without changes to the client's windows,
// for each kind of change notices a window system can give, and every answer
// at the same millisecond as when every tick polls.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "forwarding_windows.h"
#include "program/client/client_ops.h"
#include "program/messages/answering_machine.h"
#include "sim/program_world.h"

namespace rovanta {
namespace {

// The simulated desktop as the program sees it, with the change notices it is
// told to give, and a count of the polls: the distinct times at which the
// client's frame is looked up while nothing else runs.
class TellingDesktop : public ForwardingWindows {
 public:
  TellingDesktop(SimDesktop& desktop, EventLoop& loop, ChangeNotices kind)
      : ForwardingWindows(desktop), d_(desktop), loop_(loop), kind_(kind) {
    d_.AddChangeListener([this](Hwnd w, WindowChange c) {
      if (kind_ != ChangeNotices::None) NotifyChange(w, c);
    });
  }
  std::size_t Polls() const { return poll_times_.size(); }
  const std::set<Millis>& PollTimes() const { return poll_times_; }
  void CountFromHere() { poll_times_.clear(); }

  Hwnd FindWindow(const char* cls, const char* caption) override {
    if (cls != nullptr && std::string(cls) == client_class::Frame) {
      poll_times_.insert(loop_.Now());
      if (!client_up) return 0;
    }
    return d_.FindWindow(cls, caption);
  }
  bool client_up = true;  // false: as if no client ran
  std::optional<std::size_t> GetControlTextLength(Hwnd window, Millis bound) override {
    return d_.GetControlTextLength(window, bound);
  }
  std::optional<std::string> GetControlTextFrom(Hwnd window, std::size_t offset,
                                                Millis bound) override {
    return d_.GetControlTextFrom(window, offset, bound);
  }
  ChangeNotices Notices() const override { return kind_; }

 private:
  SimDesktop& d_;
  EventLoop& loop_;
  ChangeNotices kind_;
  std::set<Millis> poll_times_;
};

// What the client shows of the answers, with their times.
struct Answers : ClientObserver {
  explicit Answers(EventLoop& loop) : loop(loop) {}
  void ImReply(const std::string& w, const std::string& t) override {
    seen.push_back(std::to_string(loop.Now()) + " reply " + w + ": " + t);
  }
  void ImClosed(const std::string& w) override {
    seen.push_back(std::to_string(loop.Now()) + " closed " + w);
  }
  EventLoop& loop;
  std::vector<std::string> seen;
};

struct World : ProgramWorld {
  explicit World(ChangeNotices kind)
      : ProgramWorld({.start_time_of_day = 0}), windows(Keep<TellingDesktop>(desktop, loop, kind)) {
    Build({.windows = &windows});
    client.SetObserver(&answers);
    client.Start({});
    Do([&] { program().Load(); });
    Do([&] { program().ChooseMenuItem("imansweron"); });
    windows.CountFromHere();  // not the greeting's and announcement's look-ups
  }

  TellingDesktop& windows;
  Answers answers{loop};
};

constexpr Millis kHour = 3600 * 1000;

TEST(QuietPollTest, AQuietHourPollsAsOftenAsTheNoticesAllow) {
  struct Case {
    ChangeNotices kind;
    std::size_t fewest, most;
  };
  const Case cases[] = {
      {ChangeNotices::Complete, 1, 1},  // the first poll, then none
      // A back-up poll at each back-up time.
      {ChangeNotices::Late, kHour / kBackUpPoll,
       kHour / kBackUpPoll + 1},
      {ChangeNotices::None, kHour / 9 - 400, kHour / 9},  // every tick
  };
  for (const Case& c : cases) {
    World world(c.kind);
    const Millis start = world.loop.Now();
    world.RunUntil(start + kHour);
    EXPECT_GE(world.windows.Polls(), c.fewest) << static_cast<int>(c.kind);
    EXPECT_LE(world.windows.Polls(), c.most) << static_cast<int>(c.kind);
  }
}

TEST(QuietPollTest, WhereNoticesComeLateTheChatScanAndTheMachineBackUpTogether) {
  // Both back-up polls, the chat scan's and the answering machine's, an hour
  // long and begun at an odd time: each back-up time is one look-up of the
  // frame for the two, and no other time is, but for the idle blocks' sends.
  World world(ChangeNotices::Late);
  world.RunUntil(world.loop.Now() + 1234);
  world.Do([&] { world.program().ChooseMenuItem("messageidleon"); });
  world.windows.CountFromHere();
  const Millis start = world.loop.Now();
  world.RunUntil(start + kHour);
  std::size_t on_grid = 0, off_grid = 0;
  for (const Millis t : world.windows.PollTimes()) ++(t % kBackUpPoll == 0 ? on_grid : off_grid);
  EXPECT_GE(on_grid, static_cast<std::size_t>(kHour / kBackUpPoll));
  EXPECT_LE(on_grid, static_cast<std::size_t>(kHour / kBackUpPoll + 1));
  // Two schedules of their own would look it up some 720 times more.
  EXPECT_LT(off_grid, static_cast<std::size_t>(kHour / kBackUpPoll / 4));
}

TEST(QuietPollTest, WhileNoClientRunsThePollLooksForOneAtTheBackUpTimesAlone) {
  // Where nothing tells of changes, every tick polls a running client; with
  // none running, there is nothing to answer until one starts.
  World world(ChangeNotices::None);
  world.windows.client_up = false;
  world.windows.CountFromHere();
  const Millis start = world.loop.Now();
  world.RunUntil(start + kHour);
  EXPECT_LE(world.windows.Polls(), static_cast<std::size_t>(kHour / kBackUpPoll + 2));
  // The client back: an IM is answered.
  world.windows.client_up = true;
  world.RunUntil(world.loop.Now() + kBackUpPoll);
  world.client.Im("Cy", "there?");
  world.RunUntil(world.loop.Now() + 10000);
  ASSERT_FALSE(world.answers.seen.empty());
  EXPECT_NE(world.answers.seen.back().find("closed Cy"), std::string::npos);
}

TEST(QuietPollTest, ARoomsChatWakesNoPollAndAnImAfterItIsAnswered) {
  World world(ChangeNotices::Complete);
  const Millis start = world.loop.Now();
  for (int i = 0; i < 600; ++i) {
    world.loop.ScheduleAction(start + 1000 + i * 500, [&world, i] {
      world.client.Say(i % 2 ? "Ann" : "Bob", "line " + std::to_string(i));
    });
  }
  world.RunUntil(start + 302000);
  EXPECT_EQ(world.windows.Polls(), 1u);  // the first poll, then none through the chat
  world.client.Im("Cy", "there?");
  world.RunUntil(start + 310000);
  ASSERT_FALSE(world.answers.seen.empty());
  EXPECT_NE(world.answers.seen.back().find("closed Cy"), std::string::npos);
}

TEST(QuietPollTest, AnHourOfImsIsAnsweredAtTheSameTimesAsWhenEveryTickPolls) {
  // IMs at odd times, two at once, one while an answer is under way, one
  // while the client hangs.
  const auto run = [](ChangeNotices kind, std::size_t* polls) {
    World world(kind);
    const Millis start = world.loop.Now();
    for (int minute = 1; minute < 60; ++minute) {
      const Millis at = start + minute * 60000 + minute * 37;
      world.loop.ScheduleAction(at, [&world, minute] { world.client.Im("Ann", "hi " + std::to_string(minute)); });
      if (minute % 7 == 0)
        world.loop.ScheduleAction(at, [&world] { world.client.Im("Bob", "me too"); });
      if (minute % 11 == 0)
        world.loop.ScheduleAction(at + 1500, [&world] { world.client.Im("Cy", "still?"); });
      if (minute % 13 == 0)
        world.loop.ScheduleAction(at - 2000, [&world] { world.client.Hang(3000); });
    }
    world.RunUntil(start + kHour);
    *polls = world.windows.Polls();
    return world.answers.seen;
  };
  std::size_t every_tick = 0, on_change = 0;
  const std::vector<std::string> polled = run(ChangeNotices::None, &every_tick);
  const std::vector<std::string> told = run(ChangeNotices::Complete, &on_change);
  EXPECT_EQ(told, polled);
  EXPECT_GE(polled.size(), 3u * 59);
  EXPECT_GT(every_tick, 100 * on_change) << every_tick << " polls against " << on_change;
}

}  // namespace
}  // namespace rovanta
