/*
 * Keeps a table from widget class name to the accessible kind its widgets get. setAccessibleRole
 * and nameComboBoxesOf fill it through add, which installs interfaceFor as a toolkit accessibility
 * factory at the first registration. The toolkit then asks interfaceFor for each object: a
 * registered class gets a plain QAccessibleWidget with its role, or a NamedComboBox, and any other
 * class gets nullptr, leaving it to the toolkit's own interfaces.
 */
#include "host/AccessibleRoles.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>

#include <map>

namespace host {

namespace {

// comboBox chooses NamedComboBox over a plain QAccessibleWidget with role.
struct Kind
{
    QAccessible::Role role;
    bool comboBox;
};

// A function-local static, shared by add and the factory.
std::map<QString, Kind> &kinds()
{
    static std::map<QString, Kind> byClass;
    return byClass;
}

class NamedComboBox : public QAccessibleWidget
{
public:
    explicit NamedComboBox(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}
    QString text(QAccessible::Text t) const override
    {
        // The value is the current text; the name and the other texts stay QAccessibleWidget's.
        if (t == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }
    // Its list of choices, as the toolkit's own combo box has it: a screen reader finds
    // the current choice there.
    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == box()->view() ? 0 : -1;
    }

private:
    // The cast holds because interfaceFor builds this only from a qobject_cast result.
    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }
};

QAccessibleInterface *interfaceFor(const QString &className, QObject *object)
{
    const auto it = kinds().find(className);
    // Returning nullptr lets the toolkit fall back to its own interface.
    if (it == kinds().end() || !object->isWidgetType())
        return nullptr;
    if (it->second.comboBox) {
        if (auto *box = qobject_cast<QComboBox *>(object))
            return new NamedComboBox(box);
        return nullptr;
    }
    return new QAccessibleWidget(static_cast<QWidget *>(object), it->second.role);
}

void add(const char *className, Kind kind)
{
    // Installed once: entries are never removed, so the map is empty only before the first add.
    if (kinds().empty())
        QAccessible::installFactory(interfaceFor);
    // Registering a name again replaces its kind.
    kinds()[QString::fromLatin1(className)] = kind;
}

} // namespace

void setAccessibleRole(const char *className, QAccessible::Role role)
{
    add(className, {role, false});
}

void nameComboBoxesOf(const char *className)
{
    add(className, {QAccessible::ComboBox, true});
}

} // namespace host
