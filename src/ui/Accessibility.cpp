#include "ui/Accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

namespace geolark {
namespace {

constexpr char kDecorativeProperty[] = "geolarkDecorative";

// Qt names a combo box on Linux by its current text, so that a screen reader reads "0" or "200"
// where the user needs "Speed Over". This one answers its accessible name as its name and its
// current text as its value, with the children and actions of Qt's own: the list first, then the
// line edit of an editable box.
class TAccessibleComboBox final : public QAccessibleWidget {
 public:
  explicit TAccessibleComboBox(QWidget* widget)
      : QAccessibleWidget(widget, QAccessible::ComboBox) {}

  QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }

  int childCount() const override { return Combo()->isEditable() && Combo()->lineEdit() ? 2 : 1; }

  QAccessibleInterface* child(int index) const override {
    if (index == 0) return QAccessible::queryAccessibleInterface(Combo()->view());
    if (index == 1 && Combo()->isEditable() && Combo()->lineEdit()) {
      return QAccessible::queryAccessibleInterface(Combo()->lineEdit());
    }
    return nullptr;
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    if (child->object() == Combo()->view()) return 0;
    if (Combo()->isEditable() && child->object() == Combo()->lineEdit()) return 1;
    return -1;
  }

  QAccessibleInterface* childAt(int x, int y) const override {
    if (Combo()->isEditable() && Combo()->lineEdit()) {
      QAccessibleInterface* edit = child(1);
      if (edit && edit->rect().contains(x, y)) return edit;
    }
    return nullptr;
  }

  QAccessibleInterface* focusChild() const override {
    if (Combo()->view()->isVisible()) return child(0);
    return nullptr;
  }

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name: {
        const QString name = widget()->accessibleName();
        return name.isEmpty() ? Combo()->currentText() : name;
      }
      case QAccessible::Value:
        return Combo()->currentText();
      default:
        return QAccessibleWidget::text(t);
    }
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.expanded = Combo()->view()->isVisible();
    s.editable = Combo()->isEditable();
    return s;
  }

  QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

  void doAction(const QString& action) override {
    if (action != showMenuAction() && action != pressAction()) {
      QAccessibleWidget::doAction(action);
      return;
    }
    if (!Combo()->isEnabled()) return;
    if (Combo()->view()->isVisible()) {
      Combo()->hidePopup();
    } else {
      Combo()->showPopup();
    }
  }

  QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// A decorative picture: no name, and not showing, so that a screen reader passes over it.
class TAccessibleDecoration final : public QAccessibleWidget {
 public:
  explicit TAccessibleDecoration(QWidget* widget)
      : QAccessibleWidget(widget, QAccessible::Graphic) {}
  QString text(QAccessible::Text) const override { return {}; }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.invisible = true;
    s.focusable = false;
    return s;
  }
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  if (widget->property(kDecorativeProperty).toBool()) return new TAccessibleDecoration(widget);
  // Asked once per class of the hierarchy; answer at the level of QComboBox itself, so that a
  // subclass with a class name of its own is covered as well.
  if (className == QLatin1String("QComboBox") && qobject_cast<QComboBox*>(object)) {
    return new TAccessibleComboBox(widget);
  }
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(&Factory);
    return true;
  }();
  (void)installed;
}

void MarkDecorative(QWidget* widget) {
  widget->setProperty(kDecorativeProperty, true);
  widget->setFocusPolicy(Qt::NoFocus);
}

}  // namespace geolark
