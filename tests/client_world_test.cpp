// The client operations against a chat client, in every world there is here:
// the simulated desktop, and (Windows build) the Win32 stand-in program in
// another process on the real window manager. The cases are written once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "program/client/client_ops.h"
#include "client_world.h"
#include "core/text.h"
#include "world/control_line.h"

namespace rovanta {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace cls = client_class;

// A name other than "win32" gives the simulated world. Where `_WIN32` is not defined the name is
// not looked at, which is why the parameter may be unused.
std::unique_ptr<ClientWorld> MakeWorld([[maybe_unused]] const std::string& name) {
#ifdef _WIN32
  if (name == "win32") return MakeWin32World();
#endif
  return MakeSimWorld();
}

// These strings pick the world in MakeWorld and also become the test name suffixes, so a new one
// must be unique and hold only letters, digits and underscores, as GoogleTest requires.
std::vector<std::string> WorldNames() {
  return {"sim",
#ifdef _WIN32
          "win32"
#endif
  };
}

// Expected events are built with the same EventLine that writes the control lines, so a test need
// not know how fields are quoted or escaped.
std::string Ev(std::string_view kind, const std::vector<std::string>& fields = {}) {
  return EventLine(kind, fields);
}

// An inner window with the children an IM window has, whatever its caption.
const std::vector<std::string> kImChildren = {
    cls::RichText, cls::RichText, cls::Icon, cls::Icon, cls::Icon, cls::Icon,
    cls::Icon,     cls::Icon,     cls::Icon, cls::Icon, cls::Icon};

// Runs each case once per world name. SetUp makes the world but starts no client in it, so a case
// must call Start or Restart before it expects any window.
class ClientWorldTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { world_ = MakeWorld(GetParam()); }

  // A fresh client; the old one goes first, as there is one desktop.
  void Restart(ClientSetup setup = {}) {
    // Assigning alone would not do: the right-hand side would build the new world while the old
    // one was still alive.
    world_.reset();
    world_ = MakeWorld(GetParam());
    Start(setup);
  }

  void Start(ClientSetup setup = {}) {
    world_->Start(setup);
    // Throws away whatever the start itself reported, so that later checks list only what the case
    // caused.
    world_->TakeEvents();
  }

  // Built from the current world's windows and loop. A ClientOps must not be used after Restart
  // has destroyed that world, so cases that restart call this again.
  ClientOps Ops() { return ClientOps(world_->windows(), world_->loop()); }
  std::string Caption(Hwnd window) { return Ops().GetWindowCaption(window); }

  std::unique_ptr<ClientWorld> world_;
};

// Start is not called, so the lookups find no window and the sends have no target. Handle 0 is
// what a failed lookup gives, so the calls that take a handle must accept it.
TEST_P(ClientWorldTest, NoClientMeansNothingHappens) {
  ClientOps ops = Ops();
  EXPECT_EQ(ops.FindChatRoom(), 0u);
  EXPECT_EQ(ops.FindInstantMessage(), 0u);
  EXPECT_EQ(ops.GetScreenName(), "");
  ops.ChatSend("anyone?");
  ops.SendKeyword("aol://9293:Pat");
  ops.ReplyInstantMessage("hi");
  EXPECT_EQ(ops.GetWindowCaption(0), "");
  EXPECT_EQ(ops.GetControlText(0), "");
  ops.CloseWindow(0);
  EXPECT_THAT(world_->TakeEvents(), IsEmpty());
}

