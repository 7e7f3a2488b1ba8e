#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace host {

// A modal message box with a title, a text and one OK button, no icon; returns when the
// user has closed it. Every message of the program goes through here.
void showMessage(QWidget *parent, const QString &title, const QString &text);

// Tests put a handler in place of the real box; returns the one it replaces.
using MessageHandler =
    std::function<void(QWidget *parent, const QString &title, const QString &text)>;
MessageHandler setMessageHandler(MessageHandler handler);

} // namespace host
