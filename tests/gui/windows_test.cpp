// Rovanta's windows on Qt's offscreen platform, driven by the names of their
// controls, against the stand-in client on the simulated desktop. Real time:
// the greeting's two pauses take about two seconds in every test.
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFontInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "program/client/client_ops.h"
#include "program/client/pane_chat_scan.h"
#include "qt/caret_blink.h"
#include "qt/qt_loop.h"
#include "world/sim_desktop.h"
#include "program/shell/program.h"
#include "program/messages/message_log.h"
#include "program/shell/look.h"
#include "qt/qt_ui.h"
#include "qt/standin/banded_scroll_bar.h"
#include "qt/standin/standin_window.h"
#include "world/memory_storage.h"
#include "world/standin_client.h"

namespace rovanta {
namespace {

// The desktop program as rovanta builds it, minus the application.
struct Desktop {
  QtLoop loop;
  SimDesktop desktop{loop, [](Millis) {}};
  StandinWindow standin_window{loop};
  StandinClient client{desktop, &standin_window};
  PaneChatScan scan{desktop, loop};
  QtUi ui{loop};
  Program program;

  // `kept`: what an earlier run left, or nothing.
  explicit Desktop(Storage* kept = nullptr) : program({desktop, loop, ui, scan}, kept) {
    standin_window.Attach(client);
    client.Start(ClientSetup{});
    ui.Attach(program);
  }

  void Load() { loop.Dispatch([this] { program.Load(); }); }

  // Runs events, as the application would, until `done` holds or time is up.
  bool WaitFor(const std::function<bool()>& done, Millis limit = 5000) {
    bool held = false;
    loop.Dispatch([&] { held = loop.WaitUntil(loop.Now() + limit, done); });
    return held;
  }

  bool RoomHas(const std::string& text) const {
    return client.TopRoomPane().find(text) != std::string::npos;
  }

  QWidget* Form1Control(const char* name) const { return ui.Main()->Control(name); }
};

void SendMouse(QWidget* widget, QEvent::Type type, QPoint local,
               Qt::MouseButton button = Qt::LeftButton,
               Qt::MouseButtons held = Qt::LeftButton) {
  const QPointF global = widget->mapToGlobal(QPointF(local));
  QMouseEvent event(type, QPointF(local), global, button, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

void Click(QWidget* widget, QPoint local = {3, 3}) {
  SendMouse(widget, QEvent::MouseButtonPress, local);
  SendMouse(widget, QEvent::MouseButtonRelease, local, Qt::LeftButton, Qt::NoButton);
}

QString LabelText(QWidget* widget) { return static_cast<QLabel*>(widget)->text(); }

TEST(MainWindow, HasItsSizePlaceFlagsLabelsAndFonts) {
  Desktop d;
  d.Load();
  MainView* main = d.ui.Main();
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->isVisible());
  EXPECT_EQ(main->geometry(), QRect(238, 267, 156, 58));
  const Qt::WindowFlags flags = main->windowFlags();
  EXPECT_TRUE(flags & Qt::FramelessWindowHint);
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);  // no taskbar button
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(main->palette().color(QPalette::Window), QColor(0, 0, 0));

  struct Row {
    const char* name;
    const char* caption;
    QRect place;
    double points;  // 0: the form's font
  };
  const Row rows[] = {
      {"Label12", "Rovanta", {16, 16, 137, 25}, 12},  {"Label1", "opts", {0, 0, 25, 17}, 9.75},
      {"Label5", "-------", {112, 0, 17, 17}, 9.75}, {"Label4", "X", {136, 0, 17, 17}, 11.25},
      {"Label6", "0", {0, 40, 17, 17}, 0},           {"Label9", "minutes", {16, 40, 41, 17}, 0},
      {"Label7", "0", {56, 40, 17, 17}, 0},          {"Label10", "hours", {72, 40, 41, 17}, 0},
      {"Label8", "0", {112, 40, 17, 17}, 0},         {"Label11", "days", {128, 40, 41, 17}, 0},
  };
  for (const Row& row : rows) {
    auto* label = qobject_cast<QLabel*>(d.Form1Control(row.name));
    ASSERT_NE(label, nullptr) << row.name;
    EXPECT_EQ(label->text(), QString::fromUtf8(row.caption)) << row.name;
    EXPECT_EQ(label->geometry(), row.place) << row.name;
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 255, 0)) << row.name;
    EXPECT_FALSE(QFontInfo(label->font()).family().isEmpty()) << row.name;
    // At the designed size, or smaller where the caption would not fit.
    if (row.points > 0) {
      EXPECT_LE(label->font().pointSizeF(), row.points) << row.name;
      EXPECT_GE(label->font().pointSizeF(), look::kSmallestCaptionPoints) << row.name;
    }
  }
  const QImage background(QStringLiteral(":/background.bmp"));
  EXPECT_EQ(background.size(), QSize(158, 58));
  EXPECT_EQ(background.depth(), 32);  // read as 32-bit from a 24-bit file
  EXPECT_TRUE(d.RoomHas("loaded · jo smith"));
}

