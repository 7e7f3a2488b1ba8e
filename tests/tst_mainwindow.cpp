// The main window as it opens: places, captions, limits, fonts, flags, keyboard order.
#include "support/Controls.h"
#include "support/GameFolder.h"
#include "support/Ui.h"

#include "editor/Form1.h"
#include "host/Fonts.h"
#include "host/OptionGroup.h"
#include "host/PictureBox.h"
#include "host/TextBox.h"
#include "roster/CodeTables.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QtTest>

namespace {

QString captionOf(QWidget *w)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    return {};
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

    GameFolder unused; // the window is only looked at: no game is read
    std::unique_ptr<Form1> form;

    QWidget *control(const QString &name)
    {
        if (name.startsWith("Command4("))
            return element<QPushButton>(*form, "Command4", name.mid(9, 1).toInt());
        if (name.startsWith("Option1("))
            return element<QRadioButton>(*form, "Option1", name.mid(8, 1).toInt());
        return ::control<QWidget>(*form, name.toLatin1().constData());
    }

    QFont platformFont;

private slots:
    void initTestCase()
    {
        platformFont = QApplication::font();
        host::installFonts();
    }
    void init()
    {
        // Each window is made as the program's first: on the platform's own font.
        QApplication::setFont(platformFont);
        form = std::make_unique<Form1>(unused.ops());
    }
    void cleanup() { form.reset(); }

