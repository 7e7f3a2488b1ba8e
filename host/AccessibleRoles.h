#pragma once

#include <QAccessible>

namespace host {

// Gives every widget of a class (by its class name) the role a screen reader should
// announce. A plain widget window is otherwise a "filler" to it, where its users expect a
// frame (a main window) or a dialog. Call before the first widget of the class is shown.
void setAccessibleRole(const char *className, QAccessible::Role role);

// A combo box as a screen reader should hear it: its accessible name as the name (on
// Linux the toolkit gives its current text as the name too), the current text as the
// value. Call once, before the first widget of the class is shown.
void nameComboBoxesOf(const char *className);

} // namespace host