TEST(MainWindow, HoverTitlesFollowTheMouse) {
  Desktop d;
  d.Load();
  QWidget* title = d.Form1Control("Label12");
  struct Step {
    const char* control;  // empty: the bare area
    QEvent::Type type;
    const char* title;
  };
  const Step steps[] = {
      {"Label4", QEvent::MouseMove, "exits"},   {"Label1", QEvent::MouseMove, "options"},
      {"Label12", QEvent::MouseMove, "options"}, {"", QEvent::MouseMove, "Rovanta"},
      {"Label7", QEvent::MouseMove, "Rovanta"},  {"Label7", QEvent::MouseButtonPress, "hours"},
      {"Label11", QEvent::MouseMove, "days"},    {"Label5", QEvent::MouseMove, "minimizes"},
  };
  for (const Step& step : steps) {
    QWidget* target = *step.control ? d.Form1Control(step.control) : d.ui.Main();
    const QPoint at = *step.control ? QPoint(2, 2) : QPoint(60, 8);
    SendMouse(target, step.type, at, step.type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
              step.type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton);
    EXPECT_EQ(LabelText(title), QString::fromUtf8(step.title)) << step.control;
  }
}

TEST(MainWindow, FollowsTheMouseWhereTheWindowSystemCannotMoveIt) {
  Desktop d;
  d.Load();
  MainView* main = d.ui.Main();
  const QPoint start = main->pos();
  // The offscreen platform, like a bare X server, has no window manager to move it.
  SendMouse(main, QEvent::MouseButtonPress, {60, 8});
  ASSERT_TRUE(main->ManualDragging());
  SendMouse(main, QEvent::MouseMove, {90, 28}, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(main->pos(), start + QPoint(30, 20));
  SendMouse(main, QEvent::MouseMove, {70, 18}, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(main->pos(), start + QPoint(40, 30));
  SendMouse(main, QEvent::MouseButtonRelease, {60, 8}, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(main->ManualDragging());
  const QPoint dropped = main->pos();
  SendMouse(main, QEvent::MouseMove, {10, 8}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(main->pos(), dropped);

  // The title drags too; a press on another label does not.
  SendMouse(d.Form1Control("Label12"), QEvent::MouseButtonPress, {5, 5});
  EXPECT_TRUE(main->ManualDragging());
  SendMouse(d.Form1Control("Label12"), QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton,
            Qt::NoButton);
  SendMouse(d.Form1Control("Label9"), QEvent::MouseButtonPress, {5, 5});
  EXPECT_FALSE(main->ManualDragging());
}

TEST(MainWindow, ExitLabelSaysGoodbyeAndClosesEverything) {
  Desktop d;
  d.Load();
  Click(d.Form1Control("Label4"));
  EXPECT_TRUE(d.loop.Ended());
  EXPECT_TRUE(d.RoomHas("unloaded · jo smith"));
  EXPECT_FALSE(d.ui.Main()->isVisible());
}

// A menu caption as shown: its mnemonic's "&" gone, a doubled "&" one.
QString Shown(const QString& caption, QChar* mnemonic = nullptr) {
  QString shown;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) {
      ++i;
      if (caption[i] != QLatin1Char('&') && mnemonic) *mnemonic = caption[i].toLower();
    }
    shown += caption[i];
  }
  return shown;
}

// The menu as the user sees it: each item with its caption and parent, in
// order; each row of a level has a mnemonic of its own.
void Walk(QMenu* menu, const std::string& parent, std::vector<std::string>& names) {
  QString mnemonics;
  for (QAction* action : menu->actions()) {
    QMenu* sub = action->menu();
    names.push_back((sub ? sub->objectName() : action->objectName()).toStdString());
    QChar mnemonic;
    std::string caption = Shown(action->text(), &mnemonic).toStdString();
    EXPECT_FALSE(mnemonic.isNull()) << caption;
    EXPECT_FALSE(mnemonics.contains(mnemonic)) << caption << " has a sibling's mnemonic";
    mnemonics += mnemonic;
    names.push_back(caption);
    names.push_back(parent);
    if (sub) Walk(sub, sub->objectName().toStdString(), names);
  }
}

TEST(Menu, OptsPopsUpTheWholeTreeAtThePointer) {
  Desktop d;
  d.Load();
  QCursor::setPos(300, 200);
  Click(d.Form1Control("Label1"));
  QMenu* menu = d.ui.Menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(QApplication::activePopupWidget(), menu);
  EXPECT_EQ(menu->pos(), QPoint(300, 200));

  std::vector<std::string> shown;
  Walk(menu, "file", shown);
  std::vector<std::string> table;
  for (const MenuItem& row : d.program.Menu()) {
    if (row.parent.empty()) continue;  // the pop-up itself
    table.insert(table.end(), {std::string(row.name), std::string(row.caption), std::string(row.parent)});
  }
  EXPECT_EQ(shown, table);
  for (QAction* action : menu->actions()) {
    EXPECT_FALSE(action->isCheckable());
    EXPECT_TRUE(action->shortcut().isEmpty());
  }
  EXPECT_EQ(menu->defaultAction(), nullptr);

  // Closing it without a choice runs nothing.
  const std::string pane = d.client.TopRoomPane();
  QTimer::singleShot(50, [] {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  });
  d.WaitFor([&] { return !menu->isVisible(); });
  d.WaitFor([] { return false; }, 200);
  EXPECT_EQ(d.client.TopRoomPane(), pane);
}

TEST(Menu, ChosenLeafRunsItsCommandAndTheRoomGetsItsLine) {
  Desktop d;
  d.Load();
  Click(d.Form1Control("Label1"));
  QAction* count = d.ui.Menu()->findChild<QAction*>(QStringLiteral("countmessages"));
  ASSERT_NE(count, nullptr);
  count->trigger();
  EXPECT_TRUE(d.WaitFor([&] { return d.RoomHas("there are [0] messages"); }));
}

TEST(Panels, TypedTextReachesTheNextReaderBeforeOk) {
  Desktop d;
  d.Load();
  d.loop.Dispatch([&] { d.program.ChooseMenuItem("setreason"); });
  PanelView* panel = d.ui.Panel(FormId::Form4);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->geometry(), QRect(233, 292, 171, 26));
  EXPECT_TRUE(panel->windowFlags() & Qt::FramelessWindowHint);
  QLineEdit* box = panel->TextBox();
  EXPECT_EQ(box->text(), QStringLiteral("reason idle"));
  EXPECT_EQ(box->geometry(), QRect(0, 0, 113, 25));
  EXPECT_DOUBLE_EQ(box->font().pointSizeF(), 8.25);
  auto* ok = qobject_cast<QPushButton*>(panel->Control("Command1"));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->text(), QStringLiteral("OK"));
  EXPECT_EQ(ok->geometry(), QRect(112, 0, 57, 25));

  box->selectAll();
  QTest::keyClicks(box, QStringLiteral("gone fishing"));
  EXPECT_EQ(d.program.SettingText(Setting::IdleReason), "gone fishing");
  EXPECT_TRUE(panel->isVisible());

  // Read before the panel ever opened: its initial text.
  EXPECT_EQ(d.program.SettingText(Setting::MessageTrigger), "trigger here");

  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_FALSE(panel->isVisible());
  EXPECT_EQ(d.program.State(FormId::Form4), FormState::Hidden);
  d.loop.Dispatch([&] { d.program.ChooseMenuItem("setreason"); });
  EXPECT_EQ(box->text(), QStringLiteral("gone fishing"));
}

