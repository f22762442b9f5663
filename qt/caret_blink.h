// A text caret blinks only for a while after the user last typed, as desktops
// have it (GTK's gtk-cursor-blink-timeout, 10 s): then it stays lit. Qt blinks
// a focused caret for ever, which wakes the whole process a few times a second
// while nobody is there (the stand-in's speak box has the focus at start).
// Typing, a click or a new focus lets it blink again.
#pragma once

#include <QObject>
#include <QTimer>

namespace rovanta {

// Watches the application's input; one for the application.
class CaretBlinkTimeout final : public QObject {
 public:
  static constexpr int kTimeoutMs = 10000;
  explicit CaretBlinkTimeout(int timeout_ms = kTimeoutMs, QObject* parent = nullptr);
  ~CaretBlinkTimeout() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Blink(bool on);

  QTimer quiet_;
  int flash_ms_;       // the platform's blink period, given back on input
  bool blinking_ = true;
};

}  // namespace rovanta
