#include "platform/virtual_loop.h"

#include <algorithm>

namespace rovanta {

VirtualLoop::VirtualLoop(Millis start_time_of_day)
    : start_(start_time_of_day), now_(start_time_of_day) {}

EventLoop::TimerId VirtualLoop::AddTimer(Millis interval, Handler on_tick) {
  auto timer = std::make_unique<Timer>();
  timer->interval = std::max<Millis>(interval, 1);
  timer->on_tick = std::move(on_tick);
  timers_.push_back(std::move(timer));
  return static_cast<TimerId>(timers_.size() - 1);
}

void VirtualLoop::EnableTimer(TimerId id, bool enabled) {
  Timer& timer = *timers_.at(static_cast<std::size_t>(id));
  if (enabled && !timer.enabled) {
    timer.base = now_;
    timer.next = now_ + timer.interval;
  }
  timer.enabled = enabled;
}

bool VirtualLoop::TimerEnabled(TimerId id) const {
  return timers_.at(static_cast<std::size_t>(id))->enabled;
}

void VirtualLoop::Post(Handler event) { posted_.push_back(std::move(event)); }

void VirtualLoop::ScheduleAt(Millis when, Handler event) {
  scheduled_.emplace(std::make_pair(std::max(when, now_), seq_++), std::move(event));
}

void VirtualLoop::ScheduleAction(Millis when, Handler action) {
  actions_.emplace(std::make_pair(when, seq_++), std::move(action));
}

void VirtualLoop::BlockUntil(Millis when) { now_ = std::max(now_, when); }

Millis VirtualLoop::NextTick(const Timer& timer, Millis after) {
  // The first base + k * interval later than `after`.
  const Millis k = (after - timer.base) / timer.interval + 1;
  return timer.base + k * timer.interval;
}

Millis VirtualLoop::NextDue() const {
  Millis next = kNever;
  if (!posted_.empty()) return now_;
  if (!actions_.empty()) next = std::min(next, actions_.begin()->first.first);
  for (const auto& timer : timers_) {
    if (timer->enabled && !timer->running) next = std::min(next, timer->next);
  }
  if (!scheduled_.empty()) next = std::min(next, scheduled_.begin()->first.first);
  return next;
}

void VirtualLoop::Dispatch(const Handler& handler) {
  ScopedDepth depth(depth_);
  deepest_ = std::max(deepest_, depth_);
  handler();
}

void VirtualLoop::RunNow(const Handler& handler) {
  RunHandler([&] { Dispatch(handler); });
}

void VirtualLoop::FireTimer(Timer& timer) {
  timer.next = NextTick(timer, now_);
  timer.running = true;
  struct Done {
    Timer& timer;
    Millis& now;
    ~Done() {
      timer.running = false;
      // Ticks that fell due while the handler ran are skipped.
      if (timer.next <= now) timer.next = NextTick(timer, now);
    }
  } done{timer, now_};
  // Each timer has its own place and its handler is never replaced, so the
  // handler stays put whatever it does to its own timer or adds.
  Dispatch(timer.on_tick);
}

bool VirtualLoop::RunOneDue() {
  if (!actions_.empty() && actions_.begin()->first.first <= now_) {
    Handler action = std::move(actions_.begin()->second);
    actions_.erase(actions_.begin());
    Dispatch(action);
    return true;
  }
  if (!posted_.empty()) {
    Handler event = std::move(posted_.front());
    posted_.pop_front();
    Dispatch(event);
    return true;
  }
  for (std::size_t i = 0; i < timers_.size(); ++i) {
    Timer& timer = *timers_[i];
    if (timer.enabled && !timer.running && timer.next <= now_) {
      FireTimer(timer);
      return true;
    }
  }
  if (!scheduled_.empty() && scheduled_.begin()->first.first <= now_) {
    Handler event = std::move(scheduled_.begin()->second);
    scheduled_.erase(scheduled_.begin());
    Dispatch(event);
    return true;
  }
  return false;
}

void VirtualLoop::RunDue() {
  if (depth_ >= kMaxDepth) return;
  while (!ended_ && RunOneDue()) {
  }
  if (ended_) throw ProgramEnded{};
}

void VirtualLoop::RunPending() {
  if (ended_) throw ProgramEnded{};
  RunDue();
}

bool VirtualLoop::WaitUntil(Millis deadline, const std::function<bool()>& done) {
  for (;;) {
    if (ended_) throw ProgramEnded{};
    if (now_ >= deadline) return done && done();
    RunDue();
    if (done && done()) return true;
    // At the nesting bound nothing runs here, so nothing can change before
    // the deadline.
    const Millis next = depth_ >= kMaxDepth ? kNever : NextDue();
    now_ = std::max(now_, std::min(next, deadline));
  }
}

void VirtualLoop::Run(const std::function<bool()>& stop) {
  try {
    while (!ended_) {
      if (stop && stop()) return;
      // Straight to the next thing due, so that an idle loop costs one look
      // at the queues per event rather than a failed run and then a look.
      const Millis next = NextDue();
      if (next == kNever) return;
      if (next > now_) {
        now_ = next;
        if (stop && stop()) return;  // a stop may hang on the clock
      }
      RunOneDue();
    }
  } catch (const ProgramEnded&) {
  }
}

}  // namespace rovanta