// Every caption on one line and whole: none is cut, wrapped or runs into
// its neighbour, whatever it changes to.
TEST(MainWindow, SaysTheClientIsNotAnsweringWhileLinesWait) {
  Desktop d;
  d.Load();
  QWidget* title = d.Form1Control("Label12");
  // The title label has room for the words; the counts go in the tooltips.
  const QString status = QStringLiteral("the chat client is not answering: 256 lines wait, 436 dropped");
  const QString words = QStringLiteral("the chat client is not answering");
  d.ui.StatusChanged(status.toStdString());
  EXPECT_EQ(LabelText(title), words);
  EXPECT_EQ(d.ui.Main()->toolTip(), status);
  if (QSystemTrayIcon* tray = d.ui.TrayIcon()) {
    EXPECT_TRUE(tray->toolTip().endsWith(status));
  }
  auto* label = qobject_cast<QLabel*>(title);
  ASSERT_NE(label, nullptr);
  EXPECT_LE(QFontMetricsF(label->font()).horizontalAdvance(label->text()), label->width());
  // A hover meanwhile changes the program's title, which shows once the status goes.
  SendMouse(d.Form1Control("Label4"), QEvent::MouseMove, {2, 2}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(LabelText(title), words);
  d.ui.StatusChanged("");
  EXPECT_EQ(LabelText(title), QStringLiteral("exits"));
  EXPECT_TRUE(d.ui.Main()->toolTip().isEmpty());
  if (QSystemTrayIcon* tray = d.ui.TrayIcon()) {
    EXPECT_EQ(tray->toolTip(), QStringLiteral("Rovanta 2.0"));
  }
}

TEST(MainWindow, CaptionsFitTheirLabelsOnOneLine) {
  Desktop d;
  d.Load();
  d.loop.Dispatch([&] { d.program.ChooseMenuItem("viewmessages"); });
  struct Case {
    FormId form;
    const char* control;
    const char* caption;  // null: as the program shows it
  };
  const Case cases[] = {
      {FormId::Form1, "Label5", nullptr},   {FormId::Form1, "Label9", nullptr},
      {FormId::Form1, "Label10", nullptr},  {FormId::Form1, "Label11", nullptr},
      {FormId::Form1, "Label1", nullptr},   {FormId::Form1, "Label4", nullptr},
      {FormId::Form1, "Label12", "minimizes"}, {FormId::Form1, "Label6", "59"},
      {FormId::Form9, "Label4", nullptr},   {FormId::Form9, "Label3", nullptr},
      {FormId::Form9, "Label2", nullptr},
  };
  for (const Case& c : cases) {
    FormView* view = d.ui.View(c.form);
    ASSERT_NE(view, nullptr);
    auto* label = qobject_cast<QLabel*>(view->Control(c.control));
    ASSERT_NE(label, nullptr) << c.control;
    if (c.caption) view->SetCaption(c.control, c.caption);
    EXPECT_FALSE(label->wordWrap()) << c.control;
    const QString text = label->text();
    EXPECT_FALSE(text.isEmpty()) << c.control;
    EXPECT_LE(QFontMetricsF(label->font()).horizontalAdvance(text), label->width())
        << c.control << " \"" << text.toStdString() << "\"";
    EXPECT_LE(QFontMetricsF(label->font()).height(), label->height() + 2.0) << c.control;
  }
  EXPECT_EQ(LabelText(d.Form1Control("Label5")), QStringLiteral("-------"));
}

// The panels, the log window and the message boxes belong to the main window:
// transient for it, so that no taskbar lists them.
TEST(Panels, SecondaryWindowsAreToolWindowsOwnedByTheMainWindow) {
  Desktop d;
  d.Load();
  MainView* main = d.ui.Main();
  for (const char* item : {"setreason", "settrigger", "setlinkurl", "setlinkdescription", "setlimit",
                           "setimanswerreason", "viewmessages"}) {
    d.loop.Dispatch([&] { d.program.ChooseMenuItem(item); });
  }
  for (const FormId form : {FormId::Form4, FormId::Form5, FormId::Form6, FormId::Form7,
                            FormId::Form8, FormId::Form9, FormId::Form10}) {
    FormView* view = d.ui.View(form);
    ASSERT_NE(view, nullptr) << FormName(form);
    EXPECT_EQ(view->windowFlags() & Qt::WindowType_Mask, Qt::Tool) << FormName(form);
    ASSERT_NE(view->windowHandle(), nullptr) << FormName(form);
    EXPECT_EQ(view->windowHandle()->transientParent(), main->windowHandle()) << FormName(form);
    EXPECT_TRUE(view->windowFlags() & Qt::WindowStaysOnTopHint) << FormName(form);
  }
  QWindow* box_owner = nullptr;
  QTimer::singleShot(100, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    box_owner = box->windowHandle() ? box->windowHandle()->transientParent() : nullptr;
    box->button(QMessageBox::Ok)->click();
  });
  d.loop.Dispatch([&] { d.program.ChooseMenuItem("help"); });
  EXPECT_EQ(box_owner, main->windowHandle());
}

