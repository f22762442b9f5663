/*
 * Builds a widget window that shows a chat client's state and lets a person drive it. The
 * constructor lays out the controls, and Attach then supplies the client they work on. Button
 * presses that act on the client go through World, which runs them as an event of the program's
 * loop and then calls Refresh. In the other direction, the client's reports are written to the
 * activity list by Note, while Changed queues a single Refresh for a burst of changes. Refresh
 * reads the client afresh and compares it with shown_pane_, shown_people_ and shown_ims_, which
 * have to match what the widgets hold, so that unchanged parts are not rebuilt.
 */
#include "qt/standin/standin_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "qt/standin/banded_scroll_bar.h"
#include "qt/standin/chat_html.h"

namespace rovanta {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Control characters shown as themselves would break a one-line list item.
QString OneLine(const std::string& s) {
  // The pair CR LF is replaced first: once single characters are handled there is no pair left to
  // find, and one line break would become two spaces. So "a\r\nb" gives "a / b", while "a\nb"
  // gives "a b".
  QString text = Q(s);
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
  text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  text.replace(QLatin1Char('\t'), QLatin1Char(' '));
  return text;
}

// The first name is also what Speaker falls back on when the box is left blank.
constexpr const char* kDefaultSpeakers[] = {"Ann", "Bob", "Cy", "Dee"};

// Both of a pane's bars banded.
void BandBars(QAbstractScrollArea* area) {
  // The area takes ownership of the new bar and deletes the one it had, so a pointer to a bar
  // fetched before this call is no longer valid after it.
  area->setVerticalScrollBar(new BandedScrollBar(Qt::Vertical, area));
  area->setHorizontalScrollBar(new BandedScrollBar(Qt::Horizontal, area));
}

}  // namespace

// The loop is kept by reference and has to outlive the window. There is no client yet: until
// Attach, World and Refresh return without doing anything.
StandinWindow::StandinWindow(QtLoop& loop) : QWidget(nullptr), loop_(loop) {
  setObjectName(QStringLiteral("StandinWindow"));
  setWindowTitle(QStringLiteral("Stand-in chat client"));

  // Everything in a scroll area, so that the window fits any screen at any
  // scale: where the screen is too small for it, it scrolls.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("StandinScroll"));
  // The content is stretched to fill the viewport, and scroll bars come in only when the viewport
  // is smaller than the content's minimum size.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget(scroll);
  // The Add methods create many widgets with the window as parent; adding them to this layout
  // moves them under content, so they scroll with it.
  auto* top = new QVBoxLayout(content);
  // Top to bottom, in the order the keyboard goes through them.
  AddStatus(top);
  AddRoom(top);
  AddSpeaking(top);
  AddClientWindows(top);
  auto* faults = new QGroupBox(QStringLiteral("Make the client misbehave"), this);
  auto* grid = new QGridLayout(faults);
  AddMisbehaviour(faults, grid);
  AddHabits(faults, grid);
  top->addWidget(faults);
  AddActivity(top);
  // Set only after the layout is filled: a scroll area needs its widget's layout in place before
  // it takes the widget over.
  scroll->setWidget(content);
  // Keeps the scroll area itself from being a stop for the Tab key between the controls.
  scroll->setFocusPolicy(Qt::NoFocus);
  outer->addWidget(scroll);
  said_->setFocus();  // the window opens ready to speak
  // Its designed size, or the screen's room less a title bar where that is smaller.
  const QRect room = screen() ? screen()->availableGeometry() : QRect(0, 0, 600, 700);
  // Two text lines stand for the title bar. With 1280 x 720 available and a font height of 18, the
  // height is min(700, 720 - 36) = 684 and the width stays 600.
  resize(std::min(600, room.width()), std::min(700, room.height() - 2 * fontMetrics().height()));
}

// The signed-on name and the open room, and whether Rovanta runs.
void StandinWindow::AddStatus(QVBoxLayout* top) {
  auto* status = new QHBoxLayout;
  // This label and room_ stay empty until the first Refresh with a client; rovanta_ below has its
  // text from the start, since it is about the program and not the client.
  signed_on_ = new QLabel(this);
  signed_on_->setObjectName(QStringLiteral("SignedOn"));
  room_ = new QLabel(this);
  status->addWidget(signed_on_);
  status->addStretch();
  status->addWidget(room_);
  top->addLayout(status);
  rovanta_ = new QLabel(QStringLiteral("Rovanta is running."), this);
  rovanta_->setObjectName(QStringLiteral("RovantaState"));
  top->addWidget(rovanta_);
}

