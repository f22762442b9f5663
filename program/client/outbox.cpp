#include "program/client/outbox.h"

#include <algorithm>
#include <utility>

namespace rovanta {

Outbox::Outbox(ClientOps& client, std::function<void()> changed)
    : client_(client), changed_(std::move(changed)) {}

void Outbox::ChatLine(std::string text, BlockTag tag, int pause) {
  if (Superseded(tag)) return;
  Item item(Kind::Chat, std::move(text));
  item.tag = tag;
  item.pause = pause;
  Add(std::move(item));
}

void Outbox::Reply(Hwnd im, std::string text) { Add(Item(Kind::Reply, std::move(text), im)); }

void Outbox::Close(Hwnd im) { Add(Item(Kind::Close, {}, im)); }

void Outbox::InstantMessage(std::string to, std::string text, BlockTag tag) {
  Item item(Kind::Im, std::move(text));
  item.to = std::move(to);
  item.tag = tag;
  Add(std::move(item));
}

BlockTag Outbox::BeginBlock(const void* kind) {
  BlockTag tag;
  tag.serial = ++serial_;
  tag.kind = kind;
  return tag;
}

BlockTag Outbox::BeginTick(int mode) {
  BlockTag tag = BeginBlock();
  tag.mode = mode;
  if (mode < 0 || mode >= kModes) return tag;
  latest_[mode] = tag.serial;
  // An older block of this mode that has not begun to go out gives way.
  Remove([&](const Item& item) { return Superseded(item.tag); });
  Changed();
  return tag;
}

bool Outbox::Superseded(const BlockTag& tag) const {
  if (tag.mode < 0 || tag.mode >= kModes) return false;
  const auto mode = static_cast<std::size_t>(tag.mode);
  return tag.serial < latest_[mode] && tag.serial != started_[mode];
}

void Outbox::Remove(const std::function<bool(const Item&)>& drop) {
  std::erase_if(queue_, [&](const Item& item) {
    if (!drop(item)) return false;
    bytes_ -= item.text.size();
    if (item.kind != Kind::Close) {
      --count_;
      ++dropped_;
    }
    return true;
  });
}

bool Outbox::Fits(const Item& incoming) const {
  return queue_.size() < kMaxWaiting && bytes_ + incoming.text.size() <= kMaxWaitingBytes;
}

void Outbox::DropBlockOf(std::size_t at) {
  const Item& victim = queue_[at];
  if (victim.tag.serial == 0) {
    bytes_ -= victim.text.size();
    --count_;
    ++dropped_;
    queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(at));
    return;
  }
  const std::uint64_t serial = victim.tag.serial;
  Remove([&](const Item& item) {
    return item.tag.serial == serial && item.kind != Kind::Close && !item.Begun();
  });
}

bool Outbox::MakeRoom(const Item& incoming) {
  // The item at the front may be half taken by the client: it stays.
  const auto droppable = [](const Item& item) { return item.kind != Kind::Close && !item.Begun(); };
  while (!Fits(incoming)) {
    // First an answer of which a newer one of the same kind waits, or comes.
    std::size_t victim = queue_.size();
    for (std::size_t i = 1; i < queue_.size() && victim == queue_.size(); ++i) {
      const Item& item = queue_[i];
      if (!droppable(item) || item.tag.kind == nullptr) continue;
      const auto newer = [&](const Item& other) {
        return other.tag.kind == item.tag.kind && other.tag.serial != item.tag.serial;
      };
      if (newer(incoming) || std::any_of(queue_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                         queue_.end(), newer)) {
        victim = i;
      }
    }
    // Then the oldest line the room is not owed.
    for (std::size_t i = 1; i < queue_.size() && victim == queue_.size(); ++i) {
      if (droppable(queue_[i]) && !queue_[i].Owed()) victim = i;
    }
    if (victim == queue_.size()) return false;
    DropBlockOf(victim);
  }
  return true;
}

void Outbox::Add(Item item) {
  if (item.kind != Kind::Close && !queue_.empty() && !MakeRoom(item)) {
    ++dropped_;
    Changed();
    return;
  }
  bytes_ += item.text.size();
  if (item.kind != Kind::Close) ++count_;
  queue_.push_back(std::move(item));
  // While lines wait, the next try is already scheduled: one made now would
  // only hold the program up again.
  if (!waiting_) Drain();
  Changed();
}

Millis Outbox::Due(const Item& item) const {
  if (item.kind != Kind::Chat || item.pause < 0 || item.tag.serial == 0 || item.step > 0) return 0;
  for (auto it = taken_.rbegin(); it != taken_.rend(); ++it) {
    if (it->serial == item.tag.serial)
      return RoundToEvenSecond(it->at) + static_cast<Millis>(item.pause) * 1000;
  }
  return 0;
}

void Outbox::Took(const Item& item) {
  if (item.kind != Kind::Chat || item.tag.serial == 0) return;
  const Millis now = client_.loop().Now();
  for (Taken& taken : taken_) {
    if (taken.serial == item.tag.serial) {
      taken.at = now;
      return;
    }
  }
  if (taken_.size() == kPaced) taken_.pop_front();
  taken_.push_back({item.tag.serial, now});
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
    const Millis now = loop.Now();
    if (now - start >= kSlice) {
      // A client that answers again takes what waited one message at a
      // time, each a round trip to it: the program's own events run between
      // slices of the catching up.
      ScheduleRetry(now);
      return;
    }
    if (const Millis due = Due(queue_.front()); due > now) {
      // Its pause is not over: it ends as a pause waited through would.
      ScheduleRetry(due, true);
      return;
    }
    // Taken out while it is tried: what a nested event does to the queue
    // leaves it alone.
    Item item = std::move(queue_.front());
    queue_.pop_front();
    bytes_ -= item.text.size();
    if (item.kind != Kind::Close) --count_;
    if (Deliver(item) == ClientOps::Delivery::NotAnswered) {
      bytes_ += item.text.size();
      if (item.kind != Kind::Close) ++count_;
      queue_.push_front(std::move(item));
      SetWaiting(true);
      ScheduleRetry(loop.Now() + kRetryInterval);
      return;
    }
    Took(item);
    SetWaiting(false);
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
  // The count of what was dropped is told for the stall it came in.
  if (waiting_) dropped_ = 0;
  Changed();
}

void Outbox::Changed() {
  const Told now = waiting_ ? Told{true, count_, dropped_} : Told{};
  if (now == told_) return;
  told_ = now;
  if (changed_) changed_();
}

void Outbox::ScheduleRetry(Millis at, bool pause_end) {
  // The next try comes an interval after this one gave up, not on a timer's
  // grid: a try that waits out its bound is followed by time in which the
  // program's own events run and its pauses end.
  if (at >= retry_at_) return;
  retry_at_ = at;
  EventLoop& loop = client_.loop();
  auto retry = [this, at, alive = std::weak_ptr<int>(alive_)] {
    if (alive.expired()) return;
    // A sooner one, on its way when this was asked for, has tried already.
    if (retry_at_ == at) retry_at_ = kNever;
    Drain();
  };
  if (pause_end)
    loop.ScheduleResume(at, std::move(retry));
  else
    loop.ScheduleAt(at, std::move(retry));
}

}  // namespace rovanta
