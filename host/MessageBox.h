#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QMessageBox;
class QWidget;

namespace host {

// A modal message box with a title, a text and one OK button, no icon, as the save's
// "Saved" box is; returns when the user has closed it. Every message of the program goes
// through here or the one below.
void showMessage(QWidget *parent, const QString &title, const QString &text);
// The same with the warning icon, for what failed or was refused.
void showWarning(QWidget *parent, const QString &title, const QString &text);
// A message that holds nothing up: shown over parent, with the information icon, and gone
// when the user closes it.
void showNotice(QWidget *parent, const QString &title, const QString &text);
// A choice that holds nothing up (the user may first want to look at the game as it is):
// shown over parent, with one button for each of choices and no default, and gone once one
// is clicked, which chosen hears by its index. Closed any other way, nothing is chosen.
// objectName names the box, for whoever looks for it.
QMessageBox *offerChoice(QWidget *parent, const QString &objectName, const QString &title,
                         const QString &text, const QStringList &choices,
                         std::function<void(int index)> chosen);
// A modal question with a title and a text, a button that goes on (goOn) and Cancel, a
// warning icon; true when the user chose to go on. Cancel is the default.
bool askToGoOn(QWidget *parent, const QString &title, const QString &text, const QString &goOn);
// The same text on standard error, for when no one may be there to close a box.
void printMessage(const QString &text);

} // namespace host
