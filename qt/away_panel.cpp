/*
 * Builds the window that edits an AwaySetting and reports each edit at once. A change in the
 * minutes or in a check box makes Current() read the whole setting back from the widgets, and
 * changed_ receives it. In the other direction Open() fills the widgets through Show(), which
 * raises showing_ so that its own changes are not reported. There is nothing to commit, so OK and
 * Escape merely hide the panel.
 */
#include "qt/away_panel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "qt/no_taskbar_entry.h"

namespace rovanta {
namespace {

QString Text(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

AwayPanel::AwayPanel(QWidget* owner, Changed changed)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), changed_(std::move(changed)) {
  setObjectName(QStringLiteral("awaypanel"));
  setWindowTitle(QStringLiteral("Away by itself"));
  setAccessibleName(windowTitle());
  auto* layout = new QVBoxLayout(this);

  auto* row = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("Go &away after"), this);
  minutes_ = new QSpinBox(this);
  minutes_->setObjectName(QStringLiteral("awayminutes"));
  minutes_->setRange(0, AwaySetting::kMostMinutes);
  minutes_->setSuffix(QStringLiteral(" min"));
  // Qt shows the special text at the range's minimum, so "never" stands for 0 only while the range
  // starts there.
  minutes_->setSpecialValueText(QStringLiteral("never"));
  minutes_->setAccessibleName(QStringLiteral("Go away after this many minutes without input"));
  minutes_->setAccessibleDescription(QStringLiteral("0 is never; a lock goes away at once"));
  // The buddy makes Alt+A, from the label's "&away", move to the minutes.
  label->setBuddy(minutes_);
  row->addWidget(label);
  row->addWidget(minutes_, 1);
  layout->addLayout(row);

  layout->addWidget(new QLabel(QStringLiteral("and turn on:"), this));
  for (const AwayMode& mode : kAwayModes) {
    auto* box = new QCheckBox(Text(mode.caption), this);
    box->setObjectName(Text(mode.on));
    layout->addWidget(box);
    // modes_[i] must stay the box of kAwayModes[i]: Mode(), Show() and Current() index both with
    // one i.
    modes_.push_back(box);
    connect(box, &QCheckBox::toggled, this, [this] {
      if (!showing_ && changed_) changed_(Current());
    });
  }
  // Every value on the way is told: typing 15 over the selected text reports 1, then 15, if both
  // are in range.
  connect(minutes_, &QSpinBox::valueChanged, this, [this] {
    if (!showing_ && changed_) changed_(Current());
  });

  warning_ = new QLabel(this);
  warning_->setObjectName(QStringLiteral("awaywarning"));
  warning_->setWordWrap(true);
  warning_->hide();
  layout->addWidget(warning_);

  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("awayok"));
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QWidget::hide);
  layout->addWidget(ok_, 0, Qt::AlignRight);
  new NoTaskbarEntry(this);
}

QCheckBox* AwayPanel::Mode(std::string_view on_item) const {
  for (std::size_t i = 0; i < std::size(kAwayModes); ++i) {
    if (kAwayModes[i].on == on_item) return modes_[i];
  }
  return nullptr;
}

void AwayPanel::Open(const AwaySetting& setting, const std::string& unavailable,
                     bool sees_locks) {
  // The widgets and the warning are set before show(), so the panel appears complete. Being
  // unavailable outranks not seeing locks, so one warning at most is shown.
  Show(setting);
  // Said in the panel, rather than pretending.
  if (!unavailable.empty()) {
    warning_->setText(QStringLiteral("This cannot work here: ") +
                      QString::fromStdString(unavailable) + QLatin1Char('.'));
  } else if (!sees_locks) {
    warning_->setText(QStringLiteral("A lock of the session is not seen here: only the minutes "
                                     "without input count."));
  } else {
    warning_->clear();
  }
  warning_->setVisible(!warning_->text().isEmpty());
  warning_->setAccessibleName(warning_->text());
  show();
  raise();
  activateWindow();
  minutes_->setFocus(Qt::OtherFocusReason);
  // With the old number selected, the first digit typed replaces it.
  minutes_->selectAll();
}

void AwayPanel::Show(const AwaySetting& setting) {
  // setValue() and setChecked() emit the same signals as the user's edits. Without the flag, going
  // from 0 to 10 minutes would report 10 together with the modes still shown from before.
  showing_ = true;
  minutes_->setValue(setting.minutes);
  for (std::size_t i = 0; i < std::size(kAwayModes); ++i) {
    modes_[i]->setChecked(std::find(setting.modes.begin(), setting.modes.end(),
                                    kAwayModes[i].on) != setting.modes.end());
  }
  showing_ = false;
}

AwaySetting AwayPanel::Current() const {
  AwaySetting setting;
  setting.minutes = minutes_->value();
  // The modes come out in the order of kAwayModes, whatever order they were ticked in.
  for (std::size_t i = 0; i < std::size(kAwayModes); ++i) {
    if (modes_[i]->isChecked()) setting.modes.push_back(kAwayModes[i].on);
  }
  return setting;
}

void AwayPanel::keyPressEvent(QKeyEvent* event) {
  // Only a plain Escape hides the panel; other keys take Qt's usual way.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    hide();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace rovanta