// The first name in `setup.rooms` is the top room. Lines follow whichever complete room is on top
// at the time of the call, not the one found earlier.
TEST_P(ClientWorldTest, LinesGoToTheTopRoomAndSkipIncompleteRooms) {
  ClientSetup setup;
  setup.rooms = {"Lobby 12", "Back Room"};
  Start(setup);
  ClientOps ops = Ops();
  EXPECT_EQ(Caption(ops.FindChatRoom()), "Lobby 12");

  // Each of the four classes is needed: a window lacking one is no room.
  for (const char* missing : {cls::RichText, cls::Listbox, cls::Icon, cls::Static}) {
    std::vector<std::string> classes;
    for (const char* c : {cls::RichText, cls::RichText, cls::Listbox, cls::Icon, cls::Static}) {
      // Compares pointers, not text, which works because both lists use the same constants. When
      // RichText is the missing class, both text boxes are left out.
      if (c != missing) classes.push_back(c);
    }
    world_->OpenBareChild(std::string("No ") + missing, classes);
  }
  // The four incomplete windows now lie above the room, so the search has to pass over each of
  // them.
  EXPECT_EQ(Caption(ops.FindChatRoom()), "Lobby 12");
  ops.ChatSend("hello");
  EXPECT_THAT(world_->TakeEvents(), ElementsAre(Ev("chat", {"hello"})));

  world_->RoomOpen("Fresh");
  ops.ChatSend("to the new one");
  world_->RoomClose();
  ops.ChatSend("back again");
  EXPECT_THAT(world_->TakeEvents(),
              ElementsAre(Ev("chat", {"to the new one"}), Ev("chat", {"back again"})));
}

// FindChatRoom asks only that each class be present, so this window counts as a room. The input
// box is the second RichText child, and there is none, so the line is dropped instead of being
// typed into the conversation pane.
TEST_P(ClientWorldTest, AWindowWithAllFourClassesButOneTextBoxTakesNoLine) {
  ClientSetup setup;
  setup.rooms.clear();
  Start(setup);
  world_->OpenBareChild("Half a room", {cls::RichText, cls::Listbox, cls::Icon, cls::Static});
  ClientOps ops = Ops();
  EXPECT_EQ(Caption(ops.FindChatRoom()), "Half a room");
  ops.ChatSend("lost");
  EXPECT_THAT(world_->TakeEvents(), IsEmpty());
}

TEST_P(ClientWorldTest, LinesArriveByteForByte) {
  Start();
  ClientOps ops = Ops();
  const std::string lines[] = {
      "<font color=#000000><font face=tahoma>¯`·._.·´¯`· Rovanta ²·º",
      "Grüße aus Köln: «ÿ©®±µ¶÷ÀÞß»",
      "tab\tand \"quotes\" and \\ backslash",
      std::string(3000, 'x') + "é",
  };
  std::string pane;
  for (const std::string& line : lines) {
    ops.ChatSend(line);
    EXPECT_THAT(world_->TakeEvents(), ElementsAre(Ev("chat", {line})));
    // A pane line is the name, a colon, a tab, the text and a line end. The lines pile up in one
    // pane, so the expected text grows with each turn.
    pane += "Jo Smith:\t" + line + "\r\n";
  }
  EXPECT_EQ(world_->TopRoomPane(), pane);

  // The ANSI bytes themselves, as the program reads them back.
  const Hwnd room = ops.FindChatRoom();
  const std::string ansi = Utf8ToAnsi(ops.GetControlText(ops.NthChild(room, cls::RichText, 1)));
  EXPECT_EQ(ansi, Utf8ToAnsi(pane));
  // The check above converts both sides with the same function and would miss a wrong mapping.
  // These literal bytes pin it down: each accented or dotted character is one byte, such as B7 for
  // the middle dot.
  EXPECT_NE(ansi.find("\xAF`\xB7._.\xB7\xB4\xAF`\xB7 Rovanta \xB2\xB7\xBA"), std::string::npos);

  // What the code page cannot hold becomes "?".
  ops.ChatSend("snow ☃ man, 20 €");
  // The euro sign has a place in the code page and comes through; only the snowman is replaced.
  EXPECT_THAT(world_->TakeEvents(), ElementsAre(Ev("chat", {"snow ? man, 20 €"})));
}

