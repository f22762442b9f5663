/*
 * Builds the program's windows from layout tables and turns what the user does in them into
 * FormEvents calls. FormView holds what they share: the lookup of controls by name, dragging, and
 * closing. MainView, PanelView and LogView create their widgets from the form's control list and
 * enter them in controls_, which the later calls search. Captions, texts and log rows come in
 * through methods, while clicks, typing and close requests go out through events_. A close request
 * does not close a window: that takes CloseForGood().
 */
#include "qt/form_views.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include "program/shell/look.h"
#include "program/shell/spoken.h"
#include "qt/accessible.h"
#include "qt/no_taskbar_entry.h"
#include "qt/pointer_state.h"

namespace rovanta {

namespace {

QRect PixelRect(const layout::Rect& r) {
  return QRect(layout::Pixels(r.left), layout::Pixels(r.top), layout::Pixels(r.width),
               layout::Pixels(r.height));
}

QString Text(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QColor Colour(layout::Rgb c) { return QColor(c.r, c.g, c.b); }

// Null when the widget's window is not a FormView.
FormView* FormOf(QWidget* widget) { return dynamic_cast<FormView*>(widget->window()); }

// The log window's headings, each over its list.
namespace log_window = controls::log_window;
constexpr std::pair<std::string_view, std::string_view> kHeadings[] = {
    {log_window::kSourceHeading, log_window::kSources},
    {log_window::kNameHeading, log_window::kNames},
    {log_window::kMessageHeading, log_window::kMessages},
};

}  // namespace

QFont MakeFont(const layout::Font& font, const layout::Font& fallback) {
  // An empty family hands over to the fallback as a whole, its size included: a font with no
  // family and 12 points takes the fallback's points, not 12. If both are empty, the application's
  // font is returned unchanged.
  const layout::Font& chosen = font.family.empty() ? fallback : font;
  QFont result = QApplication::font();
  if (chosen.family.empty()) return result;
  // The designed face, else the first of its twins the machine has.
  QStringList families{Text(chosen.family)};
  // Qt tries the families in the order listed, so the designed face has to stay first. The style
  // hint guides the choice when none of them is there.
  if (const look::FaceTwins* row = look::TwinsOf(chosen.family)) {
    for (std::string_view twin : row->twins)
      if (!twin.empty()) families << Text(twin);
    result.setStyleHint(row->serif ? QFont::Serif : QFont::SansSerif);
  }
  result.setFamilies(families);
  result.setPointSizeF(chosen.points);
  // The result began as the application's font, whose weight would otherwise carry over.
  result.setWeight(QFont::Normal);
  return result;
}

ControlLabel::ControlLabel(const layout::Control& control, const QFont& font, FormId form,
                           FormEvents& events, QWidget* parent)
    : QLabel(parent), name_(control.name), designed_(font), form_(form), events_(events) {
  setObjectName(Text(control.name));
  // Plain text keeps a caption with "<" in it from being read as markup.
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setWordWrap(false);
  // Without tracking, Qt reports moves only while a button is held, and MouseMove would not be
  // sent for mere hovering.
  setMouseTracking(true);
  setGeometry(PixelRect(control.rect));
  if (const spoken::ControlWords* words = spoken::FindControl(form, control.name)) {
    // Set before the accessible name: a name change is announced to Qt's accessibility layer,
    // which may build the LabelAccessible then and there, with its role taken from Pressable().
    pressable_ = words->pressable;
    setAccessibleName(Text(words->name));
    setAccessibleDescription(Text(words->description));
  }
  // Tab reaches the label, but a mouse click does not move the focus to it.
  if (pressable_) setFocusPolicy(Qt::TabFocus);
  // Comes after setGeometry(), because the caption is fitted to the label's width.
  SetCaption(Text(control.caption));
}

// Keys and the screen reader's press action meet here. Mouse clicks do not pass through, so a
// label that is not pressable still sends Click for the mouse.
void ControlLabel::Press() {
  if (pressable_) events_.Click(form_, name_);
}

void ControlLabel::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (pressable_ && event->modifiers() == Qt::NoModifier &&
      (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
    event->accept();
    Press();
    return;
  }
  // Keys not used here go on to the form, which handles Escape and Alt+F4.
  QLabel::keyPressEvent(event);
}

// The focused button-label is framed, as a focused button is.
void ControlLabel::paintEvent(QPaintEvent* event) {
  // The frame is drawn after the text, so that it lies on top.
  QLabel::paintEvent(event);
  if (!hasFocus()) return;
  QStylePainter painter(this);
  QStyleOptionFocusRect frame;
  frame.initFrom(this);
  frame.backgroundColor = palette().color(QPalette::Window);
  painter.drawPrimitive(QStyle::PE_FrameFocusRect, frame);
}

void ControlLabel::SetCaption(const QString& caption) {
  // Each fit starts from the designed font, not from the current one, so a label shrunk for a long
  // caption gets its size back when a short one follows.
  QFont fitted = designed_;
  const auto fits = [&](double points) {
    fitted.setPointSizeF(points);
    return QFontMetricsF(fitted).horizontalAdvance(caption) <= width();
  };
  // The size found is set once more, because the trials leave `fitted` at whichever size was tried
  // last.
  fitted.setPointSizeF(
      look::FittedSize(designed_.pointSizeF(), look::kSmallestCaptionPoints, 0.25, fits));
  setFont(fitted);
  setText(caption);
}

void ControlLabel::mousePressEvent(QMouseEvent* event) {
  // Accepting keeps the press from travelling on to the form, which would report a second
  // MouseDown with an empty name.
  event->accept();
  pressed_ = true;
  // The position is noted before MouseDown goes out, since the answer to it may be BeginDrag(),
  // which works from the last press.
  if (FormView* form = FormOf(this)) form->NotePress(event->globalPosition().toPoint());
  events_.MouseDown(form_, name_);
}

void ControlLabel::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  events_.MouseMove(form_, name_);
}

void ControlLabel::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // A click needs a press that began on this label and a left release inside it; Qt sends the
  // release here even if the pointer has left. On a label 100 pixels wide, a release at x 99
  // counts and one at x 100 does not.
  const bool click = pressed_ && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
  pressed_ = false;
  if (click) events_.Click(form_, name_);
}

