/*
 * Gives Qt's accessibility layer its interfaces for FormView and ControlLabel widgets.
 * InstallAccessible() registers RovantaAccessible(), which Qt then asks whenever it needs the
 * interface of an object it has none for yet. A form works out its children afresh on each
 * question, and hands them out through the same Qt lookup, so its labels come back as
 * LabelAccessible. Nothing is stored here: names, descriptions and the press action are read from,
 * or passed to, the live widget.
 */
#include "qt/accessible.h"

#include <QAccessibleWidget>
#include <QLabel>

#include "program/shell/spoken.h"
#include "qt/form_views.h"

namespace rovanta {

namespace {

QString Text(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A window of ours: a frame, named apart from its caption ("Form8"), whose
// children are the controls a reader should meet.
class FormAccessible final : public QAccessibleWidget {
 public:
  // The Window role holds for the panels too, though they are tool windows.
  explicit FormAccessible(FormView* view) : QAccessibleWidget(view, QAccessible::Window) {}

  QString text(QAccessible::Text t) const override {
    const FormView* view = static_cast<const FormView*>(widget());
    if (t == QAccessible::Name) return Text(spoken::WindowName(view->id()));
    return QAccessibleWidget::text(t);
  }

  int childCount() const override { return static_cast<int>(Children().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> children = Children();
    if (index < 0 || index >= children.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(children[index]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    // A null object, or a widget that Children() leaves out, gives -1, since the list holds
    // neither.
    return static_cast<int>(Children().indexOf(qobject_cast<QWidget*>(child->object())));
  }

 private:
  // childCount(), child() and indexOfChild() must all count by this one list, or their indices
  // would disagree.
  QList<QWidget*> Children() const {
    const FormView* view = static_cast<const FormView*>(widget());
    QList<QWidget*> spoken;
    for (QObject* object : view->children()) {
      auto* child = qobject_cast<QWidget*>(object);
      // An owned window is a child object of its owner but a window of its own, so it is skipped.
      // isHidden() tells of a child hidden itself, not of one inside a hidden form.
      if (!child || child->isWindow() || child->isHidden()) continue;
      if (spoken::Unspoken(view->id(), child->objectName().toStdString())) continue;
      spoken.push_back(child);
    }
    return spoken;
  }
};

// A label: a button with a press action where it acts as one, else text;
// named by its words, or by what it shows.
class LabelAccessible final : public QAccessibleWidget {
 public:
  // The role is fixed here, so Pressable() must be settled before Qt first asks for the interface.
  explicit LabelAccessible(ControlLabel* label)
      : QAccessibleWidget(label, label->Pressable() ? QAccessible::Button
                                                    : QAccessible::StaticText) {
    if (label->Pressable()) addControllingSignal(QStringLiteral("pressed()"));
  }

  ControlLabel* Label() const { return static_cast<ControlLabel*>(widget()); }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      const QString name = Label()->accessibleName();
      return name.isEmpty() ? Label()->text() : name;
    }
    if (t == QAccessible::Description) return Label()->accessibleDescription();
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (Label()->Pressable()) s.focusable = true;
    return s;
  }

  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override {
    auto found = QAccessibleWidget::relations(match);
    // A heading names the list below it.
    if ((match & QAccessible::Labelled) && Label()->buddy()) {
      if (QAccessibleInterface* buddy = QAccessible::queryAccessibleInterface(Label()->buddy()))
        found.append({buddy, QAccessible::Labelled});
    }
    return found;
  }

  QStringList actionNames() const override {
    if (Label()->Pressable()) return {pressAction()};
    return QAccessibleWidget::actionNames();
  }
  void doAction(const QString& action) override {
    // Press() sends the same Click as a key does.
    if (Label()->Pressable() && action == pressAction()) Label()->Press();
    else QAccessibleWidget::doAction(action);
  }
};

}  // namespace

QAccessibleInterface* RovantaAccessible(const QString&, QObject* object) {
  // The casts also match subclasses such as LogView, so the class name Qt passes is not needed.
  // Null leaves the object to Qt's other factories.
  if (auto* label = dynamic_cast<ControlLabel*>(object)) return new LabelAccessible(label);
  if (auto* view = dynamic_cast<FormView*>(object)) return new FormAccessible(view);
  return nullptr;
}

void InstallAccessible() {
  // The initialiser runs on the first call only, so every FormView constructor may call this.
  static const bool installed = [] {
    QAccessible::installFactory(&RovantaAccessible);
    return true;
  }();
  (void)installed;
}

}  // namespace rovanta
