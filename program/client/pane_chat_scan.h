// The chat-scan control, built on the window-system port: it reads the top
// room's chat pane (the room's first "RICHCNTL") and reports each new line of
// the form NAME + ":" + tab + TEXT + CR LF as a ChatLine event. It learns of new
// text from the port's change notifications where there are any, and polls
// the pane where there are none. Lines already in the pane when scanning
// starts, or when another room comes on top, are not new; nor is the rest of
// a line that was begun before then.
//
// A client keeps only the last part of a room's scrollback: it drops whole
// lines from the top of the pane, often in the same update that adds a line.
// So the reader does not trust the pane's length: it keeps the tail of the
// pane as it last read it and finds that tail again in the new text; what
// follows it is new. Where the tail is gone and the pane holds one whole
// line, everything went to make room for that line, which is new (a small
// pane, or a line longer than the client keeps). Where the tail is gone
// otherwise (the pane was emptied or replaced), nothing that stands in the
// pane is new: the reader takes the pane up from its end, as when it starts.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "program/client/client_ops.h"
#include "ports/chat_scan.h"

namespace rovanta {

class PaneChatScan : public ChatScan {
 public:
  static constexpr Millis kPollInterval = 250;
  // Where notices come late (hooks out of context), they still come: the
  // poll only backs up a notice lost and a client started again (another
  // process, whose changes nobody hooked yet). Each poll of another process's
  // windows costs a few dozen system round trips, so it runs seldom: at the
  // back-up times (kBackUpPoll), which the answering machine's poll shares.
  // There, a back-up poll that finds the followed room still on top asks
  // only for the pane's length and reads the text where it moved. A pane
  // that keeps only its end can keep its length while its text moves, so
  // every kPollsPerRead-th poll in a row reads the text all the same: a line
  // whose notice was lost there is late by at most that many polls, not lost.
  static constexpr int kPollsPerRead = 6;
  // How long a read waits for the client. Nobody waits on the scan, so it
  // does not hold the program up for a client that is slow or hangs: it
  // reads again at the next change or poll.
  static constexpr Millis kReadBound = 100;
  // How much of the pane's end the reader keeps to find its place again.
  static constexpr std::size_t kKeptTail = 4096;

  PaneChatScan(WindowSystem& windows, EventLoop& loop);
  ~PaneChatScan() override;  // the window system outlives the scan
  PaneChatScan(const PaneChatScan&) = delete;
  PaneChatScan& operator=(const PaneChatScan&) = delete;

  void StartScan() override;
  void StopScan() override;
  bool Scanning() const override { return scanning_; }
  void SetChatLineHandler(ChatLineHandler handler) override { handler_ = std::move(handler); }

 private:
  void OnChange(Hwnd window, WindowChange change);
  // Whether a window made or moved may have changed which room is on top.
  bool MayBeTopRoom(Hwnd window);
  // Follows the top room (where `follow`) and reads its pane; a call from
  // inside a read is left to that read to make.
  void Scan(bool follow);
  // The back-up poll: the same as Scan(true), but cheaper while the room
  // followed is still on top and (where notices come) the pane kept its length.
  void BackUp();
  // Polls as often as the notices and the client (`frame`, or none) need.
  void Pace(Hwnd frame);
  void ScheduleBackUp();  // the next back-up poll, where none is on its way
  void Run(bool follow, Hwnd frame);  // Scan and BackUp (a frame: from BackUp)
  void Follow();    // follows the top room's pane
  // Whether the room followed is still the first of the client's windows
  // under `frame`, a room with the same first pane.
  bool StillOnTop(Hwnd frame);
  // Whether the pane may hold something not read yet; nothing where it did
  // not answer.
  std::optional<bool> MayHaveMoved();
  bool ReadNew();   // reports the new complete lines; false where the pane did not answer
  // Where the kept tail ends in the pane's whole text, or nothing where it is
  // not there.
  std::optional<std::size_t> FindTail(std::string_view text) const;
  // Reads on from the end of the pane, whose text from `base` on is `end`.
  void TakeUp(std::string_view end, std::size_t base);
  void Keep(std::string_view text, std::size_t base);  // remembers the pane's end
  void KeepAdded(std::string_view added);  // the same, where only `added` came after the tail
  void Take(std::string_view added);       // new text after the tail
  void Restart(std::string_view line);     // the pane is this new line alone
  std::string_view Tail() const { return std::string_view(kept_).substr(kept_at_); }
  void Report(std::string_view line);
  void Hear(std::size_t count);  // hands the first `count` lines reported to the handler

  std::optional<std::size_t> ReadLength();
  // Lent until the next read (WindowSystem::ReadControlTextFrom).
  std::optional<std::string_view> ReadFrom(std::size_t offset);

  ClientOps client_;
  EventLoop& loop_;
  ChatLineHandler handler_;
  bool scanning_ = false;
  WindowSystem::ListenerId listener_ = 0;
  EventLoop::TimerId poll_timer_ = -1;  // where a running client's changes go untold
  bool backup_due_ = false;  // a back-up poll is on its way (where notices come late)
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);  // gone with the scan
  std::uint64_t generation_ = 0;  // a new one at each stop: lines on their way are dropped
  Hwnd room_ = 0;  // the room followed, whose first pane is pane_
  Hwnd pane_ = 0;
  bool taken_up_ = false;    // the pane's end is known
  std::size_t consumed_ = 0;  // the pane's length at the last read
  // The pane's last bytes at the last read, up to kKeptTail: kept_ from
  // kept_at_. What comes is added at the end and what goes before kept_at_
  // is dropped only now and then, so that a line costs no copy of the tail.
  std::string kept_;
  std::size_t kept_at_ = 0;
  std::string partial_;       // the line under way, not reported yet
  bool mid_line_ = false;     // taken up inside a line: its rest is not reported
  bool reading_ = false;      // a read is under way (its sends may run callbacks)
  bool again_ = false;        // and was asked for again meanwhile
  bool follow_ = false;       // with the top room looked up again
  bool full_ = false;         // with the pane read, however cheap the poll
  int polls_unread_ = 0;      // back-up polls in a row that did not read the text
  // The lines reported, those of each read handed over by an event posted
  // with them, so that the event holds nothing but the scan and a count:
  // each line's name and text (as the client wrote them) one after another
  // in heard_bytes_.
  struct Heard {
    std::uint64_t generation;
    std::uint32_t name_size;
    std::size_t text_size;
  };
  std::vector<Heard> heard_;  // from heard_at_ on; emptied when all are heard
  std::size_t heard_at_ = 0;
  std::string heard_bytes_;   // from heard_bytes_at_ on
  std::size_t heard_bytes_at_ = 0;
  // The strings a line is handed over in, one pair for each depth of
  // handlers (a handler that waits may hear the next lines inside it), kept
  // for their room.
  std::deque<std::pair<std::string, std::string>> handed_;  // stays put as it grows
  std::size_t handing_ = 0;  // the pairs in use
};

}  // namespace rovanta
