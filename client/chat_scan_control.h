// The chat-scan control, built on the window-system port: it reads the top
// room's chat pane (the room's first "RICHCNTL") and reports each new line of
// the form NAME + ":" + tab + TEXT + CR LF as a ChatLine event. It learns of new
// text from the port's change notifications where there are any, and polls
// the pane where there are none. Lines already in the pane when scanning
// starts, or when another room comes on top, are not new; nor is the rest of
// a line that was begun before then.
#pragma once

#include <cstdint>
#include <string>

#include "client/client_ops.h"
#include "platform/chat_scan.h"

namespace rovanta {

class PaneChatScan : public ChatScan {
 public:
  static constexpr Millis kPollInterval = 250;
  static constexpr Millis kSlowPollInterval = 1000;

  PaneChatScan(WindowSystem& windows, EventLoop& loop);

  void StartScan() override;
  void StopScan() override;
  bool Scanning() const override { return scanning_; }
  void SetChatLineHandler(ChatLineHandler handler) override { handler_ = std::move(handler); }

 private:
  void OnChange(Hwnd window, WindowChange change);
  void Follow();    // follows the top room's pane
  void TakeUp();    // reads on from the pane's end as it stands
  void ReadNew();   // reports the complete lines added since the last read
  void Report(std::string_view line);

  ClientOps client_;
  EventLoop& loop_;
  ChatLineHandler handler_;
  bool scanning_ = false;
  bool listening_ = false;
  EventLoop::TimerId poll_timer_ = -1;
  std::uint64_t generation_ = 0;  // a new one at each stop: lines on their way are dropped
  Hwnd pane_ = 0;
  std::size_t consumed_ = 0;
  std::string partial_;
  bool mid_line_ = false;  // taken up inside a line: its rest is not reported
};

}  // namespace rovanta