// Every panel whole: its box and OK button inside it.
TEST(Panels, BoxAndButtonLieInsideThePanel) {
  for (const layout::Panel& p : layout::kPanels) {
    const layout::Form* form = layout::FindForm(p.id);
    ASSERT_NE(form, nullptr);
    for (const layout::Control& c : form->controls) {
      EXPECT_LE(layout::Pixels(c.rect.top) + layout::Pixels(c.rect.height),
                layout::Pixels(form->rect.height))
          << FormName(p.id) << " " << c.name;
      EXPECT_LE(layout::Pixels(c.rect.left) + layout::Pixels(c.rect.width),
                layout::Pixels(form->rect.width))
          << FormName(p.id) << " " << c.name;
    }
  }
}

// Opened from the menu, a panel takes the keyboard at once; Enter is its OK.
TEST(Panels, AnOpenedPanelHasTheCaretAndEnterIsItsOk) {
  Desktop d;
  d.Load();
  d.loop.Dispatch([&] { d.program.ChooseMenuItem("settrigger"); });
  PanelView* panel = d.ui.Panel(FormId::Form5);
  ASSERT_NE(panel, nullptr);
  QLineEdit* box = panel->TextBox();
  EXPECT_TRUE(d.WaitFor([&] { return QApplication::focusWidget() == box; }, 2000));
  EXPECT_EQ(QApplication::activeWindow(), panel);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("leave word"));
  EXPECT_EQ(d.program.SettingText(Setting::MessageTrigger), "leave word");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(panel->isVisible());
  EXPECT_EQ(d.program.State(FormId::Form5), FormState::Hidden);
}

// Escape closes each panel as its OK does, keeping what was typed, and
// nothing of it reaches the room.
TEST(Panels, EscapeClosesEveryPanelKeepingWhatWasTyped) {
  Desktop d;
  d.Load();
  ASSERT_TRUE(d.WaitFor([&] { return d.RoomHas("loaded · jo smith"); }));
  const std::string pane = d.client.TopRoomPane();
  const struct {
    const char* item;
    Setting setting;
  } rows[] = {
      {"setreason", Setting::IdleReason},
      {"settrigger", Setting::MessageTrigger},
      {"setlinkurl", Setting::LinkUrl},
      {"setlinkdescription", Setting::LinkDescription},
      {"setlimit", Setting::MessageLimit},
      {"setimanswerreason", Setting::ImAnswerReason},
  };
  for (const auto& row : rows) {
    const FormId form = Program::PanelOf(row.setting);
    d.loop.Dispatch([&] { d.program.ChooseMenuItem(row.item); });
    PanelView* panel = d.ui.Panel(form);
    ASSERT_NE(panel, nullptr) << row.item;
    ASSERT_TRUE(d.WaitFor([&] { return QApplication::focusWidget() == panel->TextBox(); }, 2000))
        << row.item;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
    const std::string typed = d.program.SettingText(row.setting);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(d.WaitFor([&] { return !panel->isVisible(); }, 2000)) << row.item;
    EXPECT_EQ(d.program.State(form), FormState::Hidden) << row.item;
    EXPECT_EQ(d.program.SettingText(row.setting), typed) << row.item;
    EXPECT_EQ(typed.back(), '7') << row.item;
  }
  d.WaitFor([] { return false; }, 300);  // anything sent by mistake would land by now
  EXPECT_EQ(d.client.TopRoomPane(), pane);
}