FormView::FormView(const layout::Form& form, FormEvents& events, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), form_(form), events_(events) {
  setObjectName(Text(FormName(form.id)));
  setWindowTitle(Text(form.caption));
  setGeometry(PixelRect(form.rect));
  setFont(MakeFont(form.font, layout::kDefault));
  setMouseTracking(true);
  // Done before the derived constructors make their controls, so the first interface asked for a
  // label is already a LabelAccessible.
  InstallAccessible();
  new NoTaskbarEntry(this);
}

void FormView::SetCaption(std::string_view control, const std::string& caption) {
  // A name that is unknown, or belongs to something other than a label, is passed over.
  if (auto* label = dynamic_cast<ControlLabel*>(Control(control)))
    label->SetCaption(QString::fromStdString(caption));
}

// Finds only what the derived constructors entered: null for an unknown name and for a control
// whose kind the view skips.
QWidget* FormView::Control(std::string_view name) const {
  auto found = controls_.find(name);
  return found == controls_.end() ? nullptr : found->second;
}

void FormView::BeginDrag() {
  // A tap (press and release in the same instant) has nothing to drag: the
  // window manager's move would start after the release and follow the
  // pointer until the next click.
  if (!LeftButtonHeld()) return;
  // Where the platform can move the window itself, nothing more is done here. The manual drag
  // below is for when startSystemMove() declines.
  if (QWindow* window = windowHandle(); window && window->startSystemMove()) return;
  if (manual_drag_) return;
  manual_drag_ = true;
  // With a press at (250, 140) and the window at (200, 100), the offset is (50, 40). When the
  // pointer reaches (300, 160), eventFilter() moves the window to (250, 120). A second call during
  // a drag returns above, and so keeps this offset.
  drag_offset_ = last_press_global_ - pos();
  // The filter sits on the application because the press may belong to a label, which then
  // receives the moves instead of the form.
  qApp->installEventFilter(this);
}

void FormView::EndManualDrag() {
  manual_drag_ = false;
  qApp->removeEventFilter(this);
}

