#pragma once

#include "chooser/Form2.h"
#include "chooser/Lists.h"
#include "editor/Form1.h"
#include "host/PictureBox.h"
#include "host/TextBox.h"
#include "pictures/Fitting.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringListModel>
#include <QTest>

#include <array>
#include <stdexcept>
#include <string>

// The controls of the windows, found as a user's tools find them: by their names.
template <typename T> T *control(const QWidget &window, const char *name)
{
    T *found = window.findChild<T *>(QLatin1String(name));
    if (!found)
        throw std::logic_error(std::string("no control ") + name);
    return found;
}

// Element index of a control array, in the order the elements were made.
template <typename T> T *element(const QWidget &window, const char *name, int index)
{
    const QList<T *> all = window.findChildren<T *>(QLatin1String(name));
    if (index < 0 || index >= all.size())
        throw std::logic_error(std::string("no element of ") + name);
    return all[index];
}

struct MainControls
{
    explicit MainControls(const Form1 &form)
        : Command1(control<QPushButton>(form, "Command1")),
          Command2(control<QPushButton>(form, "Command2")),
          Command3(control<QPushButton>(form, "Command3")),
          Command5(control<QPushButton>(form, "Command5")),
          Command6(control<QPushButton>(form, "Command6")),
          Text1(control<host::TextBox>(form, "Text1")),
          Text2(control<host::TextBox>(form, "Text2")),
          Text3(control<host::TextBox>(form, "Text3")), Label1(control<QLabel>(form, "Label1")),
          Label2(control<QLabel>(form, "Label2")), Frame1(control<QGroupBox>(form, "Frame1")),
          Frame2(control<QGroupBox>(form, "Frame2")),
          Image1(control<host::PictureBox>(form, "Image1"))
    {
        for (int i = 0; i < 8; ++i)
            Command4[static_cast<std::size_t>(i)] = element<QPushButton>(form, "Command4", i);
        for (int i = 0; i < 7; ++i)
            Option1[static_cast<std::size_t>(i)] = element<QRadioButton>(form, "Option1", i);
    }

    // The selected option, or -1.
    int selectedOption() const
    {
        for (int i = 0; i < 7; ++i) {
            if (Option1[static_cast<std::size_t>(i)]->isChecked())
                return i;
        }
        return -1;
    }

    QPushButton *Command1, *Command2, *Command3, *Command5, *Command6;
    std::array<QPushButton *, 8> Command4{};
    host::TextBox *Text1, *Text2, *Text3;
    QLabel *Label1, *Label2;
    QGroupBox *Frame1, *Frame2;
    std::array<QRadioButton *, 7> Option1{};
    host::PictureBox *Image1;
};

struct ChooserControls
{
    explicit ChooserControls(const Form2 &form)
        : Drive1(control<DriveList>(form, "Drive1")), Dir1(control<FolderList>(form, "Dir1")),
          File1(control<FileList>(form, "File1")), Command1(control<QPushButton>(form, "Command1")),
          Command2(control<QPushButton>(form, "Command2")), Label1(control<QLabel>(form, "Label1"))
    {}

    DriveList *Drive1;
    FolderList *Dir1;
    FileList *File1;
    QPushButton *Command1, *Command2;
    QLabel *Label1;
};

inline MainControls ui(const Form1 &form)
{
    return MainControls(form);
}
inline MainControls ui(const std::unique_ptr<Form1> &form)
{
    return MainControls(*form);
}
inline ChooserControls ui(const Form2 *form)
{
    return ChooserControls(*form);
}

// A click as a user makes it: on an option, near its indicator (its middle may be empty).
inline void click(QWidget *w)
{
    if (auto *option = qobject_cast<QRadioButton *>(w))
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(5, 8));
    else
        QTest::mouseClick(w, Qt::LeftButton);
}

// Replaces what box holds by text, typed.
inline void type(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    for (const QChar c : text) {
        // QTest types only ASCII; other letters arrive as the key events a keyboard sends.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QApplication::sendEvent(box, &release);
    }
}

// Picks the picture file name, in the folder the chooser opens at (the game folder), and
// clicks Load, as a user does: it becomes the new picture of the player shown.
inline void loadInChooser(Form1 &form, const QString &name)
{
    form.Command6_Click();
    Form2 *chooser = form.chooser();
    const ChooserControls c(*chooser);
    // The list is only where the name comes from.
    static_cast<QStringListModel *>(c.File1->model())->setStringList({name});
    c.File1->setCurrentIndex(c.File1->model()->index(0, 0));
    chooser->Command1_Click();
}

// What a picture box shows, and what it would show for picture.
inline QImage shownIn(const host::PictureBox *box)
{
    return box->pixmap().toImage();
}
inline QImage asShown(const QImage &picture, QSize size = QSize(80, 80))
{
    return QPixmap::fromImage(pictures::fitted(picture, size)).toImage();
}
