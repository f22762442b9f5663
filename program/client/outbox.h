// Everything the program says to the client goes out through here, in the
// order it was said: room lines, IM replies, the closes of answered IM
// windows and the IMs that switch the user's IMs on and off. Each message to
// the client waits kSendBound at the most, so that a client that stalls never
// holds the program up for long; what the client does not take waits, with
// everything said after it behind it, and is tried again every
// kRetryInterval until the client answers, then delivered in order as it was
// built, in slices of kSlice at the most. Nothing is sent twice: a step the
// client took is not repeated.
//
// A block's lines keep their pauses: a line that waited goes out no sooner
// than the pause its block puts before it, counted from when the client took
// the line before it (as Pause counts, from the whole second nearest), since
// the pauses are what keep the room's rate of lines. The program's events run
// meanwhile, and what is said meanwhile waits behind.
//
// Of the idle ticks' blocks that fall due while lines wait, the newest of each
// mode replaces an older one none of whose lines has gone out yet, as a blocked
// program's ticks come as one.
//
// What waits is bounded (kMaxWaiting items, kMaxWaitingBytes of text). Past
// the bound what is worth least goes first: a block or line of a kind of
// which a newer one waits (a second count of the messages, advertisement or
// switch of the IMs), then the oldest of the other lines, and an
// acknowledgement or an IM reply only where nothing else is left, in which
// case the new one is not kept; a close is always kept, so that an answered
// window is closed once. What still waits when the program ends is dropped.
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

// The block a line belongs to: an idle tick's of mode 0 to 3, or another
// (mode -1); serial 0 for a line of no block.
struct BlockTag {
  int mode = -1;
  std::uint64_t serial = 0;
  // What the line answers, where a newer answer of the same kind makes it
  // worth nothing (the address of something that names the kind); null for
  // every other line.
  const void* kind = nullptr;
  // A line the room is owed (an acknowledgement): dropped last, with the
  // replies and the switch's IMs.
  bool owed = false;
};

// The kinds of answer of which only the newest is worth saying, each named by
// its address.
namespace answer {
inline constexpr char kCount = 0;     // the count of the messages
inline constexpr char kColour = 0;    // a colour's confirmation
inline constexpr char kImAnswer = 0;  // the answering machine on or off
inline constexpr char kImSwitch = 0;  // the user's IMs on or off, and its announcement
}  // namespace answer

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

  // `changed` hears of every change of what the user is told: whether the
  // client answers (Waiting), and while it does not, how much waits and how
  // much was dropped.
  Outbox(ClientOps& client, std::function<void()> changed);
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;

  // A line for the top room (its text as typed, colour and all); `pause`:
  // the seconds its block pauses before it, -1 where it is the block's first.
  void ChatLine(std::string text, BlockTag tag = {}, int pause = -1);
  // A reply typed into the IM window and sent with its Send icon.
  void Reply(Hwnd im, std::string text);
  // Closes the IM window once all said before has been taken.
  void Close(Hwnd im);
  // An IM sent through the client's Send Instant Message window, as
  // SendInstantMessage sends it; its waits run the program's events.
  void InstantMessage(std::string to, std::string text, BlockTag tag = {});

  // A block begins: the tag for its lines. A tick of idle mode `mode` (0 to
  // 3) replaces the mode's older blocks that have not begun to go out.
  BlockTag BeginBlock(const void* kind = nullptr);
  BlockTag BeginTick(int mode);

  // Whether the client did not take the last thing tried, from then until it
  // takes one.
  bool Waiting() const { return waiting_; }
  // Whether lines wait for their pauses only, the client answering.
  bool Pacing() const { return !queue_.empty() && !waiting_; }
  // Lines, replies and IMs that wait (closes are not counted).
  std::size_t WaitingCount() const { return count_; }
  // Of those, how many will not be said since the client stopped answering:
  // replaced by newer ones or left out past the bound.
  std::size_t Dropped() const { return dropped_; }

 private:
  enum class Kind { Chat, Reply, Close, Im };
  struct Item {
    Item(Kind k, std::string t, Hwnd window = 0) : kind(k), text(std::move(t)), im(window) {}
    Kind kind;
    std::string text;
    Hwnd im = 0;
    BlockTag tag;
    int pause = -1;  // a line's pause before it, in its block
    int step = 0;    // how far the client took a line or a reply
    std::string to;            // an IM's addressee
    ClientOps::ImSend sent{};  // how far an IM went
    bool Begun() const { return step > 0 || sent.step > 0; }
    // Dropped only where nothing else can be.
    bool Owed() const { return kind == Kind::Reply || kind == Kind::Im || tag.owed; }
  };

  void Add(Item item);
  // Drops what is worth least until `incoming` fits; false where it is what
  // is worth least.
  bool MakeRoom(const Item& incoming);
  bool Fits(const Item& incoming) const;
  // Takes every item of the block of queue_[at] that has not begun out.
  void DropBlockOf(std::size_t at);
  void Remove(const std::function<bool(const Item&)>& drop);
  void Drain();
  ClientOps::Delivery Deliver(Item& item);
  // When the item may go out: after its pause, counted from its block's line before.
  Millis Due(const Item& item) const;
  void Took(const Item& item);
  bool Superseded(const BlockTag& tag) const;
  void SetWaiting(bool waiting);
  void Changed();
  void ScheduleRetry(Millis at, bool pause_end = false);

  ClientOps& client_;
  std::function<void()> changed_;
  std::deque<Item> queue_;
  std::size_t bytes_ = 0;
  std::size_t count_ = 0;  // items in the queue but closes
  std::size_t dropped_ = 0;
  bool draining_ = false;
  bool waiting_ = false;
  Millis retry_at_ = kNever;  // the earliest try on its way
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::uint64_t serial_ = 0;
  std::uint64_t latest_[kModes] = {};   // each mode's newest tick block
  std::uint64_t started_[kModes] = {};  // each mode's newest block with a line out
  // When the client took the last line of the blocks that said one lately,
  // newest last: what a next line's pause counts from.
  struct Taken {
    std::uint64_t serial;
    Millis at;
  };
  static constexpr std::size_t kPaced = 16;
  std::deque<Taken> taken_;
  // What the user was told last: whether lines wait, how many, how many dropped.
  struct Told {
    bool waiting = false;
    std::size_t count = 0, dropped = 0;
    bool operator==(const Told&) const = default;
  } told_;
};

}  // namespace rovanta
