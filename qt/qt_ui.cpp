#include "qt/qt_ui.h"

#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>
#include <QSystemTrayIcon>

#include "program/messages/message_log.h"
#include "program/shell/controls.h"
#include "program/shell/layout.h"
#include "program/shell/program.h"
#include "program/shell/look.h"
#include "program/shell/spoken.h"
#include "qt/no_taskbar_entry.h"

namespace rovanta {

namespace {

QString Text(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

QtUi::QtUi(QtLoop& loop) : loop_(loop), alive_(std::make_unique<QObject>()) {}

QtUi::~QtUi() {
  away_keys_.reset();
  away_panel_.reset();
  alive_.reset();  // no notice closed from here on shows the next
  for (auto& [id, view] : views_) view->CloseForGood();
  // The main window owns the others: they go first.
  for (auto& [id, view] : views_)
    if (id != FormId::Form1) view.reset();
  views_.clear();
}

FormView* QtUi::View(FormId form) const {
  auto found = views_.find(form);
  return found == views_.end() ? nullptr : found->second.get();
}

// The cast holds because Ensure makes a MainView for Form1, and a null pointer stays null through
// it.
MainView* QtUi::Main() const { return static_cast<MainView*>(View(FormId::Form1)); }

// Forms that are not panels give null, so callers can use this both as a test and as a lookup.
PanelView* QtUi::Panel(FormId panel) const {
  return layout::IsPanel(panel) ? static_cast<PanelView*>(View(panel)) : nullptr;
}

LogView* QtUi::Log() const { return static_cast<LogView*>(View(FormId::Form9)); }

FormView* QtUi::Ensure(FormId form) {
  if (FormView* view = View(form)) return view;
  const layout::Form* design = layout::FindForm(form);
  if (!design) return nullptr;  // Form2 holds only the menu
  std::unique_ptr<FormView> view;
  QWidget* owner = form == FormId::Form1 ? nullptr : Ensure(FormId::Form1);
  if (form == FormId::Form1) {
    auto main = std::make_unique<MainView>(*design, Events());
    // Closing the main window by hand must end the application, not just hide it.
    main->setAttribute(Qt::WA_QuitOnClose, true);
    // Its status tooltip shows while another program's window is active, the
    // usual case (the chat client's).
    main->setAttribute(Qt::WA_AlwaysShowToolTips, true);
    main->SetMenuKeyHandler([this] { menu_by_key_ = true; });
    if (program_) {
      for (const layout::Control& control : design->controls)
        main->SetCounter(control.name, program_->Caption(form, control.name));
    }
    view = std::move(main);
  } else if (form == FormId::Form9) {
    auto log = std::make_unique<LogView>(*design, Events(), owner);
    if (program_) {
      const MessageLog& entries = program_->Log();
      for (std::size_t i = 0; i < entries.Count(); ++i)
        log->Add(entries.Source(i), entries.Name(i), entries.Message(i));
    }
    if (new_from_ != kNoNewEntries) log->MarkNew(new_from_);
    view = std::move(log);
  } else {
    auto panel = std::make_unique<PanelView>(*design, Events(), owner);
    if (program_) panel->SetText(program_->PanelText(form));
    view = std::move(panel);
  }
  FormView* raw = view.get();
  views_.emplace(form, std::move(view));
  if (form == FormId::Form1) {
    AddTrayIcon();
    AddAwayAccess(tray_menu_.get(), *raw);
  }
  return raw;
}

void QtUi::AddTrayIcon() {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  tray_ = std::make_unique<QSystemTrayIcon>(QIcon(QStringLiteral(":/icon.png")));
  tray_->setToolTip(TrayTip());
  tray_menu_ = std::make_unique<QMenu>();
  // "w": the command menu below takes "s" ("idle settings").
  QAction* show = tray_menu_->addAction(QStringLiteral("Sho&w"));
  show->setObjectName(QStringLiteral("show"));
  QObject::connect(show, &QAction::triggered, tray_menu_.get(), [this] {
    if (MainView* main = Main()) main->BringBack();
  });
  if (login_start_.on && login_start_.set) {
    // A tick shows whether it is on, as the desktop has it when the menu opens.
    QAction* login = tray_menu_->addAction(QStringLiteral("Start at &login"));
    login->setObjectName(QStringLiteral("loginstart"));
    login->setCheckable(true);
    login->setChecked(login_start_.on());
    QObject::connect(tray_menu_.get(), &QMenu::aboutToShow, login,
                     [this, login] { login->setChecked(login_start_.on()); });
    QObject::connect(login, &QAction::triggered, login, [this, login](bool on) {
      std::string trouble;
      if (!login_start_.set(on, trouble)) Notice(std::string(layout::kMessageBoxCaption), trouble);
      login->setChecked(login_start_.on());
    });
  }
  if (program_) {
    tray_menu_->addSeparator();
    BuildMenu(tray_menu_.get(), program_->Menu());
  }
  tray_->setContextMenu(tray_menu_.get());
  // The summary on the user's return: its click opens the log.
  QObject::connect(tray_.get(), &QSystemTrayIcon::messageClicked, tray_.get(), [this] {
    if (program_) loop_.Dispatch([this] { program_->NotificationChosen(); });
  });
  QObject::connect(tray_.get(), &QSystemTrayIcon::activated, tray_.get(),
                   [this](QSystemTrayIcon::ActivationReason reason) {
                     if (reason != QSystemTrayIcon::Trigger &&
                         reason != QSystemTrayIcon::DoubleClick)
                       return;
                     if (MainView* main = Main()) main->BringBack();
                   });
  tray_->show();
}

void QtUi::LoadForm(FormId form) { Ensure(form); }

void QtUi::ShowForm(FormId form) {
  FormView* view = Ensure(form);
  if (!view) return;
  if (PanelView* panel = Panel(form)) {
    panel->Open();
    return;
  }
  if (form == FormId::Form9) KeepOffMainControls(*view);
  if (view->windowState() & Qt::WindowMinimized) view->showNormal();
  else view->show();
  view->raise();
  // The log window is opened only at the user's asking: it takes the keyboard.
  if (form == FormId::Form9) Log()->Open();
}

// The log window and the boxes open where they would not hide the main
// window's controls (all stay on top), on the main window's screen.
void QtUi::KeepOffMainControls(QWidget& view) {
  MainView* main = Main();
  if (!main || !main->isVisible()) return;
  const auto box = [](const QRect& r) { return look::Box{r.x(), r.y(), r.width(), r.height()}; };
  const QRect main_place = main->frameGeometry();
  std::vector<look::Box> controls;
  for (const layout::Control& control : layout::kForm1Controls) {
    QWidget* label = main->Control(control.name);
    if (!label) continue;
    const QRect on_screen(label->mapToGlobal(QPoint(0, 0)), label->size());
    const QRect shown = on_screen.intersected(main_place);
    if (!shown.isEmpty()) controls.push_back(box(shown));
  }
  QScreen* screen = main->screen();
  if (!screen) return;
  const look::Box placed = look::PlaceBeside(box(view.frameGeometry()), box(main_place), controls,
                                             box(screen->availableGeometry()));
  view.move(placed.left + view.x() - view.frameGeometry().x(),
            placed.top + view.y() - view.frameGeometry().y());
}

// Uses View, not Ensure: a form that was never loaded is not created just to be hidden.
void QtUi::HideForm(FormId form) {
  if (FormView* view = View(form)) view->hide();
}

void QtUi::MinimiseForm(FormId form) {
  if (FormView* view = View(form)) view->showMinimized();
}

// Loads the form if need be, since the request is not stored anywhere and would be lost without a
// view to hold it.
void QtUi::StayOnTop(FormId form) {
  if (FormView* view = Ensure(form)) view->StayOnTop();
}

void QtUi::DragForm(FormId form) {
  if (FormView* view = View(form)) view->BeginDrag();
}

// With the status "Busy" this gives the message box caption followed by ": Busy"; with no status,
// the caption alone.
QString QtUi::TrayTip() const {
  QString tip = Text(layout::kMessageBoxCaption);
  if (!status_.empty()) tip += QStringLiteral(": ") + QString::fromStdString(status_);
  return tip;
}

void QtUi::CaptionChanged(FormId form, std::string_view control, const std::string& caption) {
  // While there is a status the title label shows it; the program's title
  // comes back when it goes.
  if (form == FormId::Form1 && control == controls::main_window::kTitle && !status_.empty())
    return;
  if (form == FormId::Form1) {
    if (MainView* main = Main()) main->SetCounter(control, caption);
    return;
  }
  if (FormView* view = View(form)) view->SetCaption(control, caption);
}

void QtUi::StatusChanged(const std::string& status) {
  status_ = status;
  if (tray_) tray_->setToolTip(TrayTip());
  MainView* main = Main();
  if (!main) return;
  main->setToolTip(QString::fromStdString(status));
  if (status.empty() && !program_) return;
  main->SetCounter(controls::main_window::kTitle,
                   status.empty() ? program_->Caption(FormId::Form1, controls::main_window::kTitle)
                                  : std::string(Program::StatusTitle(status)));
}

void QtUi::PanelTextChanged(FormId panel, const std::string& text) {
  if (PanelView* view = Panel(panel)) view->SetText(text);
}

void QtUi::PopupMenu(std::span<const MenuItem> rows) {
  if (closed_) return;
  // Form2's menu is built once, from the one table, and kept like the form.
  if (!menu_) {
    menu_ = std::make_unique<QMenu>();
    menu_->setObjectName(QStringLiteral("file"));
    BuildMenu(menu_.get(), rows);
  }
  // Opened by a key, it opens at the main window, on its first row; by the
  // mouse, at the pointer.
  MainView* main = Main();
  if (std::exchange(menu_by_key_, false) && main && main->isVisible()) {
    menu_->popup(main->mapToGlobal(QPoint(0, main->height())));
    if (!menu_->actions().isEmpty()) menu_->setActiveAction(menu_->actions().front());
    return;
  }
  menu_->popup(QCursor::pos());
}

void QtUi::BuildMenu(QMenu* root, std::span<const MenuItem> rows) {
  std::map<std::string_view, QMenu*> menus;
  auto has_children = [&](std::string_view name) {
    for (const MenuItem& row : rows)
      if (row.parent == name) return true;
    return false;
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const MenuItem& row = rows[i];
    if (row.parent.empty()) {
      menus[row.name] = root;
      continue;
    }
    QMenu* parent = menus.count(row.parent) ? menus[row.parent] : root;
    // A letter of its own to type in the open menu.
    const QString caption = QString::fromStdString(spoken::MenuCaption(rows, i));
    if (has_children(row.name)) {
      QMenu* submenu = parent->addMenu(caption);
      submenu->setObjectName(Text(row.name));
      menus[row.name] = submenu;
    } else {
      QAction* action = parent->addAction(caption);
      action->setObjectName(Text(row.name));
      QObject::connect(action, &QAction::triggered, root, [this, name = std::string(row.name)] {
        loop_.Post([this, name] {
          if (program_) program_->ChooseMenuItem(name);
        });
      });
    }
  }
}

void QtUi::MessageBox(const std::string& caption, const std::string& text) {
  if (closed_) return;
  // Owned by the main window, as every other window of the program.
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption),
                  QString::fromStdString(text), QMessageBox::Ok, Main());
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  // Above the main window, which stays on top of everything else.
  box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  new NoTaskbarEntry(&box);
  PlaceBox(box);
  box_ = &box;
  box.exec();
  box_ = nullptr;
  // The program may have ended while the box was up; the handler must not go on.
  if (loop_.Ended()) throw ProgramEnded{};
}

// Beside the main window, off its controls, where the window manager would
// centre it over them.
void QtUi::PlaceBox(QMessageBox& box) {
  box.adjustSize();
  KeepOffMainControls(box);
}

void QtUi::Notice(const std::string& caption, const std::string& text) {
  if (closed_) return;
  // One at a time, in the order they came: a second would stand on the first.
  waiting_notices_.emplace_back(caption, text);
  ShowNextNotice();
}

void QtUi::ShowNextNotice() {
  std::erase_if(notices_, [](const QPointer<QMessageBox>& box) { return box.isNull(); });
  if (closed_ || !notices_.empty() || waiting_notices_.empty()) return;
  const auto [caption, text] = waiting_notices_.front();
  waiting_notices_.pop_front();
  // Not modal and shown without taking the keyboard: a panel being typed in
  // keeps it, and the program goes on. A click on OK closes it.
  auto* box = new QMessageBox(QMessageBox::NoIcon, QString::fromStdString(caption),
                              QString::fromStdString(text), QMessageBox::Ok, Main());
  box->setTextFormat(Qt::PlainText);
  box->setWindowModality(Qt::NonModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setAttribute(Qt::WA_ShowWithoutActivating);
  box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  new NoTaskbarEntry(box);
  QObject::connect(box, &QObject::destroyed, alive_.get(), [this] {
    QMetaObject::invokeMethod(alive_.get(), [this] { ShowNextNotice(); }, Qt::QueuedConnection);
  });
  notices_.push_back(box);
  PlaceBox(*box);
  box->show();
}

void QtUi::AlreadyRunning() {
  // Two starts at once give one box.
  for (const QPointer<QMessageBox>& box : notices_)
    if (box && box->text() == QLatin1String(kAlreadyRunning)) return;
  for (const auto& [caption, text] : waiting_notices_)
    if (text == kAlreadyRunning) return;
  Notice(std::string(layout::kMessageBoxCaption), kAlreadyRunning);
}

void QtUi::LogEntryAdded(const std::string& source, const std::string& name,
                         const std::string& message) {
  Ensure(FormId::Form9);
  Log()->Add(source, name, message);
}

void QtUi::LogCleared() {
  if (LogView* log = Log()) log->Clear();
}

void QtUi::AddAwayAccess(QMenu* tray_menu, QWidget& main) {
  if (tray_menu != nullptr) {
    // Below the command menu, whose rows stay where they are.
    tray_menu->addSeparator();
    QAction* away = tray_menu->addAction(QStringLiteral("Away &by itself..."));
    away->setObjectName(QStringLiteral("awaysettings"));
    away->setShortcut(QKeySequence(QLatin1String(kAwayKeys)));
    QObject::connect(away, &QAction::triggered, tray_menu, [this] { OpenAwayPanel(); });
  }
  away_keys_ = std::make_unique<QShortcut>(QKeySequence(QLatin1String(kAwayKeys)), &main);
  away_keys_->setContext(Qt::ApplicationShortcut);
  QObject::connect(away_keys_.get(), &QShortcut::activated, &main, [this] { OpenAwayPanel(); });
}

void QtUi::OpenAwayPanel() {
  if (closed_ || !program_) return;
  if (!away_panel_) {
    away_panel_ = std::make_unique<AwayPanel>(Main(), [this](const AwaySetting& setting) {
      loop_.Dispatch([this, setting] { program_->SetAwayAfter(setting); });
    });
  }
  away_panel_->Open(program_->AwayAfter(), program_->AwayUnavailable(), program_->AwaySeesLocks());
}

void QtUi::AwayChanged(bool away) {
  if (MainView* main = Main())
    main->setAccessibleDescription(away ? QStringLiteral("away by itself") : QString());
}

void QtUi::Notify(const std::string& text) {
  if (closed_) return;
  if (tray_ && QSystemTrayIcon::supportsMessages()) {
    tray_->showMessage(Text(layout::kMessageBoxCaption), QString::fromStdString(text),
                       QSystemTrayIcon::Information, 30000);
    return;
  }
  // No notification area to show it in: a box that holds nothing up.
  Notice(std::string(layout::kMessageBoxCaption), text);
}

void QtUi::LogNewFrom(std::size_t first) {
  new_from_ = first;
  if (LogView* log = Log()) log->MarkNew(first);
}

void QtUi::LogTrimmed(std::size_t oldest) {
  if (LogView* log = Log()) log->DropOldest(oldest);
}

void QtUi::CloseAll() {
  if (closed_) return;
  closed_ = true;
  if (menu_) menu_->close();
  if (box_) box_->done(QMessageBox::Ok);
  waiting_notices_.clear();
  for (const QPointer<QMessageBox>& notice : notices_)
    if (notice) notice->close();
  if (tray_) tray_->hide();
  if (away_panel_) away_panel_->hide();
  for (auto& [id, view] : views_) view->CloseForGood();
}

// Like the handlers below, does nothing until a program is attached. The lambda captures copies,
// so it does not depend on the view's string.
void QtUi::MouseMove(FormId form, const std::string& control) {
  if (program_) loop_.Dispatch([=, this] { program_->MouseMove(form, control); });
}

void QtUi::MouseDown(FormId form, const std::string& control) {
  if (program_) loop_.Dispatch([=, this] { program_->MouseDown(form, control); });
}

// A click that would end the program is marked as such, so that the loop can treat it differently
// from ordinary input.
void QtUi::Click(FormId form, const std::string& control) {
  if (program_) {
    loop_.Dispatch([=, this] { program_->Click(form, control); },
                   Program::EndsProgram(form, control) ? Urgency::EndsProgram : Urgency::Normal);
  }
}

void QtUi::TypeText(FormId form, const std::string& text) {
  if (program_) loop_.Dispatch([=, this] { program_->TypeText(form, text); });
}

void QtUi::Dismiss(FormId form) {
  if (program_) loop_.Dispatch([this, form] { program_->Dismiss(form); });
}

void QtUi::SystemClose(FormId form) {
  if (!program_) return;
  if (form == FormId::Form1) loop_.Dispatch([this] { program_->SystemClose(); });
  else Dismiss(form);
}

void QtUi::Restored(FormId form) {
  if (program_) loop_.Dispatch([=, this] { program_->Restored(form); });
}

}  // namespace rovanta
