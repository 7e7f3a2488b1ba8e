/*
 * Builds every message box the program shows from QMessageBox. The modal ones (showMessage,
 * showWarning, askToGoOn) run exec() on a box on the stack and return once it closes. showNotice
 * and offerChoice create a box on the heap that deletes itself on close, and they return at once.
 * printMessage writes the same kind of text to standard error.
 */
#include "host/MessageBox.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

namespace host {

namespace {

// A box with one plain OK, as every message of the program has.
void runMessage(QMessageBox::Icon icon, QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("Message"));
    box.button(QMessageBox::Ok)->setIcon(QIcon()); // a plain OK, as the message is plain
    box.exec();
}

} // namespace

void showMessage(QWidget *parent, const QString &title, const QString &text)
{
    runMessage(QMessageBox::NoIcon, parent, title, text);
}

void showWarning(QWidget *parent, const QString &title, const QString &text)
{
    runMessage(QMessageBox::Warning, parent, title, text);
}

void showNotice(QWidget *parent, const QString &title, const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("Notice"));
    // Deleted by Qt when closed, so the caller keeps no pointer; non-modal, so the windows keep
    // taking input.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->button(QMessageBox::Ok)->setIcon(QIcon());
    box->show();
}

QMessageBox *offerChoice(QWidget *parent, const QString &objectName, const QString &title,
                         const QString &text, const QStringList &choices,
                         std::function<void(int index)> chosen)
{
    // NoButton, so only the choices' buttons appear, with no standard OK or Cancel.
    auto *box = new QMessageBox(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    box->setObjectName(objectName);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    QList<QAbstractButton *> buttons;
    for (const QString &choice : choices) {
        QPushButton *button = box->addButton(choice, QMessageBox::ActionRole);
        button->setAutoDefault(false); // Enter out of habit chooses nothing
        buttons << button;
    }
    // With the box as context, the connection goes away when the box is deleted.
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [buttons, chosen = std::move(chosen)](QAbstractButton *button) {
                         // Buttons are matched by their position in buttons, so index i is
                         // choices[i]; a button not in the list gives -1 and nothing is called.
                         if (const int index = static_cast<int>(buttons.indexOf(button));
                             index >= 0)
                             chosen(index);
                     });
    box->show();
    return box;
}

bool askToGoOn(QWidget *parent, const QString &title, const QString &text, const QString &goOn)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Cancel, parent);
    box.setObjectName(QStringLiteral("Question"));
    QPushButton *onward = box.addButton(goOn, QMessageBox::AcceptRole);
    box.button(QMessageBox::Cancel)->setIcon(QIcon()); // both plain, as the OK of a message
    // Cancel is both the default and the escape button, so Enter and Escape both decline.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    // True only when onward itself was clicked; anything else, Cancel included, gives false.
    return box.clickedButton() == onward;
}

void printMessage(const QString &text)
{
    // toLocal8Bit converts the text to the local 8-bit encoding for the terminal.
    std::fprintf(stderr, "varnoth: %s\n", text.toLocal8Bit().constData());
}

} // namespace host