bool FormView::eventFilter(QObject* watched, QEvent* event) {
  // Watch the events on their way to the widgets, not to the window, so that
  // Qt's own bookkeeping of the press stays right.
  if (!manual_drag_ || !watched->isWidgetType()) return false;
  switch (event->type()) {
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // A move with no button held means the release was not seen here. The drag ends, and the
      // move goes on to its widget.
      if (mouse->buttons() == Qt::NoButton) {
        EndManualDrag();
        return false;
      }
      move(mouse->globalPosition().toPoint() - drag_offset_);
      return true;
    }
    case QEvent::MouseButtonRelease:
      // Returning true withholds the release from the widget below, so the end of a drag does not
      // count as a click.
      EndManualDrag();
      return true;
    default:
      return false;
  }
}

void FormView::StayOnTop() {
  if (windowFlags() & Qt::WindowStaysOnTopHint) return;
  // Read before the flag changes, so that a window not shown stays that way.
  const bool shown = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  if (shown) show();  // changing the flags hides the window
}

void FormView::CloseForGood() {
  // Must be set before close(), which runs closeEvent() at once and would be refused there.
  closing_for_good_ = true;
  // Otherwise the filter would stay on the application after the window closed.
  if (manual_drag_) EndManualDrag();
  close();
}

void FormView::mousePressEvent(QMouseEvent* event) {
  event->accept();
  pressed_ = true;
  NotePress(event->globalPosition().toPoint());
  // The empty name stands for the form itself; labels accept their own presses, so these fall on
  // the bare surface.
  events_.MouseDown(form_.id, {});
}

void FormView::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  events_.MouseMove(form_.id, {});
}

void FormView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  const bool click = pressed_ && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
  pressed_ = false;
  if (click) events_.Click(form_.id, {});
}

void FormView::keyPressEvent(QKeyEvent* event) {
  const bool escape = event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier;
  const bool alt_f4 = event->key() == Qt::Key_F4 && event->modifiers() == Qt::AltModifier;
  // Escape closes every window but the main one, which it would end.
  if ((escape && id() != FormId::Form1) || alt_f4) {
    event->accept();
    events_.SystemClose(id());
    return;
  }
  QWidget::keyPressEvent(event);
}

void FormView::closeEvent(QCloseEvent* event) {
  if (closing_for_good_) {
    event->accept();
    return;
  }
  // Any close but CloseForGood() is refused and passed on as a request.
  event->ignore();
  events_.SystemClose(form_.id);
}

void FormView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  auto* change = static_cast<QWindowStateChangeEvent*>(event);
  // Only leaving the minimised state counts, whether for the normal or the maximised one.
  // Minimising has no such old state and reports nothing.
  if ((change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized))
    events_.Restored(form_.id);
}

MainView::MainView(const layout::Form& form, FormEvents& events)
    : FormView(form, events, nullptr), background_(QStringLiteral(":/background.bmp")) {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Colour(layout::kMainBack));
  palette.setColor(QPalette::WindowText, Colour(layout::kMainBack));
  setPalette(palette);
  setAutoFillBackground(true);
  setWindowIcon(QIcon(QStringLiteral(":/icon.png")));

  QPalette label_palette = palette;
  // The labels need a text colour of their own: the form's is its background colour, and text
  // inheriting it would not show.
  label_palette.setColor(QPalette::WindowText, Colour(layout::kMainLabelText));
  for (const layout::Control& control : form.controls) {
    auto* label = new ControlLabel(control, MakeFont(control.font, form.font), form.id, events, this);
    label->setPalette(label_palette);
    // The form owns the label as its Qt parent; controls_ only points to it.
    controls_.emplace(std::string(control.name), label);
  }
}

// The three counters are spoken as one text, held by the minutes label. Whichever of them changes,
// all three captions are read back and composed anew, so the caption has to be set first. A
// counter that is not there is read as empty.
void MainView::SetCounter(std::string_view control, const std::string& caption) {
  SetCaption(control, caption);
  namespace main_window = controls::main_window;
  QWidget* minutes = Control(main_window::kMinutes);
  const auto shown = [this](std::string_view name) {
    auto* label = dynamic_cast<QLabel*>(Control(name));
    return label ? label->text().toStdString() : std::string();
  };
  if (!minutes) return;
  const QString said = QString::fromStdString(spoken::Counters(
      shown(main_window::kDays), shown(main_window::kHours), shown(main_window::kMinutes)));
  // Setting a name announces a change, so an equal one is left alone.
  if (minutes->accessibleName() != said) minutes->setAccessibleName(said);
}

