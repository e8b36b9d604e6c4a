#include "shell/AccessibleControls.h"

#include "screens/widgets/ElidedLabel.h"
#include "shell/AppWindow.h"
#include "windows/PageWindows.h"

#include <QAbstractItemView>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QWindow>

namespace telvane {

namespace {

// A control named by its label whose value is a text: the text is read through the text
// interface, as a screen reader reads a field's contents.
class NamedValue : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    NamedValue(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text kind) const override
    {
        // A choice given no name of its own keeps the toolkit's reading, its option.
        if (kind == QAccessible::Name)
            return widget()->accessibleName().isEmpty() ? value() : widget()->accessibleName();
        if (kind == QAccessible::Value)
            return value();
        return QAccessibleWidget::text(kind);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // A choice holds its list of options, as the toolkit's own reading has it.
    int childCount() const override
    {
        return qobject_cast<QComboBox*>(widget()) ? 1 : QAccessibleWidget::childCount();
    }
    QAccessibleInterface* child(int index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(widget()))
            return index == 0 ? QAccessible::queryAccessibleInterface(box->view()) : nullptr;
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(widget()))
            return child && child->object() == box->view() ? 0 : -1;
        return QAccessibleWidget::indexOfChild(child);
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (qobject_cast<QComboBox*>(widget()))
            names.prepend(showMenuAction());
        return names;
    }

    void doAction(const QString& action) override
    {
        if (auto* box = qobject_cast<QComboBox*>(widget());
            box && (action == showMenuAction() || action == pressAction()))
            box->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

    // The value is read, never edited or selected here.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override
    {
        const QString shown = value();
        if (start < 0 || end < 0 || end > shown.size())
            end = shown.size();
        return shown.mid(qMax(0, start), qMax(0, end - qMax(0, start)));
    }
    int characterCount() const override { return int(value().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    QString value() const
    {
        if (const auto* box = qobject_cast<const QComboBox*>(widget()))
            return box->currentText();
        if (const auto* label = qobject_cast<const QLabel*>(widget()))
            return label->text();
        return {};
    }
};

// The application with its windows, less the ones a web view renders into off screen: these are
// never shown, and a reader would list them as untitled frames beside the real windows.
class ShownWindows : public QAccessibleApplication
{
public:
    int childCount() const override { return int(windows().size()); }
    QAccessibleInterface* child(int index) const override { return windows().value(index); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return int(windows().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

private:
    QList<QAccessibleInterface*> windows() const
    {
        QList<QAccessibleInterface*> shown;
        for (int i = 0; i < QAccessibleApplication::childCount(); ++i) {
            QAccessibleInterface* window = QAccessibleApplication::child(i);
            const auto* handle = window ? qobject_cast<QWindow*>(window->object()) : nullptr;
            if (window && !(handle && handle->inherits("QQuickWindow") && !handle->isVisible()))
                shown << window;
        }
        return shown;
    }
};

QAccessibleInterface* controlFor(const QString& className, QObject* object)
{
    if (object == qApp)
        return new ShownWindows;
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String(MainWindow::staticMetaObject.className()) ||
        className == QLatin1String(PageWindow::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Window);
    // The name may come after the interface: a choice is read as soon as its first option is in.
    if (className == QLatin1String("QComboBox"))
        return new NamedValue(widget, QAccessible::ComboBox);
    if (widget->accessibleName().isEmpty())
        return nullptr;
    // A plain label named for the value it shows ("This computer on your network" beside the
    // address); a label named by its own text or a formatted one is the toolkit's.
    if (className == QLatin1String("QLabel")) {
        const auto* label = static_cast<QLabel*>(widget);
        if (label->textFormat() == Qt::PlainText && label->accessibleName() != label->text() &&
            !qobject_cast<const ElidedLabel*>(label))
            return new NamedValue(widget, QAccessible::StaticText);
    }
    return nullptr;
}

} // namespace

void AccessibleControls::install()
{
    QAccessible::installFactory(controlFor);
}

} // namespace telvane
