// The chat-scan port: reports each new line of the top chat room while it
// scans. A plain switch: StartScan while scanning goes on scanning, StopScan
// while stopped changes nothing, and after StopScan no line is reported until
// the next StartScan (not even one that was already on its way).
#pragma once

#include <functional>
#include <string>

namespace rovanta {

class ChatScan {
 public:
  // Screen name and text, UTF-8. Runs as an event of the program's loop.
  using ChatLineHandler =
      std::function<void(const std::string& name, const std::string& text)>;

  virtual ~ChatScan() = default;
  virtual void StartScan() = 0;
  virtual void StopScan() = 0;
  virtual bool Scanning() const = 0;
  virtual void SetChatLineHandler(ChatLineHandler handler) = 0;
};

}  // namespace rovanta
