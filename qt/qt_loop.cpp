#include "qt/qt_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTime>

#include <algorithm>
#include <climits>

namespace rovanta {

QtLoopBackend::QtLoopBackend()
    : start_(std::chrono::steady_clock::now()),
      start_time_of_day_(QTime::currentTime().msecsSinceStartOfDay()) {
  wake_.setSingleShot(true);
  wake_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&wake_, &QTimer::timeout, [this] {
    if (loop_) loop_->Wake();
  });
}

QtLoopBackend::~QtLoopBackend() = default;

Millis QtLoopBackend::Now() {
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  return start_time_of_day_ +
         std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

void QtLoopBackend::ArmWake(Millis when) {
  if (when == kNever) {
    wake_.stop();
    return;
  }
  // Qt's clock and ours may part by a fraction of a millisecond: a wake-up
  // that comes early finds nothing due and asks again.
  wake_.start(static_cast<int>(std::clamp<Millis>(when - Now(), 0, INT_MAX)));
}

void QtLoopBackend::Sleep(Millis) {
  // The loop has asked for its wake-up at `until` or sooner; Wake or a
  // handler's end interrupts this.
  QEventLoop nested;
  sleeps_.push_back(&nested);
  nested.exec();
  sleeps_.pop_back();
}

void QtLoopBackend::Interrupt() {
  if (!sleeps_.empty()) sleeps_.back()->quit();
}

void QtLoopBackend::Pump() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtLoopBackend::OnEnded() {
  wake_.stop();
  for (QEventLoop* sleep : sleeps_) sleep->quit();
  if (on_ended_) on_ended_();
}

QtLoop::QtLoop() : EventLoop(static_cast<QtLoopBackend&>(*this)) { loop_ = this; }

QtLoop::~QtLoop() { loop_ = nullptr; }

}  // namespace rovanta
