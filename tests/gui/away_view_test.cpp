// Going away by itself in the Qt views, on Qt's offscreen platform: the away
// panel (its controls' names, that it sets the program's setting as it is
// changed, Escape, and what it says where nothing tells of the user), the
// log's new entries marked until the log has shown them, and the summary
// where the desktop has no notification area.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include "program/client/pane_chat_scan.h"
#include "program/messages/message_log.h"
#include "program/shell/controls.h"
#include "program/shell/program.h"
#include "qt/qt_loop.h"
#include "qt/qt_ui.h"
#include "world/sim_desktop.h"
#include "world/sim_presence.h"
#include "world/standin_client.h"

namespace rovanta {
namespace {

// The desktop program as rovanta builds it, with the simulated user's
// presence (or none).
struct AwayDesktop {
  QtLoop loop;
  SimDesktop desktop{loop, [](Millis) {}};
  StandinClient client{desktop, nullptr};
  PaneChatScan scan{desktop, loop};
  SimPresence presence{loop};
  QtUi ui{loop};
  Program program;

  explicit AwayDesktop(bool with_presence = true)
      : program({desktop, loop, ui, scan, with_presence ? &presence : nullptr}) {
    client.Start(ClientSetup{});
    ui.Attach(program);
    loop.Dispatch([this] { program.Load(); });
  }
  bool WaitFor(const std::function<bool()>& done, Millis limit = 5000) {
    bool held = false;
    loop.Dispatch([&] { held = loop.WaitUntil(loop.Now() + limit, done); });
    return held;
  }
};

TEST(AwayViews, ThePanelSetsTheSettingAsItChangesAndEscapePutsItAway) {
  AwayDesktop d;
  d.ui.OpenAwayPanel();
  AwayPanel* panel = d.ui.Away();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->isVisible());
  EXPECT_FALSE(panel->Warning()->isVisible());
  EXPECT_FALSE(panel->Minutes()->accessibleName().isEmpty());
  for (const AwayMode& mode : kAwayModes) {
    QCheckBox* box = panel->Mode(mode.on);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text().toStdString(), mode.caption);
  }
  panel->Minutes()->setValue(15);
  panel->Mode("imansweron")->setChecked(true);
  panel->Mode("messageidleon")->setChecked(true);
  d.WaitFor([] { return false; }, 50);
  EXPECT_EQ(AwaySettingText(d.program.AwayAfter()), "15 messageidleon imansweron");
  QTest::keyClick(panel, Qt::Key_Escape);
  EXPECT_FALSE(panel->isVisible());
  // Opened again, it shows the setting as it stands.
  d.ui.OpenAwayPanel();
  EXPECT_EQ(panel->Minutes()->value(), 15);
  EXPECT_TRUE(panel->Mode("imansweron")->isChecked());
  EXPECT_FALSE(panel->Mode("regularidleon")->isChecked());
}

TEST(AwayViews, WhereNothingTellsOfTheUserThePanelSaysSo) {
  AwayDesktop d(false);
  d.ui.OpenAwayPanel();
  AwayPanel* panel = d.ui.Away();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->Warning()->isVisible());
  EXPECT_TRUE(panel->Warning()->text().startsWith(QStringLiteral("This cannot work here: ")));
}

TEST(AwayViews, TheNewEntriesAreMarkedUntilTheLogHasShownThemAndTheSummaryIsShown) {
  AwayDesktop d;
  d.loop.Dispatch([&] {
    d.program.ChooseMenuItem("viewmessages");
    d.program.ChooseMenuItem("hidemessages");
    AwaySetting setting;
    setting.minutes = 1;
    setting.modes = {"imansweron"};
    d.program.SetAwayAfter(setting);
    d.presence.Lock();  // away at once
  });
  ASSERT_TRUE(d.WaitFor([&] { return d.program.IsAway() && d.program.TimerEnabled(5); }));
  d.client.Im("Ann", "there?");
  ASSERT_TRUE(d.WaitFor([&] { return d.program.Log().Count() == 1; }, 10000));
  d.loop.Dispatch([&] { d.presence.Unlock(); });
  ASSERT_TRUE(d.WaitFor([&] { return !d.program.IsAway(); }));
  // No notification area offscreen: the summary is a box that holds nothing up.
  QMessageBox* summary = nullptr;
  ASSERT_TRUE(d.WaitFor([&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (box && box->isVisible() && box->text().contains(QStringLiteral("1 IM answered")))
        summary = box;
    }
    return summary != nullptr;
  }));
  LogView* log = d.ui.Log();
  ASSERT_NE(log, nullptr);
  QListWidget* names = log->List(controls::log_window::kNames);
  ASSERT_EQ(names->count(), 1);
  EXPECT_TRUE(names->item(0)->font().bold());
  EXPECT_EQ(names->item(0)->data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("new"));
  d.loop.Dispatch([&] { d.program.NotificationChosen(); });
  EXPECT_EQ(d.program.State(FormId::Form9), FormState::Shown);
  d.loop.Dispatch([&] { d.program.ChooseMenuItem("hidemessages"); });
  EXPECT_FALSE(names->item(0)->font().bold());
}

}  // namespace
}  // namespace rovanta
