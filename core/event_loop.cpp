#include "core/event_loop.h"

#include <algorithm>
#include <stdexcept>

namespace rovanta {

EventLoop::EventLoop(LoopBackend& backend) : backend_(backend) {}

EventLoop::~EventLoop() = default;

EventLoop::Timer& EventLoop::Get(TimerId id) {
  if (id < 0 || static_cast<std::size_t>(id) >= timers_.size())
    throw std::out_of_range("no such timer");
  return *timers_[static_cast<std::size_t>(id)];
}

const EventLoop::Timer& EventLoop::Get(TimerId id) const {
  return const_cast<EventLoop*>(this)->Get(id);
}

Millis EventLoop::NextTick(const Timer& timer, Millis after) {
  if (after < timer.base + timer.interval) return timer.base + timer.interval;
  const Millis k = (after - timer.base) / timer.interval + 1;
  return timer.base + k * timer.interval;
}

EventLoop::TimerId EventLoop::AddTimer(Millis interval, Handler on_tick) {
  auto timer = std::make_unique<Timer>();
  timer->interval = std::max<Millis>(interval, 1);
  timer->on_tick = std::move(on_tick);
  timers_.push_back(std::move(timer));
  return static_cast<TimerId>(timers_.size() - 1);
}

void EventLoop::EnableTimer(TimerId id, bool enabled) {
  Timer& timer = Get(id);
  if (enabled == timer.enabled) return;  // an enabled timer keeps its schedule
  timer.enabled = enabled;
  if (!enabled) {
    timer.held = false;
    return;
  }
  timer.base = Now();
  timer.next = timer.base + timer.interval;
  if (!timer.running && !timer.held) Sooner(timer.next);
}

bool EventLoop::TimerEnabled(TimerId id) const { return Get(id).enabled; }

void EventLoop::HoldTimer(TimerId id, Millis until) {
  Timer& timer = Get(id);
  timer.held = true;
  timer.hold_until = until;
  if (until != kNever && timer.enabled && !timer.running) Sooner(until);
}

void EventLoop::ReleaseTimer(TimerId id) {
  Timer& timer = Get(id);
  if (!timer.held) return;
  timer.held = false;
  // Its ticks slept through count as run (PassHeldTicks); one that fell due
  // while the loop was busy comes now, as it would have if never held.
  if (timer.enabled && !timer.running) Sooner(timer.next);
}

bool EventLoop::TimerHeld(TimerId id) const { return Get(id).held; }

void EventLoop::Post(Handler event) {
  posted_.push_back(std::move(event));
  if (MayRun()) Sooner(Now());
}

void EventLoop::ScheduleAt(Millis when, Handler event) {
  when = std::max(when, Now());
  scheduled_.emplace(std::make_pair(when, seq_++), std::move(event));
  Sooner(when);
}

void EventLoop::ScheduleResume(Millis when, Handler event) {
  when = std::max(when, Now());
  resumes_.emplace(std::make_pair(when, seq_++), std::move(event));
  Sooner(when);
}

void EventLoop::ScheduleAction(Millis when, Handler action, Urgency urgency) {
  if (urgency == Urgency::EndsProgram) ++urgent_actions_;
  // Keys never repeat (the sequence number), and most come after all the
  // others (a script's actions come in their order): the end is the hint.
  if (spare_actions_.empty()) {
    actions_.emplace_hint(actions_.end(), std::make_pair(when, seq_++),
                          Action{std::move(action), urgency});
  } else {
    Actions::node_type node = std::move(spare_actions_.back());
    spare_actions_.pop_back();
    node.key() = std::make_pair(when, seq_++);
    node.mapped() = Action{std::move(action), urgency};
    actions_.insert(actions_.end(), std::move(node));
  }
  Sooner(when);
}

void EventLoop::WantActions() {
  if (!source_ || in_source_) return;
  in_source_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{in_source_};
  source_(!MayRun());
}

Millis EventLoop::NextDue(Millis now) const {
  if (!MayRun()) {
    if (!MayRunUrgent() || urgent_actions_ == 0) return kNever;
    for (const auto& [key, action] : actions_) {
      if (action.urgency == Urgency::EndsProgram) return key.first;
    }
    return kNever;
  }
  if (!posted_.empty()) return now;
  Millis next = kNever;
  if (!resumes_.empty()) next = resumes_.begin()->first.first;
  if (!actions_.empty()) next = std::min(next, actions_.begin()->first.first);
  for (const auto& timer : timers_) {
    if (!timer->enabled || timer->running) continue;
    Millis due = timer->next;
    if (timer->held) {
      if (timer->hold_until == kNever) continue;
      if (due < timer->hold_until) due = NextTick(*timer, timer->hold_until - 1);
    }
    next = std::min(next, due);
  }
  if (!scheduled_.empty()) next = std::min(next, scheduled_.begin()->first.first);
  return next;
}

void EventLoop::RunEvent(const Handler& handler) {
  ScopedDepth depth(depth_);
  deepest_ = std::max(deepest_, depth_);
  RunHandler(handler);
  // A pause it came back from ends with it.
  if (resumed_depth_ >= depth_) resumed_depth_ = -1;
}

void EventLoop::FireTimer(Timer& timer, Millis now) {
  timer.next = NextTick(timer, now);
  timer.running = true;
  struct Done {
    EventLoop& loop;
    Timer& timer;
    ~Done() {
      timer.running = false;
      // Ticks that fell due while the handler ran are skipped; one due at
      // the very time it returns is not.
      const Millis after = loop.Now();
      if (timer.next < after) timer.next = NextTick(timer, after - 1);
    }
  } done{*this, timer};
  // Each timer has its own place and its handler is never replaced, so the
  // handler stays put whatever it does to its own timer or adds.
  RunEvent(timer.on_tick);
}

bool EventLoop::RunOneDue(Millis now, Millis held_at) {
  WantActions();
  if (ended_) return false;
  if (!MayRun()) {
    // At the bound only the farewell runs.
    if (!MayRunUrgent() || urgent_actions_ == 0) return false;
    for (auto it = actions_.begin(); it != actions_.end() && it->first.first <= now; ++it) {
      if (it->second.urgency != Urgency::EndsProgram) continue;
      Handler action = std::move(it->second.run);
      actions_.erase(it);
      --urgent_actions_;
      RunEvent(action);
      return true;
    }
    return false;
  }
  // Only what fell due before the pause ended, besides posted events.
  const Millis due = now == held_at ? now - 1 : now;
  if (!resumes_.empty() && resumes_.begin()->first.first <= due) {
    Handler event = std::move(resumes_.begin()->second);
    resumes_.erase(resumes_.begin());
    RunEvent(event);
    return true;
  }
  if (!actions_.empty() && actions_.begin()->first.first <= due) {
    Actions::node_type node = actions_.extract(actions_.begin());
    Action action = std::move(node.mapped());
    if (spare_actions_.size() < kSpareActions) spare_actions_.push_back(std::move(node));
    if (action.urgency == Urgency::EndsProgram) --urgent_actions_;
    RunEvent(action.run);
    return true;
  }
  if (!posted_.empty()) {
    Handler event = std::move(posted_.front());
    posted_.pop_front();
    RunEvent(event);
    return true;
  }
  for (const auto& entry : timers_) {
    Timer& timer = *entry;
    if (!timer.enabled || timer.running || timer.next > due) continue;
    if (timer.held) {
      const bool backup_due =
          timer.hold_until != kNever &&
          (timer.next >= timer.hold_until || NextTick(timer, timer.hold_until - 1) <= now);
      if (!backup_due) {
        // A held tick counts as run: the schedule goes on past this time.
        timer.next = NextTick(timer, now);
        continue;
      }
      timer.held = false;
    }
    FireTimer(timer, now);
    return true;
  }
  if (!scheduled_.empty() && scheduled_.begin()->first.first <= due) {
    Handler event = std::move(scheduled_.begin()->second);
    scheduled_.erase(scheduled_.begin());
    RunEvent(event);
    return true;
  }
  return false;
}

void EventLoop::RunDue(Millis held_at) {
  while (!ended_ && RunOneDue(Now(), held_at)) {
  }
  if (ended_) throw ProgramEnded{};
}

void EventLoop::RunPending() {
  if (ended_) throw ProgramEnded{};
  // A handler back from a pause that ended now: what is due now waits for it
  // to wait again or return. Taken here, since a nested wait moves it.
  const Millis held_at = resumed_depth_ == depth_ ? resumed_at_ : kNever;
  backend_.Pump();
  RunDue(held_at);
}

void EventLoop::SleepUntil(Millis until) {
  sleeps_.push_back({until, depth_});
  struct Pop {
    std::vector<Sleeping>& sleeps;
    ~Pop() { sleeps.pop_back(); }
  } pop{sleeps_};
  Rearm();
  const bool free = MayRun();
  backend_.Sleep(until);
  if (free) PassHeldTicks(std::min(Now(), until));
}

void EventLoop::PassHeldTicks(Millis end) {
  // A held timer is left out of the times the loop sleeps to; the ticks it
  // slept through would have found nothing. One due at `end` has not run.
  for (const auto& entry : timers_) {
    Timer& timer = *entry;
    if (!timer.enabled || !timer.held || timer.running) continue;
    Millis limit = end;
    // Not past its back-up tick, which was due.
    if (timer.hold_until != kNever && timer.next < timer.hold_until)
      limit = std::min(limit, NextTick(timer, timer.hold_until - 1));
    else if (timer.hold_until != kNever)
      limit = std::min(limit, timer.next);
    if (timer.next < limit) timer.next = NextTick(timer, limit - 1);
  }
}

bool EventLoop::WaitUntil(Millis deadline, const std::function<bool()>& done) {
  for (;;) {
    if (ended_) throw ProgramEnded{};
    Millis now = Now();
    if (now >= deadline) {
      if (now == deadline) {
        resumed_at_ = now;
        resumed_depth_ = depth_;
      }
      return done && done();
    }
    RunDue();
    if (done && done()) return true;
    now = Now();
    if (now >= deadline) continue;
    WantActions();
    if (ended_) continue;
    Millis until = std::min(NextDue(now), deadline);
    if (done) {
      const Millis poll = backend_.ConditionPoll();
      if (poll != kNever) until = std::min(until, now + poll);
    }
    if (until > now) SleepUntil(until);
  }
}

void EventLoop::Dispatch(const Handler& handler, Urgency urgency) {
  if (ended_ || !handler) return;
  if (!MayRun() && !(urgency == Urgency::EndsProgram && MayRunUrgent())) {
    // It waits for a shallower step, as queued events do.
    posted_.push_back(handler);
    return;
  }
  RunEvent(handler);
  AfterOutsideEvent();
}

void EventLoop::Deliver(const Handler& toolkit_event) {
  RunEvent(toolkit_event);
  AfterOutsideEvent();
}

void EventLoop::AfterOutsideEvent() {
  if (ended_) return;
  // A wait asleep at this depth tests its condition again.
  if (!sleeps_.empty() && sleeps_.back().depth == depth_) backend_.Interrupt();
  Rearm();
}

void EventLoop::Wake() {
  armed_ = kNever;
  if (ended_) return;
  if (!sleeps_.empty() && sleeps_.back().depth == depth_) {
    backend_.Interrupt();  // the wait runs what is due
    return;
  }
  // The toolkit's own loop runs (its main loop, a menu, a message box).
  RunHandler([this] { RunDue(); });
  Rearm();
}

void EventLoop::Sooner(Millis when) {
  if (Instant() || when >= armed_) return;
  armed_ = when;
  backend_.ArmWake(when);
}

void EventLoop::Rearm() {
  if (Instant() || ended_) return;
  Millis when = NextDue(Now());
  if (!sleeps_.empty() && sleeps_.back().depth == depth_) when = std::min(when, sleeps_.back().until);
  if (when == armed_) return;
  armed_ = when;
  backend_.ArmWake(when);
}

void EventLoop::EndProgram() {
  if (ended_) return;
  ended_ = true;
  armed_ = kNever;
  backend_.ArmWake(kNever);
  backend_.OnEnded();
}

void EventLoop::Run(const std::function<bool()>& stop) {
  try {
    while (!ended_) {
      WantActions();
      if (ended_) break;
      if (stop && stop()) return;
      Millis now = Now();
      const Millis next = NextDue(now);
      if (next > now) {
        if (Instant()) {
          // Straight to the next thing due, so that an idle loop costs one
          // look at the queues per event rather than a failed run and then a
          // look.
          if (next == kNever) return;
          backend_.Sleep(next);
          now = Now();
          PassHeldTicks(std::min(now, next));
          if (stop && stop()) return;  // a stop may hang on the clock
        } else {
          SleepUntil(stop ? std::min(next, now + kStopPoll) : next);
          continue;
        }
      } else if (!Instant()) {
        backend_.Pump();  // the toolkit's events keep coming under a busy queue
      }
      RunOneDue(now);
    }
  } catch (const ProgramEnded&) {
  }
}

}  // namespace rovanta