// The top room's chat pane beside its people.
void StandinWindow::AddRoom(QVBoxLayout* top) {
  auto* split = new QSplitter(this);
  pane_ = new QTextBrowser(split);
  pane_->setObjectName(QStringLiteral("ChatPane"));
  // A clicked link must not load another document here: that would replace the chat while
  // shown_pane_ still described the old text, and later lines would be appended to the wrong
  // content.
  pane_->setOpenLinks(false);
  pane_->setAccessibleName(QStringLiteral("Chat room pane"));
  BandBars(pane_);
  people_ = new QListWidget(split);
  people_->setObjectName(QStringLiteral("People"));
  people_->setAccessibleName(QStringLiteral("People in the room"));
  BandBars(people_);
  split->setStretchFactor(0, 4);
  split->setStretchFactor(1, 1);
  top->addWidget(split, 3);
}

// A line to speak in the room or send an IM as anyone.
void StandinWindow::AddSpeaking(QVBoxLayout* top) {
  auto* speak = new QHBoxLayout;
  speaker_ = new QComboBox(this);
  speaker_->setObjectName(QStringLiteral("Speaker"));
  speaker_->setEditable(true);
  speaker_->setAccessibleName(QStringLiteral("Speak as"));
  // lineEdit() is null until the combo box has been made editable, so this has to follow
  // setEditable(true).
  speaker_->lineEdit()->setAccessibleName(QStringLiteral("Speak as"));
  for (const char* name : kDefaultSpeakers) speaker_->addItem(QString::fromLatin1(name));
  said_ = new QLineEdit(this);
  said_->setObjectName(QStringLiteral("Said"));
  said_->setPlaceholderText(QStringLiteral("what they say (Enter: in the room)"));
  said_->setAccessibleName(QStringLiteral("What they say"));
  auto* say = new QPushButton(QStringLiteral("Say in room"), this);
  say->setObjectName(QStringLiteral("Say"));
  auto* im = new QPushButton(QStringLiteral("Send as IM"), this);
  im->setObjectName(QStringLiteral("SendIm"));
  speak->addWidget(new QLabel(QStringLiteral("As"), this));
  speak->addWidget(speaker_, 1);
  speak->addWidget(said_, 3);
  speak->addWidget(say);
  speak->addWidget(im);
  top->addLayout(speak);
  // Shared by the button and the Enter key. Name and text are copied into the action before the
  // field is cleared, so the action does not depend on the widgets when it runs.
  auto do_say = [this] {
    const std::string name = Speaker(), text = said_->text().toStdString();
    World([=](StandinClient& c) { c.Say(name, text); });
    said_->clear();
  };
  connect(say, &QPushButton::clicked, this, do_say);
  connect(said_, &QLineEdit::returnPressed, this, do_say);
  connect(im, &QPushButton::clicked, this, [this] {
    const std::string name = Speaker(), text = said_->text().toStdString();
    World([=](StandinClient& c) { c.Im(name, text); });
    said_->clear();
  });
}

// The IM windows, the Send Instant Message windows and the notice box.
void StandinWindow::AddClientWindows(QVBoxLayout* top) {
  auto* windows = new QGroupBox(QStringLiteral("Client windows"), this);
  auto* windows_layout = new QGridLayout(windows);
  ims_ = new QListWidget(windows);
  ims_->setAccessibleName(QStringLiteral("Instant-message windows"));
  ims_->setObjectName(QStringLiteral("ImWindows"));
  BandBars(ims_);
  send_ims_ = new QLabel(windows);
  notice_ = new QLabel(windows);
  dismiss_ = new QPushButton(QStringLiteral("Press OK on the notice"), windows);
  dismiss_->setObjectName(QStringLiteral("DismissNotice"));
  ims_->setWordWrap(true);
  ims_->setMinimumHeight(5 * fontMetrics().height());
  windows_layout->addWidget(new QLabel(QStringLiteral("Instant-message windows:"), windows), 0, 0, 1, 2);
  windows_layout->addWidget(ims_, 1, 0, 1, 2);
  windows_layout->addWidget(send_ims_, 2, 0, 1, 2);
  windows_layout->addWidget(notice_, 3, 0);
  windows_layout->addWidget(dismiss_, 3, 1);
  connect(dismiss_, &QPushButton::clicked, this,
          [this] { World([](StandinClient& c) { c.DismissNotice(); }); });
  top->addWidget(windows, 1);
}

