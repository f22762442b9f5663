#include "program/client/outbox.h"

#include <algorithm>
#include <utility>

namespace rovanta {

Outbox::Outbox(ClientOps& client, std::function<void(bool)> waiting_changed)
    : client_(client), waiting_changed_(std::move(waiting_changed)) {}

void Outbox::ChatLine(std::string text, BlockTag tag) {
  if (Superseded(tag)) return;
  Item item(Kind::Chat, std::move(text));
  item.tag = tag;
  Add(std::move(item));
}

void Outbox::Reply(Hwnd im, std::string text) { Add(Item(Kind::Reply, std::move(text), im)); }

void Outbox::Close(Hwnd im) { Add(Item(Kind::Close, {}, im)); }

void Outbox::InstantMessage(std::string to, std::string text) {
  Item item(Kind::Im, std::move(text));
  item.to = std::move(to);
  Add(std::move(item));
}

BlockTag Outbox::BeginTick(int mode) {
  const BlockTag tag{mode, ++serial_};
  if (mode < 0 || mode >= kModes) return tag;
  latest_[mode] = tag.serial;
  // An older block of this mode that has not begun to go out gives way.
  std::erase_if(queue_, [&](const Item& item) {
    if (!Superseded(item.tag)) return false;
    bytes_ -= item.text.size();
    return true;
  });
  return tag;
}

bool Outbox::Superseded(const BlockTag& tag) const {
  if (tag.mode < 0 || tag.mode >= kModes) return false;
  const auto mode = static_cast<std::size_t>(tag.mode);
  return tag.serial < latest_[mode] && tag.serial != started_[mode];
}

void Outbox::Add(Item item) {
  if (item.kind != Kind::Close && !queue_.empty() &&
      (queue_.size() >= kMaxWaiting || bytes_ + item.text.size() > kMaxWaitingBytes)) {
    ++refused_;
    return;
  }
  bytes_ += item.text.size();
  queue_.push_back(std::move(item));
  // While lines wait, the next try is already scheduled: one made now would
  // only hold the program up again.
  if (!waiting_) Drain();
}

void Outbox::Drain() {
  // A reply's typing runs pending events, which may say more: that waits
  // behind, and the walk below takes it in turn.
  if (draining_) return;
  draining_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{draining_};
  EventLoop& loop = client_.loop();
  const Millis start = loop.Now();
  while (!queue_.empty()) {
    if (loop.Now() - start >= kSlice) {
      // A client that answers again takes what waited one message at a
      // time, each a round trip to it: the program's own events run between
      // slices of the catching up.
      ScheduleRetry(0);
      return;
    }
    // Taken out while it is tried: what a nested event does to the queue
    // leaves it alone.
    Item item = std::move(queue_.front());
    queue_.pop_front();
    bytes_ -= item.text.size();
    if (Deliver(item) == ClientOps::Delivery::NotAnswered) {
      bytes_ += item.text.size();
      queue_.push_front(std::move(item));
      SetWaiting(true);
      ScheduleRetry();
      return;
    }
  }
  SetWaiting(false);
}

ClientOps::Delivery Outbox::Deliver(Item& item) {
  switch (item.kind) {
    case Kind::Chat: {
      const ClientOps::Delivery delivery = client_.TryChatSend(item.text, item.step, kSendBound);
      if (delivery == ClientOps::Delivery::Taken && item.tag.mode >= 0 && item.tag.mode < kModes) {
        std::uint64_t& started = started_[static_cast<std::size_t>(item.tag.mode)];
        started = std::max(started, item.tag.serial);
      }
      return delivery;
    }
    case Kind::Reply:
      return client_.TryReplyInstantMessage(item.im, item.text, item.step, kSendBound, [this] {
        // The events that run between typing and pressing Send say their
        // lines as they would without the outbox: at once, where nothing
        // else waits.
        draining_ = false;
        client_.loop().RunPending();
        draining_ = true;
      });
    case Kind::Close:
      // A posted message: the client takes it up when it gets to it.
      client_.CloseWindow(item.im);
      return ClientOps::Delivery::Taken;
    case Kind::Im:
      return client_.TrySendInstantMessage(
          item.to, item.text, item.sent, kSendBound,
          [this](Millis deadline, const std::function<bool()>& done) {
            // As for a reply's typing: what is said meanwhile goes out at once.
            draining_ = false;
            const bool held = client_.loop().WaitUntil(deadline, done);
            draining_ = true;
            return held;
          });
  }
  return ClientOps::Delivery::Nowhere;
}

void Outbox::SetWaiting(bool waiting) {
  if (waiting == waiting_) return;
  waiting_ = waiting;
  if (waiting_changed_) waiting_changed_(waiting);
}

void Outbox::ScheduleRetry(Millis after) {
  // The next try comes an interval after this one gave up, not on a timer's
  // grid: a try that waits out its bound is followed by time in which the
  // program's own events run and its pauses end.
  if (retry_pending_) return;
  retry_pending_ = true;
  EventLoop& loop = client_.loop();
  loop.ScheduleAt(loop.Now() + after, [this, alive = std::weak_ptr<int>(alive_)] {
    if (alive.expired()) return;
    retry_pending_ = false;
    Drain();
  });
}

}  // namespace rovanta
