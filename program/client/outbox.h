// Everything the program says to the client goes out through here, in the
// order it was said: room lines, IM replies, the closes of answered IM
// windows and the IMs that switch the user's IMs on and off. Each message to the client waits kSendBound at the most, so that a
// client that stalls never holds the program up for long; what the client does
// not take waits, with everything said after it behind it, and is tried again
// every kRetryInterval until the client answers, then delivered in order as it
// was built, in slices of kSlice at the most. Nothing is sent twice: a step
// the client took is not repeated.
//
// Of the idle ticks' blocks that fall due while lines wait, the newest of each
// mode replaces an older one none of whose lines has gone out yet, as a blocked
// program's ticks come as one.
//
// What waits is bounded (kMaxWaiting items, kMaxWaitingBytes of text): past
// the bound a new line or reply is not kept, as one said to a client without a
// room; a close is always kept, so that an answered window is closed once. What
// still waits when the program ends is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "program/client/client_ops.h"

namespace rovanta {

// Which idle tick's block a line belongs to; mode -1 for every other line.
struct BlockTag {
  int mode = -1;
  std::uint64_t serial = 0;
};

class Outbox {
 public:
  static constexpr Millis kSendBound = 100;
  static constexpr Millis kRetryInterval = 100;
  // The longest one go at what waits runs before the program's events get
  // their turn.
  static constexpr Millis kSlice = 50;
  static constexpr std::size_t kMaxWaiting = 256;
  static constexpr std::size_t kMaxWaitingBytes = std::size_t{1} << 20;
  static constexpr int kModes = 4;

  // `waiting_changed` hears whether lines wait for the client: true once the
  // client did not take one, false once all are out.
  Outbox(ClientOps& client, std::function<void(bool)> waiting_changed);
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;

  // A line for the top room (its text as typed, colour and all).
  void ChatLine(std::string text, BlockTag tag = {});
  // A reply typed into the IM window and sent with its Send icon.
  void Reply(Hwnd im, std::string text);
  // Closes the IM window once all said before has been taken.
  void Close(Hwnd im);
  // An IM sent through the client's Send Instant Message window, as
  // SendInstantMessage sends it; its waits run the program's events.
  void InstantMessage(std::string to, std::string text);

  // A tick of idle mode `mode` (0 to 3) begins a block: the tag for its lines.
  BlockTag BeginTick(int mode);

  bool Waiting() const { return waiting_; }
  std::size_t WaitingCount() const { return queue_.size(); }
  // Lines and replies not kept because too much waited.
  std::size_t Refused() const { return refused_; }

 private:
  enum class Kind { Chat, Reply, Close, Im };
  struct Item {
    Item(Kind k, std::string t, Hwnd window = 0) : kind(k), text(std::move(t)), im(window) {}
    Kind kind;
    std::string text;
    Hwnd im = 0;
    BlockTag tag;
    int step = 0;  // how far the client took a line or a reply
    std::string to;            // an IM's addressee
    ClientOps::ImSend sent{};  // how far an IM went
  };

  void Add(Item item);
  void Drain();
  ClientOps::Delivery Deliver(Item& item);
  bool Superseded(const BlockTag& tag) const;
  void SetWaiting(bool waiting);
  void ScheduleRetry(Millis after = kRetryInterval);

  ClientOps& client_;
  std::function<void(bool)> waiting_changed_;
  std::deque<Item> queue_;
  std::size_t bytes_ = 0;
  std::size_t refused_ = 0;
  bool draining_ = false;
  bool waiting_ = false;
  bool retry_pending_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::uint64_t serial_ = 0;
  std::uint64_t latest_[kModes] = {};   // each mode's newest tick block
  std::uint64_t started_[kModes] = {};  // each mode's newest block with a line out
};

}  // namespace rovanta