// The client's failure modes: a hang, a notice, keywords ignored, rooms and
// screen names that come and go.
void StandinWindow::AddMisbehaviour(QGroupBox* faults, QGridLayout* grid) {
  hang_seconds_ = new QSpinBox(faults);
  hang_seconds_->setObjectName(QStringLiteral("HangSeconds"));
  // With a minimum of 1 a hang of zero length cannot be asked for; the values handed on run from
  // 1000 to 120000 ms.
  hang_seconds_->setRange(1, 120);
  hang_seconds_->setValue(6);
  hang_seconds_->setSuffix(QStringLiteral(" s"));
  hang_seconds_->setAccessibleName(QStringLiteral("Hang for, in seconds"));
  auto* hang = new QPushButton(QStringLiteral("Hang"), faults);
  hang->setObjectName(QStringLiteral("Hang"));
  // Kept as a member so that ShowHang can disable the button, and Refresh can tell from its state
  // whether the hang is already displayed.
  hang_ = hang;
  auto* notice = new QPushButton(QStringLiteral("Notice on next send"), faults);
  notice->setObjectName(QStringLiteral("NoticeOnNextSend"));
  auto* ignore = new QPushButton(QStringLiteral("Ignore keywords"), faults);
  ignore->setObjectName(QStringLiteral("IgnoreKeywords"));
  auto* close_room = new QPushButton(QStringLiteral("Close room"), faults);
  close_room->setObjectName(QStringLiteral("CloseRoom"));
  other_name_ = new QLineEdit(QStringLiteral("Lobby 13"), faults);
  other_name_->setAccessibleName(QStringLiteral("Room or screen name"));
  other_name_->setObjectName(QStringLiteral("OtherName"));
  auto* open_room = new QPushButton(QStringLiteral("Open room"), faults);
  open_room->setObjectName(QStringLiteral("OpenRoom"));
  auto* sign_on = new QPushButton(QStringLiteral("Sign on as"), faults);
  sign_on->setObjectName(QStringLiteral("SignOn"));
  auto* sign_off = new QPushButton(QStringLiteral("Sign off"), faults);
  sign_off->setObjectName(QStringLiteral("SignOff"));
  grid->addWidget(hang_seconds_, 0, 0);
  grid->addWidget(hang, 0, 1);
  grid->addWidget(notice, 0, 2);
  grid->addWidget(ignore, 0, 3);
  grid->addWidget(other_name_, 1, 0);
  grid->addWidget(open_room, 1, 1);
  grid->addWidget(sign_on, 1, 2);
  grid->addWidget(close_room, 1, 3);
  grid->addWidget(sign_off, 2, 3);
  grid->addWidget(new QLabel(QStringLiteral("(the name above is used for a room or a screen name)"), faults), 2, 0, 1, 3);
  connect(hang, &QPushButton::clicked, this, [this] {
    // With 6 in the box and the loop's clock at 10000, ms is 6000 and the hang is expected to end
    // at 16000. The max below keeps an earlier request that ends later.
    const Millis ms = hang_seconds_->value() * Millis{1000};
    // Said before the hang starts: while it lasts, a send to the client holds
    // this window's thread too.
    hang_asked_until_ = std::max(hang_asked_until_, loop_.Now() + ms);
    ShowHang(true);
    World([=](StandinClient& c) { c.Hang(ms); });
    // Looked at again when it should be over (it may last longer: a hang
    // started while one runs).
    QTimer::singleShot(static_cast<int>(ms) + 100, this, [this] { Refresh(); });
  });
  connect(notice, &QPushButton::clicked, this,
          [this] { World([](StandinClient& c) { c.NoticeOnNextSend(); }); });
  connect(ignore, &QPushButton::clicked, this,
          [this] { World([](StandinClient& c) { c.IgnoreKeywords(); }); });
  connect(close_room, &QPushButton::clicked, this,
          [this] { World([](StandinClient& c) { c.RoomClose(); }); });
  connect(open_room, &QPushButton::clicked, this, [this] {
    const std::string name = other_name_->text().toStdString();
    World([=](StandinClient& c) { c.RoomOpen(name); });
  });
  connect(sign_on, &QPushButton::clicked, this, [this] {
    const std::string name = other_name_->text().toStdString();
    World([=](StandinClient& c) { c.SignOn(name); });
  });
  connect(sign_off, &QPushButton::clicked, this,
          [this] { World([](StandinClient& c) { c.SignOff(); }); });
}

