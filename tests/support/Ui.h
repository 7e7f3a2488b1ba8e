#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QString>
#include <QTimer>

#include <filesystem>
#include <vector>

// Answers every message box while it lives, as a user clicking OK, and records it; a
// question (no OK) is answered with the button whose text is answer, or else cancelled.
// The boxes are the real ones: it watches for the modal box from the event loop the box
// runs.
class MessageRecorder
{
public:
    struct Message
    {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };

    MessageRecorder()
    {
        watch_.setInterval(1);
        QObject::connect(&watch_, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box->property("answered").toBool())
                return;
            box->setProperty("answered", true);
            messages.push_back({box->windowTitle(), box->text(), box->icon()});
            if (answer == ReturnKey) {
                // What the box does with a Return out of habit: its default button.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(box, &press);
                return;
            }
            QAbstractButton *choice = box->button(QMessageBox::Ok);
            for (QAbstractButton *button : box->buttons()) {
                if (!answer.isEmpty() && button->text() == answer)
                    choice = button;
            }
            if (!choice)
                choice = box->button(QMessageBox::Cancel);
            choice->click();
        });
        watch_.start();
    }
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    std::vector<Message> messages;
    QString answer; // the button a question is answered with, or ReturnKey
    inline static const QString ReturnKey = QStringLiteral("<Return>");

private:
    QTimer watch_;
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
