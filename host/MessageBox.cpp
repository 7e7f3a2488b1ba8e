#include "host/MessageBox.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <cstdio>

namespace host {

void showMessage(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("Message"));
    box.button(QMessageBox::Ok)->setIcon(QIcon()); // a plain OK, as the message is plain
    box.exec();
}

void printMessage(const QString &text)
{
    std::fprintf(stderr, "varnoth: %s\n", text.toLocal8Bit().constData());
}

} // namespace host
