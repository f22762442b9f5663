#include "platform/qt/qt_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <thread>

namespace rovanta {

struct QtLoop::Timer {
  Millis interval = 0;
  Handler on_tick;
  bool enabled = false;
  bool running = false;
  Millis base = 0;  // when it was enabled: ticks fall due at base + k * interval
  Millis next = 0;  // the tick it is armed for
  bool realign = false;  // armed once for `next`; repeats from there
  QTimer qt;
};

namespace {

int ClampInterval(Millis ms) {
  return static_cast<int>(std::clamp<Millis>(ms, 0, INT_MAX));
}

// The first tick of the schedule strictly after `after`.
Millis NextTick(Millis base, Millis interval, Millis after) {
  if (interval <= 0) return after + 1;
  if (after < base + interval) return base + interval;
  const Millis k = (after - base) / interval + 1;
  return base + k * interval;
}

}  // namespace

QtLoop::QtLoop()
    : start_(std::chrono::steady_clock::now()),
      start_time_of_day_(QTime::currentTime().msecsSinceStartOfDay()) {}

QtLoop::~QtLoop() = default;

Millis QtLoop::Now() {
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  return start_time_of_day_ +
         std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

EventLoop::TimerId QtLoop::AddTimer(Millis interval, Handler on_tick) {
  auto timer = std::make_unique<Timer>();
  timer->interval = interval;
  timer->on_tick = std::move(on_tick);
  timer->qt.setTimerType(Qt::PreciseTimer);
  const TimerId id = static_cast<TimerId>(timers_.size());
  QObject::connect(&timer->qt, &QTimer::timeout, &context_, [this, id] { Fire(id); });
  timers_.push_back(std::move(timer));
  return id;
}

void QtLoop::EnableTimer(TimerId id, bool enabled) {
  if (id < 0 || id >= static_cast<TimerId>(timers_.size())) return;
  Timer& timer = *timers_[id];
  if (timer.enabled == enabled) return;  // an enabled timer keeps its schedule
  timer.enabled = enabled;
  if (!enabled) {
    timer.qt.stop();
    return;
  }
  timer.base = Now();
  timer.next = timer.base + timer.interval;
  // A timer enabled by its own handler is armed when that handler returns.
  if (!timer.running && !ended_) Arm(timer);
}

bool QtLoop::TimerEnabled(TimerId id) const {
  if (id < 0 || id >= static_cast<TimerId>(timers_.size())) return false;
  return timers_[id]->enabled;
}

// Arms the timer once for its next tick; from that tick on it repeats by
// itself, which spares a fast timer a new registration at every tick.
void QtLoop::Arm(Timer& timer) {
  timer.realign = true;
  timer.qt.setSingleShot(true);
  timer.qt.start(ClampInterval(timer.next - Now()));
}

void QtLoop::Fire(TimerId id) {
  Timer& timer = *timers_[id];
  if (!timer.enabled || timer.running || ended_) return;
  const Millis now = Now();
  if (now < timer.next) {  // woke a little early: sleep on
    Arm(timer);
    return;
  }
  if (timer.realign) {
    timer.realign = false;
    timer.qt.setSingleShot(false);
    timer.qt.start(ClampInterval(timer.interval));
  }
  timer.next = NextTick(timer.base, timer.interval, now);
  // Qt does not deliver a timer's tick while its slot still runs (in a wait),
  // and the running flag makes sure: a tick that falls due meanwhile is
  // skipped. The handler is copied, since it may switch its own timer.
  timer.running = true;
  const Handler handler = timer.on_tick;
  Dispatch(handler);
  timer.running = false;
  if (timer.enabled && !ended_) {
    const Millis after = Now();
    if (timer.next <= after) {  // ticks were skipped: back onto the schedule
      timer.next = NextTick(timer.base, timer.interval, after);
      Arm(timer);
    } else if (!timer.qt.isActive()) {  // switched off and on by its handler
      Arm(timer);
    }
  }
}

void QtLoop::Post(Handler event) {
  QMetaObject::invokeMethod(
      &context_, [this, event = std::move(event)] { Dispatch(event); },
      Qt::QueuedConnection);
}

void QtLoop::ScheduleAt(Millis when, Handler event) {
  auto shared = std::make_shared<Handler>(std::move(event));
  // Re-checks the clock on waking, so that the event never runs early.
  auto fire = std::make_shared<std::function<void()>>();
  *fire = [this, when, shared, weak = std::weak_ptr<std::function<void()>>(fire)] {
    const Millis left = when - Now();
    if (left > 0) {
      if (auto again = weak.lock())
        QTimer::singleShot(ClampInterval(left), Qt::PreciseTimer, &context_, [again] { (*again)(); });
      return;
    }
    Dispatch(*shared);
  };
  QTimer::singleShot(ClampInterval(when - Now()), Qt::PreciseTimer, &context_,
                     [fire] { (*fire)(); });
}

void QtLoop::RunPending() {
  if (ended_) throw ProgramEnded{};
  if (depth_ >= kMaxDepth) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (ended_) throw ProgramEnded{};
}

void QtLoop::SleepUntil(Millis deadline) {
  for (Millis left = deadline - Now(); left > 0; left = deadline - Now())
    std::this_thread::sleep_for(std::chrono::milliseconds(left));
}

bool QtLoop::WaitUntil(Millis deadline, const std::function<bool()>& done) {
  if (ended_) throw ProgramEnded{};
  if (Now() >= deadline) return done && done();
  if (depth_ >= kMaxDepth) {
    SleepUntil(deadline);
    if (ended_) throw ProgramEnded{};
    return done && done();
  }

  QEventLoop nested;
  QTimer deadline_timer;
  deadline_timer.setSingleShot(true);
  deadline_timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&deadline_timer, &QTimer::timeout, &nested, &QEventLoop::quit);
  // Steps are tested as they end (Dispatch); the slow poll catches a change
  // that came about outside the program's handlers.
  QTimer poll;
  if (done) {
    poll.setInterval(15);
    QObject::connect(&poll, &QTimer::timeout, &nested, [&] {
      if (done()) nested.quit();
    });
    poll.start();
  }

  waits_.push_back({&nested, done ? &done : nullptr, depth_});
  // The events pending now run first; then `done` is tested even if none ran.
  if (done) QTimer::singleShot(0, &nested, [&] {
      if (done()) nested.quit();
    });
  bool held = false;
  for (;;) {
    const Millis left = deadline - Now();
    if (left <= 0) break;
    deadline_timer.start(ClampInterval(left));
    nested.exec();
    if (ended_) break;
    if (done && done()) {
      held = true;
      break;
    }
  }
  waits_.pop_back();
  if (ended_) throw ProgramEnded{};
  return held || (done && done());
}

void QtLoop::Dispatch(const Handler& handler) {
  if (ended_ || !handler) return;
  ++depth_;
  deepest_ = std::max(deepest_, depth_);
  try {
    handler();
  } catch (const ProgramEnded&) {
  }
  --depth_;
  if (!ended_ && !waits_.empty()) {
    const Wait& wait = waits_.back();
    if (wait.depth == depth_ && wait.done && (*wait.done)()) wait.loop->quit();
  }
}

void QtLoop::EndProgram() {
  if (ended_) return;
  ended_ = true;
  for (auto& timer : timers_) timer->qt.stop();
  for (const Wait& wait : waits_) wait.loop->quit();
  if (on_ended_) on_ended_();
}

}  // namespace rovanta
