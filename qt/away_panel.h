// The away setting's panel in the desktop program: after how many minutes
// without input Rovanta goes away by itself (0: never), and which modes it
// then turns on. It takes effect as it is changed, as the other panels do;
// OK or Escape puts it away. Where nothing tells of the user's presence it
// says so, plainly, and the setting is kept for a desktop where it can work.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "program/state/away_setting.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace rovanta {

class AwayPanel final : public QWidget {
 public:
  using Changed = std::function<void(const AwaySetting&)>;
  AwayPanel(QWidget* owner, Changed changed);

  // Shows the setting and whether it can work here (and see a lock), in
  // front, with the keyboard in the minutes.
  void Open(const AwaySetting& setting, const std::string& unavailable, bool sees_locks);

  QSpinBox* Minutes() const { return minutes_; }
  QCheckBox* Mode(std::string_view on_item) const;
  QLabel* Warning() const { return warning_; }
  QPushButton* Ok() const { return ok_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Show(const AwaySetting& setting);
  AwaySetting Current() const;

  Changed changed_;
  QSpinBox* minutes_ = nullptr;
  std::vector<QCheckBox*> modes_;  // in the order of kAwayModes
  QLabel* warning_ = nullptr;
  QPushButton* ok_ = nullptr;
  bool showing_ = false;  // the widgets are being set: no change to tell
};

}  // namespace rovanta
