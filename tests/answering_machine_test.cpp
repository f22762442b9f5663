// The answering machine and an IM window that the client builds in steps, as
// a client in another process does: the window and its caption first, its
// panes and icons later, the message last; some never finish.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "program/client/client_ops.h"
#include "program/messages/answering_machine.h"
#include "program/messages/log_window.h"
#include "sim/program_world.h"

namespace rovanta {
namespace {

namespace cls = client_class;

constexpr Millis kOn = 5000;       // the machine is switched on
constexpr Millis kArrives = 10000;  // the IM window appears, with its caption
constexpr Millis kPoll = 9;

// How the window comes together; times after it appears, nothing for never.
struct Build {
  const char* what;
  std::optional<Millis> panes;    // the conversation pane, the reply box, the icons
  std::optional<Millis> message;  // the message in the conversation pane
  bool reply_box = true;
  int icons = 9;
  // When the answer is logged, after the window appears, and with what.
  Millis logged;
  const char* conversation;
};

// The first poll at or after `t`.
Millis PollAt(Millis t) { return kOn + (t - kOn + kPoll - 1) / kPoll * kPoll; }

const char* const kText = "Ann:\thello\r\n";
// Polls come at 10.004, 10.013, 10.022, 10.031, ...
const Millis kFirstPoll = PollAt(kArrives) - kArrives;
const Millis kGiveUp = PollAt(kArrives + kFirstPoll + AnsweringMachine::kImBuildWait) - kArrives;

const Build kBuilds[] = {
    {"all at once", 0, 0, true, 9, kFirstPoll, kText},
    {"in steps of 15 ms", 15, 30, true, 9, 31, kText},
    {"in steps of 400 ms", 400, 800, true, 9, PollAt(kArrives + 800) - kArrives, kText},
    // Left unfinished, it is answered as it stands once it has been waited for.
    {"the message never comes", 15, std::nullopt, true, 9, kGiveUp, ""},
    {"no panes ever", std::nullopt, std::nullopt, true, 9, kGiveUp, ""},
    {"no reply box", 15, 30, false, 9, kGiveUp, kText},
    {"eight icons", 15, 30, true, 8, kGiveUp, kText},
    {"the message just before the wait ends", 15, kGiveUp - 1, true, 9, kGiveUp, kText},
};

struct World : ProgramWorld {
  World() {
    program();
    client.Start({});
  }
};

TEST(AnsweringMachineTest, WaitsForTheClientToFinishAnIMWindow) {
  for (const Build& b : kBuilds) {
    SCOPED_TRACE(b.what);
    World w;
    const Millis zero = w.loop.Now() - w.loop.Elapsed();  // the program's start
    const auto at = [&](Millis t, VirtualLoop::Handler action) {
      w.loop.ScheduleAction(zero + t, std::move(action));
    };
    w.loop.RunNow([&] { w.program().Load(); });
    at(kOn, [&] { w.program().ChooseMenuItem("imansweron"); });

    const Hwnd mdi = ClientOps(w.desktop, w.loop).FindMdiArea();
    Hwnd window = 0;
    at(kArrives, [&] {
      window = w.desktop.Create(mdi, cls::Child, ">Instant Message From: Ann", nullptr);
      w.desktop.BringToTop(window);  // the client activates a new IM window
    });
    Hwnd conversation = 0;
    if (b.panes) {
      at(kArrives + *b.panes, [&] {
        conversation = w.desktop.Create(window, cls::RichText, "", nullptr);
        if (b.reply_box) w.desktop.Create(window, cls::RichText, "", nullptr);
        for (int i = 0; i < b.icons; ++i) w.desktop.Create(window, cls::Icon, "", nullptr);
      });
    }
    if (b.message) {
      at(kArrives + *b.message, [&] { w.desktop.AppendText(conversation, kText); });
    }
    const Millis end = kArrives + kGiveUp + 5000;
    at(end, [] {});
    w.loop.Run([&] { return w.loop.Elapsed() >= end; });

    std::vector<std::string> logged;
    std::istringstream lines(w.TraceText());
    for (std::string line; std::getline(lines, line);) {
      if (line.find(" log ") != std::string::npos) logged.push_back(line);
    }
    const std::string want = FormatSeconds(kArrives + b.logged) + " log " + Quote(kImAnswerSource) +
                             " " + Quote("\r\n") + " " + Quote(b.conversation);
    EXPECT_EQ(logged, std::vector<std::string>{want});
    EXPECT_FALSE(w.desktop.Exists(window)) << "the window is closed once answered";
  }
}

}  // namespace
}  // namespace rovanta