// As a real client does: keep only the end of each room's pane, and build a
// new IM window in steps (0 for neither); and a way back to Rovanta.
void StandinWindow::AddHabits(QGroupBox* faults, QGridLayout* grid) {
  auto* pane_limit = new QSpinBox(faults);
  pane_limit->setObjectName(QStringLiteral("PaneLimit"));
  // At the minimum, 0, the special text replaces number, prefix and suffix together: 0 reads "pane
  // uncapped", 500 reads "pane keeps 500 chars".
  pane_limit->setRange(0, 1 << 20);
  pane_limit->setSpecialValueText(QStringLiteral("pane uncapped"));
  pane_limit->setPrefix(QStringLiteral("pane keeps "));
  pane_limit->setSuffix(QStringLiteral(" chars"));
  pane_limit->setAccessibleName(QStringLiteral("Room pane keeps, in characters"));
  auto* im_build = new QSpinBox(faults);
  im_build->setObjectName(QStringLiteral("ImBuild"));
  im_build->setRange(0, 10000);
  im_build->setSpecialValueText(QStringLiteral("IMs built at once"));
  im_build->setPrefix(QStringLiteral("IMs built in steps of "));
  im_build->setSuffix(QStringLiteral(" ms"));
  im_build->setAccessibleName(QStringLiteral("IM windows built in steps of, in milliseconds"));
  grid->addWidget(pane_limit, 3, 0, 1, 2);
  grid->addWidget(im_build, 3, 2);
  // Connected to changes only, so the initial 0 is not sent to the client. The range starts at 0,
  // so the cast to an unsigned type never meets a negative number.
  connect(pane_limit, &QSpinBox::valueChanged, this, [this](int chars) {
    World([=](StandinClient& c) { c.SetPaneLimit(static_cast<std::size_t>(chars)); });
  });
  connect(im_build, &QSpinBox::valueChanged, this, [this](int ms) {
    World([=](StandinClient& c) { c.SetImBuild(Millis{ms}); });
  });
  auto* show_rovanta = new QPushButton(QStringLiteral("Show Rovanta"), faults);
  show_rovanta->setObjectName(QStringLiteral("ShowRovanta"));
  grid->addWidget(show_rovanta, 3, 3);
  // Not an action on the client, so it does not go through World; without a handler the button
  // does nothing.
  connect(show_rovanta, &QPushButton::clicked, this, [this] {
    if (on_show_rovanta_) on_show_rovanta_();
  });
}

// What the client did, line by line.
void StandinWindow::AddActivity(QVBoxLayout* top) {
  activity_ = new QListWidget(this);
  activity_->setObjectName(QStringLiteral("Activity"));
  activity_->setAccessibleName(QStringLiteral("What the client did"));
  BandBars(activity_);
  activity_->setMinimumHeight(8 * fontMetrics().height());
  top->addWidget(new QLabel(QStringLiteral("What the client did:"), this));
  top->addWidget(activity_, 2);
}

void StandinWindow::MoveOnScreen(QPoint place) {
  // Without a screen the limits are made from the requested place and the window's own size.
  const QRect room = screen() ? screen()->availableGeometry() : QRect(place, size());
  const int title = 2 * fontMetrics().height();  // the frame, before there is one to measure
  // QRect::right() is the last pixel inside, hence the + 1: on a screen from 0 to 1279 a window
  // 600 wide asked to stand at 900 goes to 1280 - 600 = 680. The outer max is applied last, so a
  // window larger than the screen keeps its top left corner visible and overflows to the right and
  // below.
  move(std::max(room.left(), std::min(place.x(), room.right() + 1 - width())),
       std::max(room.top(), std::min(place.y(), room.bottom() + 1 - height() - title)));
}

void StandinWindow::Attach(StandinClient& client) {
  // The client is not owned and has to stay alive as long as this window can refresh. Its state is
  // read later, from Qt's event loop, not during this call.
  client_ = &client;
  Changed();
}

void StandinWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // Runs while the close event is still being delivered, so the window has to outlive this call.
  if (on_closed_) on_closed_();
}