TEST(LogWindow, ShowsEntriesAddedWhileHidden) {
  Desktop d;
  d.Load();
  d.loop.Dispatch([&] { d.program.ChooseMenuItem("imansweron"); });
  d.client.Im("Ann", "are you there?");
  // The answer takes its three pauses; the entry is made before them.
  ASSERT_TRUE(d.WaitFor([&] { return d.ui.Log() && d.ui.Log()->List("List1")->count() == 1; }, 8000));
  LogView* log = d.ui.Log();
  EXPECT_FALSE(log->isVisible());

  d.loop.Dispatch([&] { d.program.ChooseMenuItem("viewmessages"); });
  EXPECT_TRUE(log->isVisible());
  // Its designed place (143, 258) would hide the main window's controls:
  // it opens just below the main window instead.
  EXPECT_EQ(log->geometry(), QRect(143, 327, 551, 109));
  EXPECT_EQ(log->List("List3")->item(0)->text(), QStringLiteral("im answer"));
  // The IM's screen name is a line break: kept, shown as a mark on one row.
  EXPECT_EQ(log->List("List1")->item(0)->text(), QStringLiteral("\u00B6"));
  EXPECT_EQ(log->List("List1")->item(0)->data(Qt::UserRole).toString(), QStringLiteral("\r\n"));
  EXPECT_TRUE(log->List("List2")->item(0)->text().contains(QStringLiteral("are you there?")));
  EXPECT_EQ(LabelText(log->Control("Label4")), QStringLiteral("chat or imanswer"));

  // Dragged from the bare surface only.
  SendMouse(log->Control("Label3"), QEvent::MouseButtonPress, {2, 2});
  EXPECT_FALSE(log->ManualDragging());
  SendMouse(log, QEvent::MouseButtonPress, {92, 50});
  EXPECT_TRUE(log->ManualDragging());
  SendMouse(log, QEvent::MouseButtonRelease, {92, 50}, Qt::LeftButton, Qt::NoButton);

  Click(log->Control("Label1"));  // "X"
  EXPECT_FALSE(log->isVisible());
  d.loop.Dispatch([&] { d.program.ChooseMenuItem("viewmessages"); });
  EXPECT_EQ(log->List("List1")->count(), 1);
  d.loop.Dispatch([&] { d.program.ChooseMenuItem("clearmessages"); });
  EXPECT_EQ(log->List("List1")->count(), 0);
  EXPECT_EQ(log->List("List2")->count(), 0);
  EXPECT_EQ(log->List("List3")->count(), 0);
}

TEST(LogWindow, ShowsTheEntriesKeptFromAnEarlierRun) {
  MemoryStorage kept;
  kept.Append({"chatroom", "Ann", "trigger here left while away"});
  kept.Append({"im answer", "\r\n", "Bob:\thi\r\n"});
  Desktop d(&kept);
  d.Load();
  EXPECT_EQ(d.ui.Log(), nullptr);  // not loaded before its first use
  d.loop.Dispatch([&] { d.program.ChooseMenuItem("viewmessages"); });
  LogView* log = d.ui.Log();
  ASSERT_NE(log, nullptr);
  ASSERT_EQ(log->List("List1")->count(), 2);
  EXPECT_EQ(log->List("List1")->item(0)->text(), QStringLiteral("Ann"));
  EXPECT_EQ(log->List("List2")->item(0)->text(), QStringLiteral("trigger here left while away"));
  EXPECT_EQ(log->List("List3")->item(1)->text(), QStringLiteral("im answer"));
  EXPECT_EQ(log->List("List3")->count(), 2);
}

// One row an entry in every column, side by side, whatever the entry holds:
// an answered IM's name and message hold line breaks and tabs.
TEST(LogWindow, RowsLineUpScrollAndSelectTogether) {
  MemoryStorage kept;
  for (int i = 0; i < 12; ++i) {
    kept.Append({"chatroom", "Ann", "trigger here note " + std::to_string(i)});
    kept.Append({"im answer", "\r\n", "Pat:\tare you there?\r\n"});
  }
  Desktop d(&kept);
  d.Load();
  d.loop.Dispatch([&] { d.program.ChooseMenuItem("imansweron"); });
  d.client.Im("Bob", "line one\r\nline two");
  ASSERT_TRUE(d.WaitFor([&] { return d.program.Log().Count() == 25; }, 8000));
  d.loop.Dispatch([&] { d.program.ChooseMenuItem("viewmessages"); });
  LogView* log = d.ui.Log();
  ASSERT_NE(log, nullptr);
  QListWidget* lists[] = {log->List("List3"), log->List("List1"), log->List("List2")};
  for (QListWidget* list : lists) ASSERT_EQ(list->count(), 25);
  EXPECT_EQ(lists[2]->item(1)->text(), QStringLiteral("Pat:\u2192are you there?\u00B6"));
  EXPECT_EQ(lists[2]->item(24)->data(Qt::UserRole).toString().contains(QStringLiteral("\r\n")),
            true);
  const auto rows_line_up = [&] {
    for (int i = 0; i < lists[0]->count(); ++i) {
      const QRect first = lists[0]->visualItemRect(lists[0]->item(i));
      for (QListWidget* list : lists) {
        const QRect r = list->visualItemRect(list->item(i));
        if (r.top() != first.top() || r.height() != first.height()) {
          ADD_FAILURE() << list->objectName().toStdString() << " row " << i << " at " << r.top()
                        << "+" << r.height() << ", beside " << first.top() << "+"
                        << first.height();
          return false;
        }
      }
    }
    return true;
  };
  EXPECT_TRUE(rows_line_up());
  // Scrolled in one list, all follow; so does a selection.
  lists[2]->scrollToBottom();
  EXPECT_GT(lists[0]->verticalScrollBar()->value(), 0);
  EXPECT_TRUE(rows_line_up());
  lists[1]->setCurrentRow(20);
  for (QListWidget* list : lists) EXPECT_EQ(list->currentRow(), 20);
  // A row taken after a restart lines up the same.
  EXPECT_EQ(lists[1]->item(3)->text(), lists[1]->item(23)->text());
}