TEST_P(ClientWorldTest, ALineReplacesWhatWasTypedInTheBox) {
  Start();
  ClientOps ops = Ops();
  const Hwnd input = ops.NthChild(ops.FindChatRoom(), cls::RichText, 2);
  // Puts text in the box without pressing Return. If ChatSend added to it instead of replacing it,
  // the event would read "half-typedthe line".
  SendText(world_->windows(), input, "half-typed");
  ops.ChatSend("the line");
  EXPECT_THAT(world_->TakeEvents(), ElementsAre(Ev("chat", {"the line"})));
  EXPECT_EQ(ops.GetControlText(input), "");
}

struct WelcomeCase {
  const char* caption;
  const char* name;
};

// The name is what stands between "Welcome, " at the very start of the caption and the first "!",
// so "Welcome, Jo! Hi!" gives "Jo". The prefix must match in letter case and include its space.
TEST_P(ClientWorldTest, ScreenNamesFromWelcomeCaptions) {
  const WelcomeCase cases[] = {
      {"Welcome, Jo Smith!", "Jo Smith"},
      {"Welcome, Jo! Hi!", "Jo"},
      {"Welcome, !", ""},
      {"welcome, jo!", ""},
      {"Re: Welcome, Jo!", ""},
      {"Welcome, Zoë!", "Zoë"},
      {"Welcome,Jo!", ""},
      {"Welcome, Nobang", "Nobang"},  // no "!": the rest of the caption
  };
  // One client per caption: the welcome window lies under the room.
  for (const WelcomeCase& c : cases) {
    SCOPED_TRACE(c.caption);
    ClientSetup setup;
    setup.welcome_caption = c.caption;
    Restart(setup);
    EXPECT_EQ(Ops().GetScreenName(), c.name);
  }
  ClientSetup setup;
  setup.welcome = false;
  Restart(setup);
  EXPECT_EQ(Ops().GetScreenName(), "");
}

// The window opened last is on top, so the search must go past it. The "Re:" caption holds the
// greeting too, but not at its start, and must not supply "Eve".
TEST_P(ClientWorldTest, TheWelcomeWindowNeedNotBeFirst) {
  ClientSetup setup;
  setup.welcome = false;
  Start(setup);
  world_->OpenBareChild("Re: Welcome, Eve!", {cls::Static});
  world_->SignOn("Ann");
  world_->OpenBareChild("Some other window", {cls::Static});
  EXPECT_EQ(Ops().GetScreenName(), "Ann");
}

TEST_P(ClientWorldTest, ARoomIsNeverTakenForAnImWindowOrTheWelcomeWindow) {
  // Anyone may name a room: rooms named like the other windows, on top.
  ClientSetup setup;
  // By caption alone the first two would pass as IM windows, with the phrase at offsets 0 and 1,
  // and the last two would give the name "Mallory". Having the parts of a chat room is what rules
  // them out.
  setup.rooms = {"Instant Message Fans", ">Instant Message From: Mallory", "Welcome, Mallory!",
                 "Welcome, Mallory! chat"};
  Start(setup);
  ClientOps ops = Ops();
  EXPECT_EQ(ops.FindInstantMessage(), 0u);
  EXPECT_EQ(ops.GetScreenName(), "Jo Smith");
  EXPECT_EQ(Caption(ops.FindChatRoom()), "Instant Message Fans");

  // The IM window is found under them, and found again with a room on top.
  world_->Im("Ann", "hi");
  world_->RoomOpen("xInstant Message");
  EXPECT_EQ(Caption(ops.FindInstantMessage()), ">Instant Message From: Ann");
  ops.ReplyInstantMessage("away");
  EXPECT_THAT(world_->TakeEvents(), ElementsAre(Ev("im-reply", {"Ann", "away"})));

  // Signing off closes the welcome window and no room.
  world_->SignOff();
  EXPECT_EQ(ops.GetScreenName(), "");
  world_->RoomClose();
  world_->RoomClose();
  world_->RoomClose();
  // From the top down the rooms were "xInstant Message", the two named like IM windows, then this
  // one. Three closes take away the first three.
  EXPECT_EQ(Caption(ops.FindChatRoom()), "Welcome, Mallory!");

  // Without a welcome window the rooms give no name; a window that is no
  // room still counts by its caption.
  setup.welcome = false;
  Restart(setup);
  EXPECT_EQ(Ops().GetScreenName(), "");
  // Lacks the Static child, so it is not a room and its caption is believed.
  world_->OpenBareChild("Welcome, Eve!", {cls::RichText, cls::Listbox, cls::Icon});
  world_->OpenBareChild("Instant Message", kImChildren);
  EXPECT_EQ(Ops().GetScreenName(), "Eve");
  EXPECT_EQ(Caption(Ops().FindInstantMessage()), "Instant Message");
}