    void window()
    {
        QCOMPARE(form->windowTitle(), QString("Varnoth"));
        QCOMPARE(form->size(), QSize(578, 297));
        QCOMPARE(form->minimumSize(), QSize(578, 297));
        QCOMPARE(form->maximumSize(), QSize(578, 297));
        const Qt::WindowFlags flags = form->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(flags & Qt::CustomizeWindowHint);
        // Wayland lets no program place its windows: the compositor decides.
        if (QGuiApplication::platformName() == QLatin1String("wayland"))
            QSKIP("window positions are the compositor's on Wayland");
        const QPoint offCentre =
            form->geometry().center() - form->screen()->availableGeometry().center();
        QVERIFY(offCentre.manhattanLength() <= 2);
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("visible");
        for (int i = 0; i < 8; ++i) {
            QTest::addRow("Command4(%d)", i)
                << QString("Command4(%1)").arg(i) << QRect(8 + 48 * i, 8, 33, 33) << "Form1"
                << QString::number(i + 1) << true;
        }
        QTest::newRow("Text1") << "Text1" << QRect(8, 56, 129, 27) << "Form1"
                               << "Player name" << true;
        QTest::newRow("Text2") << "Text2" << QRect(8, 88, 129, 19) << "Form1"
                               << "Player description" << true;
        QTest::newRow("Command1") << "Command1" << QRect(8, 120, 129, 33) << "Form1"
                                  << "Strength" << true;
        QTest::newRow("Command2") << "Command2" << QRect(8, 160, 129, 33) << "Form1"
                                  << "Weakness" << true;
        QTest::newRow("Command3") << "Command3" << QRect(8, 200, 129, 33) << "Form1"
                                  << "Power" << true;
        QTest::newRow("Command5") << "Command5" << QRect(8, 248, 129, 25) << "Form1"
                                  << "Save Attributes" << true;
        QTest::newRow("Frame1") << "Frame1" << QRect(152, 48, 313, 249) << "Form1"
                                << "" << true;
        QTest::newRow("Label1") << "Label1" << QRect(32, 16, 57, 17) << "Frame1"
                                << "Player #1" << true;
        QTest::newRow("Label2") << "Label2" << QRect(32, 32, 200, 17) << "Frame1"
                                << "Strength" << true;
        for (int i = 0; i < 7; ++i) {
            QTest::addRow("Option1(%d)", i)
                << QString("Option1(%1)").arg(i) << QRect(16, 56 + 24 * i, 267, 17) << "Frame1"
                << "" << (i < 6);
        }
        QTest::newRow("Text3") << "Text3" << QRect(64, 224, 113, 19) << "Frame1"
                               << "Power name" << false;
        QTest::newRow("Frame2") << "Frame2" << QRect(472, 48, 97, 145) << "Form1"
                                << "Picture" << true;
        QTest::newRow("Image1") << "Image1" << QRect(8, 16, 80, 80) << "Frame2"
                                << "" << true;
        QTest::newRow("Command6") << "Command6" << QRect(8, 104, 81, 33) << "Frame2"
                                  << "Change" << true;
    }
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QString, parent);
        QFETCH(QString, caption);
        QFETCH(bool, visible);
        QWidget *w = control(name);
        QCOMPARE(w->geometry(), place);
        const QWidget *expectedParent = parent == "Form1" ? form.get() : control(parent);
        QCOMPARE(w->parentWidget(), expectedParent);
        QCOMPARE(captionOf(w), caption);
        QCOMPARE(w->isVisibleTo(form.get()), visible);
        // Options get their captions, and so their names, from the first page shown.
        if (!name.startsWith("Option1"))
            QVERIFY2(!w->accessibleName().isEmpty() || !caption.isEmpty(), "no accessible name");
    }

    void accessibleNames()
    {
        QCOMPARE(ui(*form).Text1->accessibleName(), QString("Player name"));
        QCOMPARE(ui(*form).Text2->accessibleName(), QString("Description"));
        QCOMPARE(ui(*form).Text3->accessibleName(), QString("Power name"));
        QCOMPARE(ui(*form).Image1->accessibleName(), QString("Portrait"));
        QCOMPARE(ui(*form).Command4[4]->accessibleName(), QString("Player 5"));
    }

    void typingLimits_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("limit");
        QTest::newRow("name") << "Text1" << 15;
        QTest::newRow("description") << "Text2" << 60;
        QTest::newRow("power name") << "Text3" << 20;
    }
    void typingLimits()
    {
        QFETCH(QString, box);
        QFETCH(int, limit);
        auto *edit = qobject_cast<host::TextBox *>(control(box));
        form->Command3_Click(); // Text3 shows only on the Power page
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        edit->setText("");
        QTest::keyClicks(edit, QString(limit + 10, 'k'));
        QCOMPARE(edit->text(), QString(limit, 'k'));

        const QString fromFile(limit * 2, 'f');
        edit->setText(fromFile);
        QCOMPARE(edit->text(), fromFile);
        edit->setCursorPosition(3);
        QTest::keyClicks(edit, "xyz"); // no longer than it already was
        QCOMPARE(edit->text(), fromFile);
        QTest::keyClick(edit, Qt::Key_Backspace); // shorter, still over the limit: no typing
        QTest::keyClicks(edit, "ab");
        QCOMPARE(edit->text(), fromFile.left(2) + fromFile.mid(3));
        edit->selectAll();
        QTest::keyClicks(edit, "q");
        QCOMPARE(edit->text(), QString("q"));
    }

    // Every caption of every page shows whole in its control.
    void captionsFit()
    {
        auto fits = [](QWidget *w, const QString &text) {
            const QFontMetrics metrics(w->font());
            if (auto *option = qobject_cast<QRadioButton *>(w)) {
                QStyleOptionButton o;
                o.initFrom(option);
                o.text = text;
                const QSize needed = option->style()->sizeFromContents(
                    QStyle::CT_RadioButton, &o, metrics.size(Qt::TextShowMnemonic, text), option);
                return needed.width() <= w->width() && needed.height() <= w->height() + 2;
            }
            return metrics.horizontalAdvance(text) <= w->width() - 4 &&
                   metrics.height() <= w->height();
        };
        // Measured in the font the layout was made for, whatever the system has.
        QCOMPARE(QFontInfo(ui(*form).Option1[0]->font()).family(), QString("Liberation Sans"));
        QCOMPARE(QFontInfo(ui(*form).Text1->font()).family(), QString("Liberation Sans"));
        for (int code = 0; code < PowerKindCount; ++code) {
            const QString text = QString::fromUtf8(powerKindCaption(code)->data());
            QVERIFY2(fits(ui(*form).Option1[code], text), qPrintable(text));
        }
        for (int code = 0; code < UnitCategoryCount; ++code) {
            const QString text = QString::fromUtf8(unitCategoryCaption(code)->data());
            QVERIFY2(fits(ui(*form).Option1[code], text), qPrintable(text));
        }
        for (QWidget *w :
             {static_cast<QWidget *>(ui(*form).Command1),
              static_cast<QWidget *>(ui(*form).Command5),
              static_cast<QWidget *>(ui(*form).Command6), static_cast<QWidget *>(ui(*form).Label2)})
            QVERIFY2(fits(w, captionOf(w)), qPrintable(captionOf(w)));
        QVERIFY(fits(ui(*form).Label1, "Player #8"));
        QVERIFY(fits(ui(*form).Label2, "Weakness"));
    }

    void fonts()
    {
        form->show();
        // One dialog font everywhere but the name box, the frame captions included.
        const QFont dialog = ui(*form).Command1->font();
        QCOMPARE(QFontInfo(dialog).family(), QString("Liberation Sans"));
        for (QWidget *w : form->findChildren<QWidget *>()) {
            if (w != ui(*form).Text1 && !ui(*form).Text1->isAncestorOf(w))
                QVERIFY2(w->font() == dialog, qPrintable(w->metaObject()->className()));
        }
        QCOMPARE(ui(*form).Text1->font().family(), QString("MS Sans Serif"));
        QCOMPARE(ui(*form).Text1->font().pointSizeF(), 9.75);
        QVERIFY(ui(*form).Text1->font().pointSizeF() > ui(*form).Text2->font().pointSizeF());
        QCOMPARE(ui(*form).Command6->font(), ui(*form).Command1->font());
    }

    void keyboardOrder()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(QApplication::focusWidget(), ui(*form).Command1);
        // The option group is one stop, entered on its selected option (none yet: the first).
        std::vector<QWidget *> expected = {ui(*form).Command1, ui(*form).Command2,
                                           ui(*form).Command3, ui(*form).Text1,
                                           ui(*form).Option1[0]};
        for (QPushButton *b : ui(*form).Command4)
            expected.push_back(b);
        expected.push_back(ui(*form).Command5);
        expected.push_back(ui(*form).Command6);
        expected.push_back(ui(*form).Text2);
        expected.push_back(ui(*form).Command1); // Text3 and Option1(6) are hidden
        for (std::size_t i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected[i]);
        }
    }

    void enterAndEscapePressNoButton()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        int clicks = 0;
        for (QPushButton *b : form->findChildren<QPushButton *>()) {
            QVERIFY(!b->isDefault());
            QVERIFY(!b->autoDefault());
            connect(b, &QPushButton::clicked, this, [&clicks] { ++clicks; });
        }
        for (QWidget *focus : {static_cast<QWidget *>(ui(*form).Command5),
                               static_cast<QWidget *>(ui(*form).Text1)}) {
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key_Return);
            QTest::keyClick(focus, Qt::Key_Enter);
            QTest::keyClick(focus, Qt::Key_Escape);
        }
        QCOMPARE(clicks, 0);
        QVERIFY(form->isVisible());
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