std::string StandinWindow::Speaker() const {
  // Surrounding blanks are dropped, so "  Bob " speaks as "Bob", and a name of blanks alone
  // becomes "Ann"; the result is never empty.
  const QString name = speaker_->currentText().trimmed();
  return name.isEmpty() ? std::string("Ann") : name.toStdString();
}

void StandinWindow::World(const std::function<void(StandinClient&)>& action) {
  // The action is handed to Dispatch as a copy inside the lambda, because the parameter is a
  // reference to the caller's temporary.
  if (!client_) return;
  // With Rovanta gone there is no program to take turns with.
  if (loop_.Ended()) action(*client_);
  else loop_.Dispatch([this, action] { action(*client_); });
  // Called directly, not through Changed, so the window is brought up to date even if the action
  // made the client report nothing.
  Refresh();
}

// Once the program has ended, only the button follows the hang; the label keeps the message that
// ProgramEnded put there.
void StandinWindow::ShowHang(bool hung) {
  if (hang_) hang_->setEnabled(!hung);
  if (!program_ended_) {
    rovanta_->setText(hung ? QStringLiteral("The client is hanging: it answers nothing.")
                           : QStringLiteral("Rovanta is running."));
  }
  // repaint() draws at once, whereas an ordinary update waits for the event loop, which may be
  // held up as soon as the hang begins. The return to normal can wait for that update.
  if (hung) rovanta_->repaint();
}

void StandinWindow::ProgramEnded() {
  if (program_ended_) return;
  // Set before Refresh is called, so that a ShowHang from there cannot overwrite the text below.
  // The check above makes a second call harmless to the list: the ending is noted once.
  program_ended_ = true;
  rovanta_->setText(QStringLiteral("Rovanta has ended. The client goes on; close this window to quit it."));
  Note(QStringLiteral("Rovanta has ended"));
  Refresh();
}

void StandinWindow::Note(const QString& text) {
  if (note_sink_) note_sink_(text);
  // The list keeps the latest 500 lines: the 501st pushes out row 0. takeItem gives up ownership
  // of the item, so it has to be deleted here. The sink has already been given the line and is not
  // affected by the limit.
  activity_->addItem(text);
  while (activity_->count() > 500) delete activity_->takeItem(0);
  activity_->scrollToBottom();
}

// The observer methods from here to ImHeld only write to the activity list; the pane and the other
// lists follow from Changed. A message "hi\r\nthere" is noted as "room <- hi / there".
void StandinWindow::Chat(const std::string& text) { Note("room <- " + OneLine(text)); }
void StandinWindow::ChatOther(const std::string& room, const std::string& text) {
  Note("room " + Q(room) + " <- " + OneLine(text));
}
void StandinWindow::Keyword(const std::string& text) { Note("keyword: " + OneLine(text)); }
void StandinWindow::ImSent(const std::string& to, const std::string& text) {
  Note("IM sent to " + OneLine(to) + ": " + OneLine(text));
}
void StandinWindow::Notice(const std::string& text) { Note("notice box: " + OneLine(text)); }
void StandinWindow::NoticeDismissed() { Note(QStringLiteral("notice box dismissed")); }
void StandinWindow::ImReply(const std::string& with, const std::string& text) {
  Note("IM reply to " + OneLine(with) + ": " + OneLine(text));
}
void StandinWindow::ImClosed(const std::string& with) {
  Note("IM window with " + OneLine(with) + " closed");
}
void StandinWindow::ImsSwitched(bool on) {
  Note(on ? QStringLiteral("instant messages switched on")
          : QStringLiteral("instant messages switched off"));
}
void StandinWindow::ImHeld(const std::string& from) {
  Note("IM from " + OneLine(from) + " held back (IMs are off)");
}

void StandinWindow::Changed() {
  // Many changes come in a burst; show them together once the burst is over.
  if (refresh_pending_) return;
  refresh_pending_ = true;
  // A zero timer fires when control is back in Qt's event loop. With the window as its context it
  // is dropped if the window is destroyed first.
  QTimer::singleShot(0, this, [this] { Refresh(); });
}

