#pragma once

#include <QString>

class QWidget;

namespace host {

// A modal message box with a title, a text and one OK button, no icon; returns when the
// user has closed it. Every message of the program goes through here.
void showMessage(QWidget *parent, const QString &title, const QString &text);
// The same text on standard error, for when no one may be there to close a box.
void printMessage(const QString &text);

} // namespace host