void MainView::keyPressEvent(QKeyEvent* event) {
  const bool menu_key = event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier;
  const bool shift_f10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
  if (menu_key || shift_f10) {
    event->accept();
    // The callback, if there is one, runs before the Click on the options control, so whoever
    // handles that Click can already know that it came from the keyboard.
    if (on_menu_key_) on_menu_key_();
    events_.Click(id(), std::string(controls::main_window::kOptions));
    return;
  }
  FormView::keyPressEvent(event);
}

void MainView::BringBack() {
  // showNormal() would also undo a maximised state, so it is used only for a minimised window.
  if (windowState() & Qt::WindowMinimized) showNormal();
  else show();
  raise();
  activateWindow();
}

void MainView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Drawn unscaled from the top left corner; whatever it does not cover keeps the palette's
  // background.
  painter.drawPixmap(0, 0, background_);
}

PanelView::PanelView(const layout::Form& form, FormEvents& events, QWidget* owner)
    : FormView(form, events, owner) {
  for (const layout::Control& control : form.controls) {
    QWidget* widget = nullptr;
    if (control.kind == layout::Kind::TextBox) {
      text_ = new QLineEdit(this);
      widget = text_;
      // Every edit the user makes is the setting at once; there is no commit.
      connect(text_, &QLineEdit::textEdited, this, [this](const QString& text) {
        events_.TypeText(id(), text.toStdString());
      });
      // Enter in a panel is its OK.
      connect(text_, &QLineEdit::returnPressed, this,
              [this] { events_.Click(id(), std::string(controls::panel::kOk)); });
      text_->setAccessibleName(Text(spoken::PanelPrompt(form.id)));
    } else if (control.kind == layout::Kind::Button) {
      auto* button = new QPushButton(Text(control.caption), this);
      widget = button;
      connect(button, &QPushButton::clicked, this,
              [this, name = std::string(control.name)] { events_.Click(id(), name); });
      button->setAccessibleDescription(QStringLiteral("Closes the panel; what was typed is kept"));
    } else {
      // Other kinds get no widget, so Control() returns null for them.
      continue;
    }
    widget->setObjectName(Text(control.name));
    widget->setGeometry(PixelRect(control.rect));
    widget->setFont(MakeFont(control.font, form.font));
    controls_.emplace(std::string(control.name), widget);
  }
}

void PanelView::Open() {
  show();
  raise();
  activateWindow();
  if (text_) {
    text_->setFocus(Qt::OtherFocusReason);
    text_->selectAll();
  }
}

void PanelView::SetText(const std::string& text) {
  const QString value = QString::fromStdString(text);
  // If the text just typed comes back through here, it is equal and left alone. setText() would
  // put the caret at the end, even while the user is editing in the middle.
  if (text_ && text_->text() != value) text_->setText(value);  // emits no textEdited
}

LogView::LogView(const layout::Form& form, FormEvents& events, QWidget* owner)
    : FormView(form, events, owner) {
  for (const layout::Control& control : form.controls) {
    QWidget* widget = nullptr;
    if (control.kind == layout::Kind::Label) {
      controls_.emplace(std::string(control.name),
                        new ControlLabel(control, MakeFont(control.font, form.font), form.id,
                                         events, this));
      continue;
    } else if (control.kind == layout::Kind::List) {
      auto* list = new QListWidget(this);
      // Row n of every list belongs to the same entry, so no list may be sorted by itself.
      list->setSortingEnabled(false);
      list->setObjectName(Text(control.name));
      list->setWordWrap(false);
      list->setUniformItemSizes(true);
      lists_.push_back(list);
      widget = list;
      // Named by its heading, which labels it.
      for (const auto& [heading, listed] : kHeadings) {
        if (listed != control.name) continue;
        // The heading is found only if it stands before its list in the form's controls, since
        // Control() knows just the widgets made so far.
        if (auto* label = dynamic_cast<QLabel*>(Control(heading))) {
          list->setAccessibleName(label->text());
          label->setBuddy(list);
        }
      }
    } else {
      continue;
    }
    widget->setGeometry(PixelRect(control.rect));
    widget->setFont(MakeFont(control.font, form.font));
    controls_.emplace(std::string(control.name), widget);
  }
  // One row height for all: the tallest line of the lists' fonts, so that a
  // mark drawn from a fallback font makes no row taller than its neighbours.
  for (QListWidget* list : lists_)
    row_height_ = std::max(row_height_, QFontMetrics(list->font()).height() + 2);
  // Scrolling or choosing a row in one list carries over to the others. The echo dies out: a
  // scroll bar emits nothing when set to the value it has, and rows are compared first.
  for (QListWidget* list : lists_) {
    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
      for (QListWidget* other : lists_) other->verticalScrollBar()->setValue(value);
    });
    connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
      for (QListWidget* other : lists_)
        if (other->currentRow() != row) other->setCurrentRow(row);
    });
  }
}