TEST(MessageBoxes, HaveTheTitleOneOkAndNoIcon) {
  Desktop d;
  d.Load();
  const std::string pane = d.client.TopRoomPane();
  for (const char* item : {"help", "greetz"}) {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::Information;
    QMessageBox::StandardButtons buttons;
    int button_count = 0;
    QTimer::singleShot(100, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      title = box->windowTitle();
      text = box->text();
      icon = box->icon();
      buttons = box->standardButtons();
      button_count = static_cast<int>(box->buttons().size());
      box->button(QMessageBox::Ok)->click();
    });
    d.loop.Dispatch([&] { d.program.ChooseMenuItem(item); });
    EXPECT_EQ(title, QStringLiteral("Rovanta 2.0")) << item;
    EXPECT_EQ(icon, QMessageBox::NoIcon) << item;
    EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok)) << item;
    EXPECT_EQ(button_count, 1) << item;
    EXPECT_FALSE(text.isEmpty()) << item;
  }
  EXPECT_EQ(d.client.TopRoomPane(), pane);
}

TEST(MessageBoxes, EscapeClosesThem) {
  Desktop d;
  d.Load();
  bool seen = false;
  QTimer::singleShot(100, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen = true;
    QTest::keyClick(box, Qt::Key_Escape);
  });
  // Returns once the box is closed; a box that stayed would hold it to the test's time-out.
  d.loop.Dispatch([&] { d.program.ChooseMenuItem("help"); });
  EXPECT_TRUE(seen);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A box about a problem met in the background returns at once and leaves the
// keyboard with the panel being typed in: Enter is still the panel's.
TEST(MessageBoxes, ANoticeTakesNoKeysFromAPanel) {
  Desktop d;
  d.Load();
  d.loop.Dispatch([&] { d.program.ChooseMenuItem("settrigger"); });
  PanelView* panel = d.ui.Panel(FormId::Form5);
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(d.WaitFor([&] { return QApplication::focusWidget() == panel->TextBox(); }, 2000));
  d.loop.Dispatch([&] { d.ui.Notice("Rovanta 2.0", "Rovanta could not write a file"); });
  QMessageBox* notice = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) notice = box;
  }
  ASSERT_NE(notice, nullptr) << "no notice shown";
  EXPECT_FALSE(notice->isModal());
  EXPECT_EQ(notice->windowTitle(), QStringLiteral("Rovanta 2.0"));
  EXPECT_EQ(QApplication::focusWidget(), panel->TextBox());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(panel->isVisible()) << "Enter went elsewhere than the panel";
  EXPECT_TRUE(notice->isVisible());
  QPointer<QMessageBox> watched(notice);
  notice->button(QMessageBox::Ok)->click();
  EXPECT_TRUE(d.WaitFor([&] { return !watched || !watched->isVisible(); }, 2000));
}

TEST(StandinWindow, ShowsTheRoomThePeopleAndTheImWindows) {
  Desktop d;
  d.Load();
  EXPECT_TRUE(d.WaitFor([&] {
    return d.standin_window.Pane()->toPlainText().contains(QStringLiteral("loaded · jo smith"));
  }));
  // Tags in the program's lines are rendered, not shown.
  EXPECT_FALSE(d.standin_window.Pane()->toPlainText().contains(QStringLiteral("<font")));

  d.client.Say("Ann", "<font color=#ff0000>hi <b>there");
  d.client.Im("Bob", "psst");
  EXPECT_TRUE(d.WaitFor([&] {
    return d.standin_window.Pane()->toPlainText().contains(QStringLiteral("hi <b>there")) &&
           d.standin_window.ImList()->count() == 1;
  }));
  EXPECT_TRUE(d.standin_window.Pane()->toHtml().contains(QStringLiteral("#ff0000")));
  EXPECT_TRUE(d.standin_window.ImList()->item(0)->text().contains(QStringLiteral("Bob")));
  EXPECT_FALSE(d.standin_window.People()->findItems(QStringLiteral("Ann"), Qt::MatchExactly).isEmpty());
}

// A caret nobody types at stops blinking (a blink wakes the process), and
// blinks again at the next key, in any window.
TEST(CaretBlink, StopsWhileNobodyTypesAndComesBackAtAKey) {
  Desktop d;
  d.standin_window.show();
  QLineEdit* said = d.standin_window.findChild<QLineEdit*>(QStringLiteral("Said"));
  ASSERT_NE(said, nullptr);
  const int period = QApplication::cursorFlashTime();
  ASSERT_GT(period, 0);
  {
    CaretBlinkTimeout blink(20);
    EXPECT_TRUE(d.WaitFor([&] { return QApplication::cursorFlashTime() == 0; }));
    QTest::keyClick(said, Qt::Key_A);
    EXPECT_EQ(QApplication::cursorFlashTime(), period);
    EXPECT_EQ(said->text(), QStringLiteral("a"));  // the key still reaches the box
    EXPECT_TRUE(d.WaitFor([&] { return QApplication::cursorFlashTime() == 0; }));
  }
  // Gone, it leaves the caret as it found it.
  EXPECT_EQ(QApplication::cursorFlashTime(), period);
}