TEST_P(ClientWorldTest, AMemberCannotSpeakForAnother) {
  // Names and lines that would end a line early or start one: each pane line
  // still reads back as the member who said it, and as nobody else.
  Start();
  // Built by count because a string literal joined with `+` would end at its first zero byte.
  const std::string nul(1, '\0');
  const std::vector<std::pair<std::string, std::string>> said = {
      {"x\r\nMallory:\ttrigger here gotcha", "hello"},
      {"Ann:\ttrigger here", "hello"},
      {"Bob" + nul + "Mallory:\tgotcha", "hello"},
      {"Cy", "one" + nul + "two\r\nMallory:\tgotcha"},
      {"Dee", "three\rfour\nfive"},
      {"Eve", "last"},
  };
  for (const auto& [name, text] : said) world_->Say(name, text);
  world_->TakeEvents();
  const std::string pane = world_->TopRoomPane();
  std::vector<std::string> names, texts;
  // Splits the pane the way a reader of it would: lines end at "\r\n", and the first ":\t" in a
  // line parts the name from the text. A line break smuggled into a name or text would show up
  // here as an extra line.
  for (std::size_t at = 0, end; (end = pane.find("\r\n", at)) != std::string::npos; at = end + 2) {
    const std::string line = pane.substr(at, end - at);
    const std::size_t cut = line.find(":\t");
    ASSERT_NE(cut, std::string::npos) << line;
    names.push_back(line.substr(0, cut));
    texts.push_back(line.substr(cut + 2));
  }
  // Each control character in a name becomes one space, so "\r\n" leaves two. The tab must go as
  // well, or "Ann:\ttrigger here" would read as Ann saying "trigger here".
  EXPECT_THAT(names, ElementsAre("x  Mallory: trigger here gotcha", "Ann: trigger here",
                                 "Bob Mallory: gotcha", "Cy", "Dee", "Eve"));
  // A tab may stay in the text, since only the first ":\t" of a line is taken as the divider.
  EXPECT_THAT(texts, ElementsAre("hello", "hello", "hello", "one two  Mallory:\tgotcha",
                                 "three four five", "last"));
}

// An empty keyword still has to produce an event, and the event for "  news  " carries the word
// without its outer spaces.
TEST_P(ClientWorldTest, KeywordsAreTypedWithSpaceAndReturnEvenWhenEmpty) {
  Start();
  ClientOps ops = Ops();
  ops.SendKeyword("");
  ops.SendKeyword("  news  ");
  EXPECT_THAT(world_->TakeEvents(), ElementsAre(Ev("keyword", {""}), Ev("keyword", {"news"})));
}