void StandinWindow::Refresh() {
  // Cleared before the early return and before the client is read: a flag left set would make
  // Changed ignore later reports, and a change arriving during the refresh can queue another one.
  refresh_pending_ = false;
  if (!client_) return;
  // Either sign is enough. The time asked for covers a hang the client does not report yet, and
  // Hung() covers one that outlasts that time.
  const bool hung = client_->desktop().Hung() || loop_.Now() < hang_asked_until_;
  // The button should be enabled exactly when there is no hang, so equality means the display is
  // out of date. ShowHang therefore runs at the change and not on each refresh.
  if (hang_ && hang_->isEnabled() == hung) ShowHang(hung);
  // Looks again every quarter of a second while the hang lasts, so its end is noticed without a
  // report from the client; going through Changed merges this with any refresh already queued.
  if (hung) QTimer::singleShot(250, this, [this] { Changed(); });
  const StandinClient& c = *client_;
  // Each line in the room refreshes the window: what stays the same is left
  // alone, so that only what changed is painted again.
  const auto set_text = [](QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
  };
  set_text(signed_on_, !c.Running()   ? QStringLiteral("Client not running")
                       : !c.SignedOn() ? QStringLiteral("Signed off")
                                       : "Signed on: " + Q(c.ScreenName()) +
                                             (c.ImsOn() ? "   (IMs on)" : "   (IMs off)"));
  // The first name is the top room, whose pane and people are shown below. With three rooms open
  // the label ends in "(+2 more)".
  const auto rooms = c.RoomNames();
  set_text(room_, rooms.empty() ? QStringLiteral("No chat room open")
                                : "Room: " + Q(rooms.front()) +
                                      (rooms.size() > 1 ? QString(" (+%1 more)").arg(rooms.size() - 1) : QString()));

  // The pane only grows while the same room stays on top: add just the new lines.
  const std::string pane = rooms.empty() ? std::string() : c.TopRoomPane();
  std::size_t from = 0;
  // True when the pane begins with what is already shown, which includes nothing shown yet.
  // Another room's text, or a pane that has lost its beginning to the limit, fails the test and is
  // rebuilt from the start.
  if (pane.compare(0, shown_pane_.size(), shown_pane_) == 0) {
    from = shown_pane_.size();
  } else {
    // Both are emptied together; otherwise the next comparison would be made against text the
    // widget no longer holds.
    pane_->clear();
    shown_pane_.clear();
  }
  // Only lines ended by CR LF are added. With "A\r\n" shown and "A\r\nB\r\n" in the pane, from
  // starts at 3, the end is found at 4, "B" is appended and from becomes 6.
  for (std::size_t end; (end = pane.find("\r\n", from)) != std::string::npos; from = end + 2) {
    pane_->append(QString::fromStdString(ChatLineToHtml(std::string_view(pane).substr(from, end - from))));
  }
  // Remembers just the part that was appended, so an unfinished last line is read again, whole,
  // once its CR LF has come.
  shown_pane_.assign(pane, 0, from);

  std::vector<std::string> people = c.TopRoomPeople();
  // The order counts in this comparison, so the same people in another order rebuild the list too.
  // Rebuilding loses the selection, which is why an equal list is left alone.
  if (people != shown_people_) {
    people_->clear();
    for (const std::string& person : people) people_->addItem(Q(person));
    shown_people_ = std::move(people);
  }

  QStringList ims;
  for (const auto& im : c.ImWindows()) {
    // The whole conversation, a line for each message.
    QStringList lines;
    const std::string& talk = im.conversation;
    // Unlike the pane, a last line without CR LF is shown. For "a\r\n\r\nb" the loop adds "a",
    // skips the empty line at 3, and adds "b" with end set to the size, 6; from then becomes 8,
    // past the end, and the loop stops.
    for (std::size_t from = 0; from < talk.size();) {
      std::size_t end = talk.find("\r\n", from);
      if (end == std::string::npos) end = talk.size();
      if (end > from) lines << "    " + OneLine(talk.substr(from, end - from));
      from = end + 2;
    }
    ims << "with " + OneLine(im.with) + ":\n" + lines.join(QLatin1Char('\n'));
  }
  // Each window is one item holding its whole conversation, so one new message rebuilds all the
  // items.
  if (ims != shown_ims_) {
    ims_->clear();
    ims_->addItems(ims);
    shown_ims_ = std::move(ims);
  }
  set_text(send_ims_, QString("Send Instant Message windows open: %1").arg(c.SendImWindows()));
  set_text(notice_, c.NoticeShown() ? QStringLiteral("Notice box: shown") : QStringLiteral("Notice box: none"));
  // The button can be pressed only while the client shows a notice.
  dismiss_->setEnabled(c.NoticeShown());
}

}  // namespace rovanta