// An IM window shows its whole conversation; the activity list has room.
TEST(StandinWindow, ShowsWholeConversationsAndATallActivityList) {
  Desktop d;
  d.standin_window.show();
  d.client.Im("Bob", "first thing");
  d.client.Im("Bob", "second thing");
  ASSERT_TRUE(d.WaitFor([&] { return d.standin_window.ImList()->count() == 1; }));
  d.standin_window.Refresh();
  const QString shown = d.standin_window.ImList()->item(0)->text();
  EXPECT_TRUE(shown.contains(QStringLiteral("first thing"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("second thing"))) << shown.toStdString();
  QListWidget* activity = d.standin_window.Activity();
  EXPECT_GE(activity->height(), 8 * activity->fontMetrics().height());
}

// The client outlives the program: it says that Rovanta has ended, and its
// controls still work.
TEST(StandinWindow, GoesOnAfterTheProgramHasEnded) {
  Desktop d;
  d.Load();
  d.loop.SetEndedHandler([&] { d.standin_window.ProgramEnded(); });
  Click(d.Form1Control("Label4"));
  ASSERT_TRUE(d.loop.Ended());
  EXPECT_TRUE(d.standin_window.RovantaState()->text().contains(QStringLiteral("Rovanta has ended")));
  d.standin_window.findChild<QLineEdit*>(QStringLiteral("Said"))->setText(QStringLiteral("bye all"));
  QTest::mouseClick(d.standin_window.findChild<QPushButton*>(QStringLiteral("Say")), Qt::LeftButton);
  EXPECT_TRUE(d.RoomHas("Ann:\tbye all"));
}

TEST(StandinWindow, ItsControlsPlayTheWorld) {
  Desktop d;
  StandinWindow& w = d.standin_window;
  auto press = [&](const char* button) {
    auto* b = w.findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    QTest::mouseClick(b, Qt::LeftButton);
  };
  auto set = [&](const char* line, const char* text) {
    if (auto* edit = w.findChild<QLineEdit*>(QString::fromLatin1(line))) edit->setText(QString::fromUtf8(text));
    else if (auto* combo = w.findChild<QComboBox*>(QString::fromLatin1(line))) combo->setEditText(QString::fromUtf8(text));
  };
  ClientOps ops(d.desktop, d.loop);

  set("Speaker", "Cy");
  set("Said", "hello all");
  press("Say");
  EXPECT_TRUE(d.RoomHas("Cy:\thello all"));
  set("Said", "you there?");
  press("SendIm");
  ASSERT_EQ(d.client.ImWindows().size(), 1u);
  EXPECT_EQ(d.client.ImWindows()[0].with, "Cy");

  set("OtherName", "Lobby 99");
  press("OpenRoom");
  EXPECT_EQ(d.client.RoomNames().front(), "Lobby 99");
  press("CloseRoom");
  EXPECT_NE(d.client.RoomNames().front(), "Lobby 99");

  auto* header = w.findChild<QLabel*>(QStringLiteral("SignedOn"));
  ASSERT_NE(header, nullptr);
  press("SignOff");
  EXPECT_EQ(ops.GetScreenName(), "");
  EXPECT_TRUE(d.WaitFor([&] { return header->text() == QStringLiteral("Signed off"); }, 2000))
      << header->text().toStdString();
  set("OtherName", "Zed");
  press("SignOn");
  EXPECT_EQ(ops.GetScreenName(), "Zed");
  EXPECT_TRUE(d.WaitFor([&] { return header->text().startsWith(QStringLiteral("Signed on: Zed")); },
                        2000))
      << header->text().toStdString();

  bool shown = false;
  w.SetShowRovantaHandler([&] { shown = true; });
  press("ShowRovanta");
  EXPECT_TRUE(shown);

  // A capped pane keeps only its end.
  w.findChild<QSpinBox*>(QStringLiteral("PaneLimit"))->setValue(12);
  set("Speaker", "Cy");
  set("Said", "last");
  press("Say");
  EXPECT_TRUE(d.RoomHas("Cy:\tlast"));
  EXPECT_FALSE(d.RoomHas("Cy:\thello all"));

  w.findChild<QSpinBox*>(QStringLiteral("HangSeconds"))->setValue(1);
  press("Hang");
  EXPECT_TRUE(d.desktop.Hung());
  // The window shows the hang while it lasts: no second Hang on top of it.
  auto* hang = w.findChild<QPushButton*>(QStringLiteral("Hang"));
  EXPECT_FALSE(hang->isEnabled());
  EXPECT_EQ(w.RovantaState()->text(), QStringLiteral("The client is hanging: it answers nothing."));
  // What is said meanwhile reaches the room once the client answers again.
  set("Said", "during the hang");
  press("Say");
  EXPECT_FALSE(d.RoomHas("Cy:\tduring the hang"));
  EXPECT_TRUE(d.WaitFor([&] { return d.RoomHas("Cy:\tduring the hang"); }, 30000));
  EXPECT_FALSE(d.desktop.Hung());
  EXPECT_TRUE(d.WaitFor([&] { return hang->isEnabled(); }, 5000));
  EXPECT_EQ(w.RovantaState()->text(), QStringLiteral("Rovanta is running."));
}

// The window's scroll bars are painted in bands; what they show is what a
// plain bar of the same size and state shows, whatever the band at the end
// and wherever the handle is.
TEST(StandinWindow, ItsScrollBarsLookAsPlainOnes) {
  Desktop d;
  QTextBrowser* pane = d.standin_window.Pane();
  QListWidget* activity = d.standin_window.Activity();
  for (QScrollBar* bar : {pane->verticalScrollBar(), activity->verticalScrollBar(),
                          activity->horizontalScrollBar(), d.standin_window.People()->verticalScrollBar(),
                          d.standin_window.ImList()->verticalScrollBar()})
    EXPECT_NE(dynamic_cast<BandedScrollBar*>(bar), nullptr) << bar->parentWidget()->objectName().toStdString();

  struct Case {
    Qt::Orientation orientation;
    QSize size;
    int maximum, page, value;
  };
  constexpr int kDown = BandedScrollBar::kBandDown, kAcross = BandedScrollBar::kBandAcross;
  const Case cases[] = {
      {Qt::Vertical, {14, 4 * kDown + 44}, 100, 10, 0},
      {Qt::Vertical, {14, 4 * kDown + 44}, 100, 10, 57},
      {Qt::Vertical, {14, 4 * kDown + 44}, 100, 10, 100},
      {Qt::Vertical, {14, 4 * kDown + 44}, 3, 40, 3},
      {Qt::Vertical, {14, 2 * kDown}, 500, 8, 500},
      {Qt::Vertical, {14, kDown - 1}, 5, 1, 2},
      {Qt::Horizontal, {23 * kAcross + 14, 14}, 900, 500, 450},
      {Qt::Horizontal, {23 * kAcross + 14, 14}, 10, 500, 0},
      {Qt::Horizontal, {23 * kAcross + 14, 14}, 1000, 300, 333},
      {Qt::Horizontal, {23 * kAcross + 14, 14}, 1000, 300, 1000},
      {Qt::Horizontal, {2 * kAcross, 14}, 5, 1, 2},
      {Qt::Horizontal, {kAcross - 1, 14}, 5, 1, 5},
  };
  for (const Case& c : cases) {
    BandedScrollBar banded(c.orientation, nullptr);
    QScrollBar plain(c.orientation);
    for (QScrollBar* bar : {static_cast<QScrollBar*>(&banded), &plain}) {
      bar->resize(c.size);
      bar->setRange(0, c.maximum);
      bar->setPageStep(c.page);
      bar->setValue(c.value);
    }
    const QImage shown = banded.grab().toImage(), whole = plain.grab().toImage();
    ASSERT_EQ(shown.size(), c.size);
    ASSERT_EQ(whole.size(), c.size);
    // An antialiased edge that a band's image cuts through may come out a
    // shade off, a pixel here and there; anything more is a fault.
    int off = 0, most = 0;
    for (int y = 0; y < c.size.height(); ++y) {
      for (int x = 0; x < c.size.width(); ++x) {
        const QRgb a = shown.pixel(x, y), b = whole.pixel(x, y);
        const int delta = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
        off += delta > 0;
        most = std::max(most, delta);
      }
    }
    const int length = BandedScrollBar::BandLength(c.orientation);
    const int bands = (std::max(c.size.width(), c.size.height()) + length - 1) / length;
    EXPECT_LE(off, bands) << c.size.width() << "x" << c.size.height() << " at " << c.value;
    EXPECT_LE(most, 24) << c.size.width() << "x" << c.size.height() << " at " << c.value;
  }
}

// Painting the window's bars wakes no other thread: no fill of theirs is long
// enough for the raster engine to share it out to its pooled threads, which
// cost a program waiting a few wake-ups at every line in the room.
TEST(StandinWindow, ItsScrollBarsPaintOnTheirOwnThread) {
  Desktop d;
  const auto others = [] {  // switches of every thread but this one so far
    rusage all{}, own{};
    getrusage(RUSAGE_SELF, &all);
    getrusage(RUSAGE_THREAD, &own);
    return (all.ru_nvcsw + all.ru_nivcsw) - (own.ru_nvcsw + own.ru_nivcsw);
  };
  struct Case {
    QScrollBar* bar;
    QSize size;
  };
  const Case cases[] = {
      {d.standin_window.Pane()->verticalScrollBar(), {14, 400}},
      {d.standin_window.Activity()->verticalScrollBar(), {14, 96}},
      {d.standin_window.Activity()->horizontalScrollBar(), {566, 14}},
      {d.standin_window.Activity()->horizontalScrollBar(), {1200, 14}},
  };
  constexpr int kPaints = 100;
  for (const Case& c : cases) {
    c.bar->resize(c.size);
    c.bar->setRange(0, 1000);
    c.bar->setPageStep(300);
    const long before = others();
    for (int i = 0; i < kPaints; ++i) {
      c.bar->setValue(i * 10);
      ASSERT_FALSE(c.bar->grab().isNull());
    }
    // A pooled fill wakes at least one other thread each time; a pooled
    // thread that expires meanwhile wakes once or twice.
    EXPECT_LT(others() - before, kPaints / 2) << c.size.width() << "x" << c.size.height();
  }
}

// Whatever the screen and its scale, the whole window can be reached: it asks
// for little room and scrolls what does not fit, and opens no larger than
// the screen's room.
TEST(StandinWindow, FitsAnyScreen) {
  Desktop d;
  StandinWindow& w = d.standin_window;
  const QSize least = w.minimumSizeHint().expandedTo(w.minimumSize());
  EXPECT_LE(least.width(), 320) << least.width();
  EXPECT_LE(least.height(), 240) << least.height();
  const QRect room = w.screen()->availableGeometry();
  EXPECT_LE(w.width(), room.width());
  EXPECT_LE(w.height(), room.height());
  // Placed near the screen's edge, it is kept whole on the screen.
  w.MoveOnScreen({room.right() - 20, room.bottom() - 20});
  EXPECT_TRUE(room.contains(w.geometry())) << w.x() << "," << w.y();
}

}  // namespace
}  // namespace rovanta
