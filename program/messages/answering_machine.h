// The IM answering machine and the IM switch. While Timer5 runs, each poll
// that finds an incoming IM window logs its conversation, answers it with the
// away text and the advertisement, and closes it; both replies go to that
// window, whatever IM window opens meanwhile. A poll that falls due while
// an answer is still under way is skipped, and so is a window whose close is
// still on its way to the client (one that hangs takes it up only when it
// answers again), so every IM window is logged, answered and closed once.
//
// A client in another process builds an IM window in steps: the window and
// its caption first, then its panes and icons, then the message. A poll that
// finds the window unfinished (no conversation pane, reply box or ninth icon,
// or nothing in the conversation yet) leaves it for a later poll; one that has
// waited kImBuildWait for that same window answers it as it stands. That wait
// counts only the time in which the client answers: a client that stalls
// builds nothing. A window whose conversation the client does not give (a
// read bounded by kReadBound) is never logged or closed: a later poll reads
// it. The replies and the close go through the outbox, so that the replies
// wait for a client that stalls and the window is closed only after both.
//
// A poll can find something new only once the client's windows have changed.
// So where the window system tells of changes, a poll that finds nothing to
// answer holds Timer5 (enabled, on its 9 ms grid, its ticks skipped) until the
// next change, which releases it for the next grid point: every answer comes
// at the tick it would have come at anyway. Where the notices may come late,
// a back-up poll runs at the next of the back-up times it shares with the
// chat scan (NextBackUpPoll), at most kBackUpPoll later; where there are
// none, every tick polls, but for the back-up times alone while no client runs.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ports/storage.h"
#include "program/client/announcements.h"
#include "program/client/client_ops.h"
#include "program/messages/log_window.h"
#include "program/state/settings.h"

namespace rovanta {

class AnsweringMachine {
 public:
  AnsweringMachine(ClientOps& client, LogWindow& log, SettingsStore& settings, Announcements& announce,
                   EventLoop::TimerId timer)
      : client_(client), log_(log), settings_(settings), announce_(announce), timer_(timer) {}
  // The window system outlives the machine: it must not call back into it.
  ~AnsweringMachine() { client_.windows().RemoveChangeListener(listener_); }
  AnsweringMachine(const AnsweringMachine&) = delete;
  AnsweringMachine& operator=(const AnsweringMachine&) = delete;

  void Poll();
  // What an earlier run answered last (from the journal), before Load.
  void RememberAnswered(const std::vector<StoredEntry>& entries);
  // At start: keeps in mind only those answered windows that are still open
  // with the conversation that was answered (a crash came between the entry
  // and the close), so that they are given only the replies their pane does
  // not show yet and closed, never answered a second time.
  void CheckAnswered();
  void On();
  void Off();
  void ImsOn();
  void ImsOff();

  static std::string Advertisement();

  static constexpr Millis kImBuildWait = 2000;
  // How long a read of an IM window waits for the client: the poll runs on
  // the program's thread, and a window not read is read at a later poll.
  static constexpr Millis kReadBound = 100;
  // How many of the last answers a start looks for.
  static constexpr std::size_t kRemembered = 8;

 private:
  ClientOps& client_;
  LogWindow& log_;
  SettingsStore& settings_;
  Announcements& announce_;
  EventLoop::TimerId timer_;
  // Nothing to answer until the client's windows change, or (where notices
  // may come late) until the next back-up time. `frame`: the client's, as
  // this poll found it.
  void Quiet(Hwnd frame);
  // How many replies a conversation logged as `logged` shows now.
  static int RepliesShown(std::string_view now, std::string_view logged);
  // The conversation pane's text; nothing where the client did not answer.
  std::optional<std::string> ReadConversation(Hwnd im, Hwnd pane);

  bool answering_ = false;
  WindowSystem::ListenerId listener_ = 0;
  std::vector<Hwnd> closing_;  // answered and closed, and not gone yet
  Millis backup_at_ = kNever;  // the back-up poll on its way, if one is
  bool quiet_ = false;         // the last poll found nothing to answer, and held the timer
  // Gone with the machine: the back-up poll on its way then does nothing.
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
  Hwnd unfinished_ = 0;          // the IM window last polled and not answered
  Millis answered_for_ = 0;      // how long the client has answered for it since
  std::optional<Millis> last_answered_;  // the last poll that read it, since a poll that did not
  struct Answered {
    Hwnd window;
    std::string conversation;
  };
  std::vector<Answered> answered_;  // by an earlier run, and still open at start
};

}  // namespace rovanta
