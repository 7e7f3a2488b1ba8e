#include "host/MessageBox.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace host {

namespace {

void showBox(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setIcon(QIcon()); // a plain OK, as the message is plain
    box.exec();
}

MessageHandler &handler()
{
    static MessageHandler current = showBox;
    return current;
}

} // namespace

void showMessage(QWidget *parent, const QString &title, const QString &text)
{
    handler()(parent, title, text);
}

MessageHandler setMessageHandler(MessageHandler replacement)
{
    MessageHandler old = std::move(handler());
    handler() = replacement ? std::move(replacement) : MessageHandler(showBox);
    return old;
}

} // namespace host
