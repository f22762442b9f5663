#include "qt/caret_blink.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace rovanta {

CaretBlinkTimeout::CaretBlinkTimeout(int timeout_ms, QObject* parent)
    : QObject(parent), flash_ms_(QApplication::cursorFlashTime()) {
  quiet_.setSingleShot(true);
  quiet_.setInterval(timeout_ms);
  connect(&quiet_, &QTimer::timeout, this, [this] { Blink(false); });
  quiet_.start();
  qApp->installEventFilter(this);
}

CaretBlinkTimeout::~CaretBlinkTimeout() {
  if (qApp) qApp->removeEventFilter(this);
  if (!blinking_) QApplication::setCursorFlashTime(flash_ms_);
}

bool CaretBlinkTimeout::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::InputMethod:
    case QEvent::FocusIn:
      // Counted once per event, at the widget it reaches first (not again
      // for each parent it is offered to, nor for the window it goes to).
      if (watched->isWidgetType()) {
        if (!blinking_) Blink(true);
        quiet_.start();
      }
      break;
    default:
      break;
  }
  return false;
}

void CaretBlinkTimeout::Blink(bool on) {
  blinking_ = on;
  // A period of 0 leaves the caret lit; the focused editor takes the new
  // period at once (Qt's editors follow the style hint).
  QApplication::setCursorFlashTime(on ? flash_ms_ : 0);
}

}  // namespace rovanta