void LogView::AddRow(std::string_view name, const std::string& field) {
  QListWidget* list = List(name);
  auto* item = new QListWidgetItem(QString::fromStdString(look::LogRowText(field)));
  // The entry's own text, for whoever reads the row, and what a reader says
  // of it (not the marks that keep it on one row).
  item->setData(Qt::UserRole, QString::fromStdString(field));
  item->setData(Qt::AccessibleTextRole, QString::fromStdString(spoken::LogField(field)));
  // The width comes from the text, plus 8 pixels, so a long entry can be scrolled sideways; the
  // shared height keeps the rows of the lists level.
  item->setSizeHint(
      QSize(QFontMetrics(list->font()).horizontalAdvance(item->text()) + 8, row_height_));
  list->addItem(item);
}

QListWidget* LogView::List(std::string_view name) const {
  return dynamic_cast<QListWidget*>(Control(name));
}

// Adds one row to each list, which keeps row n the same entry in all of them. The layout must hold
// all three lists, as their pointers are used directly.
void LogView::Add(const std::string& source, const std::string& name,
                  const std::string& message) {
  AddRow(controls::log_window::kNames, name);
  AddRow(controls::log_window::kMessages, message);
  AddRow(controls::log_window::kSources, source);
}

void LogView::DropOldest(std::size_t rows) {
  for (std::string_view name :
       {controls::log_window::kNames, controls::log_window::kMessages, controls::log_window::kSources}) {
    QListWidget* list = List(name);
    // takeItem() hands the item over to the caller, hence the delete. Asking for 5 of 3 rows
    // removes 3 and stops.
    for (std::size_t i = 0; i < rows && list->count() > 0; ++i) delete list->takeItem(0);
  }
}

void LogView::Open() {
  // Brings forward a window that is already shown; it does not show one itself.
  activateWindow();
  QListWidget* messages = List(controls::log_window::kMessages);
  if (messages) messages->setFocus(Qt::OtherFocusReason);
}

void LogView::Clear() {
  List(controls::log_window::kNames)->clear();
  List(controls::log_window::kMessages)->clear();
  List(controls::log_window::kSources)->clear();
}

// `first` is the index of the first new row. With 10 rows and 7, rows 7, 8 and 9 turn bold and row
// 7 is scrolled to the top. kNoNewEntries leaves no row marked.
void LogView::MarkNew(std::size_t first) {
  for (QListWidget* list : lists_) {
    for (int row = 0; row < list->count(); ++row) {
      QListWidgetItem* item = list->item(row);
      const bool is_new = first != UserInterface::kNoNewEntries && static_cast<std::size_t>(row) >= first;
      // Starting from the list's own font means that a later call takes the bold off rows no
      // longer new.
      QFont font = list->font();
      font.setBold(is_new);
      item->setFont(font);
      item->setData(Qt::AccessibleDescriptionRole, is_new ? QStringLiteral("new") : QVariant());
    }
    // When `first` equals the count there is no such row, and the list stays where it is.
    if (first < static_cast<std::size_t>(list->count()))
      list->scrollToItem(list->item(static_cast<int>(first)), QAbstractItemView::PositionAtTop);
  }
}

}  // namespace rovanta
