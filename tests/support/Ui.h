#pragma once

#include "host/MessageBox.h"

#include <QDir>
#include <QString>

#include <filesystem>
#include <vector>

// Records every message box instead of showing it, while it lives.
class MessageRecorder
{
public:
    struct Message
    {
        QString title;
        QString text;
    };

    MessageRecorder()
        : previous_(
              host::setMessageHandler([this](QWidget *, const QString &title, const QString &text) {
                  messages.push_back({title, text});
              }))
    {}
    ~MessageRecorder() { host::setMessageHandler(previous_); }
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    std::vector<Message> messages;

private:
    host::MessageHandler previous_;
};

// Makes folder the working directory while it lives, as the game folder is for the editor.
class InFolder
{
public:
    explicit InFolder(const std::filesystem::path &folder) : previous_(QDir::currentPath())
    {
        QDir::setCurrent(QString::fromStdString(folder.string()));
    }
    ~InFolder() { QDir::setCurrent(previous_); }
    InFolder(const InFolder &) = delete;
    InFolder &operator=(const InFolder &) = delete;

private:
    QString previous_;
};