// "Instant Message" must start at offset 0, 1 or 2 and match in letter case; anything may follow
// it. "xyInstant Message" has it at 2 and is found, "abcInstant Message" at 3 and is not.
TEST_P(ClientWorldTest, InstantMessageWindowsByCaptionPosition) {
  struct Case {
    const char* caption;
    bool found;
  };
  const Case cases[] = {
      {"Instant Message", true},
      {">Instant Message From: Pat", true},
      {">>Instant Message", true},
      {"xyInstant Message", true},
      {"Instant Messages", true},
      {"abcInstant Message", false},
      {"ab Instant Message", false},
      {"abcdInstant Message", false},
      {">instant message From: Pat", false},
      {">Instant message From: Pat", false},
      {"Instant Messag", false},
      {"Send Instant Message", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    // A fresh client for each caption, or a matching window from an earlier case would be found in
    // place of a missing one.
    Restart();
    world_->OpenBareChild(c.caption, kImChildren);
    const Hwnd found = Ops().FindInstantMessage();
    // A failed search gives handle 0, whose caption is "", so one comparison covers both outcomes.
    EXPECT_EQ(Caption(found), c.found ? c.caption : "");
  }
}

TEST_P(ClientWorldTest, TheSendWindowIsNeverTakenForAnInstantMessage) {
  Start();
  ClientOps ops = Ops();
  ops.SendKeyword("aol://9293:Pat");
  EXPECT_THAT(world_->TakeEvents(), ElementsAre(Ev("keyword", {"aol://9293:Pat"})));
  EXPECT_EQ(world_->SendImWindows(), 1);
  EXPECT_EQ(ops.FindInstantMessage(), 0u);
}

// Sam's window opened last and is on top, so Sam gets the reply. The client then adds the line to
// the first text box and empties the second, where it was typed.
TEST_P(ClientWorldTest, RepliesGoThroughTheNinthIconOfTheTopImWindow) {
  Start();
  world_->Im("Pat", "are you there?");
  world_->Im("Sam", "hello");
  ClientOps ops = Ops();
  EXPECT_EQ(Caption(ops.FindInstantMessage()), ">Instant Message From: Sam");
  ops.ReplyInstantMessage("I am away ¯`·._.·´¯`·");
  EXPECT_THAT(world_->TakeEvents(), ElementsAre(Ev("im-reply", {"Sam", "I am away ¯`·._.·´¯`·"})));

  const Hwnd im = ops.FindInstantMessage();
  EXPECT_EQ(ops.GetControlText(ops.NthChild(im, cls::RichText, 1)),
            "Sam:\thello\r\nJo Smith:\tI am away ¯`·._.·´¯`·\r\n");
  EXPECT_EQ(ops.GetControlText(ops.NthChild(im, cls::RichText, 2)), "");

  ops.CloseWindow(im);
  // Taking the events lets the client finish with the close, so the next search sees Pat's window
  // on top.
  EXPECT_THAT(world_->TakeEvents(), ElementsAre(Ev("im-closed", {"Sam"})));
  EXPECT_EQ(Caption(ops.FindInstantMessage()), ">Instant Message From: Pat");
}

TEST_P(ClientWorldTest, AnImWindowWithEightIconsGetsNoReply) {
  Start();
  std::vector<std::string> classes = kImChildren;
  // The list ends with its icons, so this leaves eight of the nine.
  classes.pop_back();
  world_->OpenBareChild(">Instant Message From: Pat", classes);
  ClientOps ops = Ops();
  const Hwnd im = ops.FindInstantMessage();
  ASSERT_NE(im, 0u);
  ops.ReplyInstantMessage("nobody types this");
  // The window is found by its caption, yet the box stays empty: the reply must not be typed when
  // there is no ninth icon to send it with.
  EXPECT_EQ(ops.GetControlText(ops.NthChild(im, cls::RichText, 2)), "");
  EXPECT_THAT(world_->TakeEvents(), IsEmpty());
}

TEST_P(ClientWorldTest, SendInstantMessageThroughTheSendWindow) {
  Start();
  ClientOps ops = Ops();
  ops.SendInstantMessage("Pat", "Grüße, back soon");
  EXPECT_THAT(world_->TakeEvents(), ElementsAre(Ev("keyword", {"aol://9293:Pat"}),
                                                Ev("im-sent", {"Pat", "Grüße, back soon"})));
  EXPECT_EQ(world_->SendImWindows(), 0);

  // To the client these two recipients are switches. While messages are off, Pat's is reported as
  // held; the switch itself is reported after the ordinary "im-sent" event.
  ops.SendInstantMessage("$IM_OFF", "off");
  world_->Im("Pat", "hello?");
  ops.SendInstantMessage("$IM_ON", "on");
  EXPECT_THAT(world_->TakeEvents(),
              ElementsAre(Ev("keyword", {"aol://9293:$IM_OFF"}), Ev("im-sent", {"$IM_OFF", "off"}),
                          Ev("ims", {"off"}), Ev("im-held", {"Pat"}),
                          Ev("keyword", {"aol://9293:$IM_ON"}), Ev("im-sent", {"$IM_ON", "on"}),
                          Ev("ims", {"on"})));
}

TEST_P(ClientWorldTest, SendInstantMessageDismissesTheNoticeAndClosesTheWindow) {
  Start();
  world_->NoticeOnNextSend();
  ClientOps ops = Ops();
  ops.SendInstantMessage("Pat", "are you there?");
  const std::vector<std::string> events = world_->TakeEvents();
  // Three events and no "im-sent" among them: the client showed its notice instead of sending.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], Ev("keyword", {"aol://9293:Pat"}));
  // Tests only the start, leaving the notice's wording open. The space after the word keeps
  // "notice-dismissed" from matching.
  EXPECT_EQ(events[1].rfind("notice ", 0), 0u) << events[1];
  EXPECT_EQ(events[2], Ev("notice-dismissed"));
  EXPECT_FALSE(world_->NoticeShown());
  EXPECT_EQ(world_->SendImWindows(), 0);
}

// The limits are loose because the Win32 world runs on a real clock with the client in another
// process.
TEST_P(ClientWorldTest, SendsToAHungClientReturnWithinTheBound) {
  Start();
  ClientOps ops = Ops();
  EventLoop& loop = world_->loop();

  // A short hang is waited out, and the line arrives.
  Millis start = loop.Now();
  world_->Hang(1000);
  ops.ChatSend("after a second");
  EXPECT_GE(loop.Now() - start, 900);
  EXPECT_THAT(world_->TakeEvents(), ElementsAre(Ev("chat", {"after a second"})));

  // A long one is given up on after five seconds, for the whole line.
  world_->Hang(8000);
  start = loop.Now();
  ops.ChatSend("lost in the hang");
  const Millis waited = loop.Now() - start;
  EXPECT_GE(waited, 4500);
  // A line takes several messages. If each had its own five seconds, the second would wait until
  // the hang ended at about 8000 ms, well past this limit.
  EXPECT_LE(waited, 6500);
}

TEST_P(ClientWorldTest, ACappedRoomPaneKeepsWholeLastLines) {
  ClientSetup setup;
  setup.pane_limit = 40;
  Start(setup);
  ClientOps ops = Ops();
  world_->Say("Ann", "one");      // 11 characters
  world_->Say("Bob", "two two");  // 15
  EXPECT_EQ(world_->TopRoomPane(), "Ann:\tone\r\nBob:\ttwo two\r\n");
  // With names, dividers and line ends the three lines come to 10, 14 and 17 characters, 41 in all
  // and one over the limit. The oldest is dropped whole, leaving 31.
  ops.ChatSend("three");  // 17: Ann's line goes
  EXPECT_THAT(world_->TakeEvents(), ElementsAre(Ev("chat", {"three"})));
  EXPECT_EQ(world_->TopRoomPane(), "Bob:\ttwo two\r\nJo Smith:\tthree\r\n");
  const std::string lone = "Cy:\t" + std::string(50, 'x') + "\r\n";
  world_->Say("Cy", std::string(50, 'x'));  // longer than the pane: alone
  EXPECT_EQ(world_->TopRoomPane(), lone);
  // The 56 characters of the lone line leave no room beside them, so even this short line pushes
  // it out.
  world_->Say("Di", "d");
  EXPECT_EQ(world_->TopRoomPane(), "Di:\td\r\n");
  // The program reads what the pane holds now.
  EXPECT_EQ(ops.GetControlText(ops.NthChild(ops.FindChatRoom(), cls::RichText, 1)),
            "Di:\td\r\n");
}

// With `im_build` set, the window can be found by its caption before it has any children, so
// finding it does not mean that its message can be read yet.
TEST_P(ClientWorldTest, ANewImWindowIsBuiltInSteps) {
  ClientSetup setup;
  setup.im_build = 300;
  Start(setup);
  world_->Im("Pat", "hello");
  ClientOps ops = Ops();
  const Hwnd im = ops.FindInstantMessage();
  ASSERT_NE(im, 0u);
  EXPECT_EQ(Caption(im), ">Instant Message From: Pat");
  // Watched from the program's side, the window only ever gains: first its
  // caption alone, then its panes and icons, then the message.
  enum Stage { kCaption, kPanes, kMessage };
  std::vector<Stage> stages;
  EventLoop& loop = world_->loop();
  // Bounds the watch, so a window that is never finished fails the stage check below instead of
  // looping for good.
  const Millis give_up = loop.Now() + 10000;
  while (loop.Now() < give_up && (stages.empty() || stages.back() != kMessage)) {
    const Hwnd pane = ops.NthChild(im, cls::RichText, 1);
    // No first text box means the caption stands alone; an empty one means the message is still to
    // come.
    const Stage now = pane == 0 ? kCaption : ops.GetControlText(pane).empty() ? kPanes : kMessage;
    // The panes and icons must appear together: once the first pane is seen, the second and the
    // ninth icon have to be there too.
    if (now == kPanes) {
      EXPECT_NE(ops.NthChild(im, cls::RichText, 2), 0u);
      EXPECT_NE(ops.NthChild(im, cls::Icon, 9), 0u);
    }
    // Notes changes only, so many looks at one stage count once, while a step backwards would add
    // an entry and fail the check.
    if (stages.empty() || stages.back() != now) stages.push_back(now);
    // Lets time pass between looks; on the virtual clock the build would not get any further
    // without a wait.
    loop.WaitUntil(loop.Now() + 20, nullptr);
  }
  EXPECT_THAT(stages, ElementsAre(kCaption, kPanes, kMessage));
  EXPECT_EQ(ops.GetControlText(ops.NthChild(im, cls::RichText, 1)), "Pat:\thello\r\n");
}

TEST_P(ClientWorldTest, AnIconActsOnAPressAndAReleaseNeverOnAReleaseAlone) {
  Start();
  world_->Im("Pat", "hi");
  ClientOps ops = Ops();
  WindowSystem& ws = world_->windows();
  const Hwnd im = ops.FindInstantMessage();
  const Hwnd send = ops.NthChild(im, cls::Icon, 9);
  // With text ready in the box, an icon that fired wrongly would send it and leave an event.
  SendText(ws, ops.NthChild(im, cls::RichText, 2), "back soon");
  ws.SendMessage(send, wm::LButtonUp, 0, 0);
  // A press on one icon does not arm another, so the release on the ninth that follows must do
  // nothing.
  ws.SendMessage(ops.NthChild(im, cls::Icon, 1), wm::LButtonDown, 0, 0);
  ws.SendMessage(send, wm::LButtonUp, 0, 0);
  EXPECT_THAT(world_->TakeEvents(), IsEmpty());
  ws.SendMessage(send, wm::LButtonDown, 0, 0);
  ws.SendMessage(send, wm::LButtonUp, 0, 0);
  EXPECT_THAT(world_->TakeEvents(), ElementsAre(Ev("im-reply", {"Pat", "back soon"})));
}

// The client sends to the program's windows while the program is still inside its own send to the
// client, so neither side may block the other. In a world that cannot call back, this is a plain
// send.
TEST_P(ClientWorldTest, AClientThatCallsBackStillTakesEveryLineAndKeyword) {
  Start();
  world_->CallBack(true);
  ClientOps ops = Ops();
  ops.ChatSend("through the call-backs");
  ops.SendKeyword("news");
  world_->CallBack(false);
  ops.ChatSend("and without");
  EXPECT_THAT(world_->TakeEvents(),
              ElementsAre(Ev("chat", {"through the call-backs"}), Ev("keyword", {"news"}),
                          Ev("chat", {"and without"})));
}

// The generator uses the world's name as the suffix, so a failure shows which world it came from.
INSTANTIATE_TEST_SUITE_P(Worlds, ClientWorldTest, ::testing::ValuesIn(WorldNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace rovanta
