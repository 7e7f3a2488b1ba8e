// The Strength, Weakness and Power pages over one set of seven option slots.
#include "editor/Form1.h"
#include "host/OptionGroup.h"
#include "host/TextBox.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

// "1101111": option i enabled where character i is '1'.
QString enabledMask(const host::OptionGroup &options)
{
    QString mask;
    for (int i = 0; i < options.count(); ++i)
        mask += options[i]->isEnabled() ? '1' : '0';
    return mask;
}

} // namespace

class AttributePagesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Form1> form;

    void showPage(int page)
    {
        if (page == StrengthPage)
            form->Command1_Click();
        else if (page == WeaknessPage)
            form->Command2_Click();
        else
            form->Command3_Click();
    }

private slots:
    void init()
    {
        form = std::make_unique<Form1>();
        Currentplayer = 4;
    }
    void cleanup() { form.reset(); }

    void pages_data()
    {
        QTest::addColumn<int>("strength");
        QTest::addColumn<int>("weakness");
        QTest::addColumn<int>("power");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<int>("selected");

        QTest::newRow("weakness Land Units blocks it as strength")
            << 0 << 2 << 0 << 1 << "1101111" << 0;
        QTest::newRow("weakness None blocks nothing") << 5 << 5 << 0 << 1 << "1111111" << 5;
        QTest::newRow("weakness -1 blocks nothing") << 3 << -1 << 0 << 1 << "1111111" << 3;
        QTest::newRow("strength -1: Weakness page blocks nothing")
            << -1 << 4 << 0 << 2 << "1111111" << 4;
        QTest::newRow("strength -1: nothing selected") << -1 << 4 << 0 << 1 << "1111011" << -1;
        QTest::newRow("strength equal to weakness, Strength page")
            << 1 << 1 << 0 << 1 << "1011111" << 1;
        QTest::newRow("strength equal to weakness, Weakness page")
            << 1 << 1 << 0 << 2 << "1011111" << 1;
        QTest::newRow("power 6") << 0 << 1 << 6 << 3 << "1111111" << 6;
        QTest::newRow("codes 9 and -7, Strength page") << 9 << -7 << 9 << 1 << "1111111" << -1;
        QTest::newRow("codes 9 and -7, Weakness page") << 9 << -7 << 9 << 2 << "1111111" << -1;
        QTest::newRow("power 9") << 9 << -7 << 9 << 3 << "1111111" << -1;
        QTest::newRow("weakness 6 blocks nothing, not even the hidden slot")
            << 2 << 6 << 6 << 1 << "1111111" << 2;
    }
    void pages()
    {
        QFETCH(int, strength);
        QFETCH(int, weakness);
        QFETCH(int, power);
        QFETCH(int, page);
        QFETCH(QString, enabled);
        QFETCH(int, selected);
        PlayerRecord &player = form->roster()[Currentplayer];
        player.strength = static_cast<std::int16_t>(strength);
        player.weakness = static_cast<std::int16_t>(weakness);
        player.power = static_cast<std::int16_t>(power);
        const PlayerRoster before = form->roster();

        // Start from another page, so that what the page shows is its own doing.
        showPage(page == PowerPage ? StrengthPage : PowerPage);
        showPage(page);

        QCOMPARE(int(form->currentPage()), page);
        QCOMPARE(enabledMask(*form->Option1), enabled);
        QCOMPARE(form->Option1->selected(), selected);
        QVERIFY(form->roster() == before); // showing a page changes no code
        const bool powerPage = page == PowerPage;
        QCOMPARE(form->Label2->text(), QString(page == StrengthPage   ? "Strength"
                                               : page == WeaknessPage ? "Weakness"
                                                                      : "Power"));
        QCOMPARE((*form->Option1)[6]->isVisibleTo(form.get()), powerPage);
        QCOMPARE(form->Text3->isVisibleTo(form.get()), powerPage);
        QCOMPARE((*form->Option1)[0]->text(),
                 QString(powerPage ? "Repair units (+2)" : "Direct Attacks"));
        QCOMPARE((*form->Option1)[5]->text(),
                 QString(powerPage ? "Kill random enemy units (1/5)" : "None"));
        QCOMPARE((*form->Option1)[6]->text(),
                 QString("75% chance of attacking ranged units firing twice"));
    }

    void powerPageThenStrengthHidesTheSeventhOption()
    {
        form->roster()[Currentplayer].power = 6;
        form->Command3_Click();
        QVERIFY((*form->Option1)[6]->isVisibleTo(form.get()));
        QVERIFY((*form->Option1)[6]->isChecked());
        form->Command1_Click();
        QVERIFY(!(*form->Option1)[6]->isVisibleTo(form.get()));
        QVERIFY(!form->Text3->isVisibleTo(form.get()));
    }

    void clickingAnOptionWritesItsCode_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("option");
        QTest::newRow("strength") << 1 << 3;
        QTest::newRow("weakness") << 2 << 0;
        QTest::newRow("power") << 3 << 6;
    }
    void clickingAnOptionWritesItsCode()
    {
        QFETCH(int, page);
        QFETCH(int, option);
        form->roster()[Currentplayer] = PlayerRecord{"n", "d", 5, 5, 0, "p"};
        form->show();
        showPage(page);
        const PlayerRoster before = form->roster();
        const QString label = form->Label2->text();

        QTest::mouseClick((*form->Option1)[option], Qt::LeftButton, {}, QPoint(5, 8));

        PlayerRoster expected = before;
        PlayerRecord &player = expected[Currentplayer];
        (page == StrengthPage   ? player.strength
         : page == WeaknessPage ? player.weakness
                                : player.power) = static_cast<std::int16_t>(option);
        QVERIFY(form->roster() == expected);
        QCOMPARE(form->Label2->text(), label);
        QCOMPARE(int(form->currentPage()), page);
    }

    void exclusionFollowsTheOtherAttributeWhenAPageIsShown()
    {
        form->roster()[Currentplayer] = PlayerRecord{"n", "d", 0, 5, 0, "p"};
        form->show();
        form->Command1_Click();
        QTest::mouseClick((*form->Option1)[3], Qt::LeftButton, {}, QPoint(5, 8));
        QCOMPARE(enabledMask(*form->Option1), QString("1111111")); // not recomputed at once
        form->Command2_Click();
        QCOMPARE(enabledMask(*form->Option1), QString("1110111")); // Air Units blocked now
        QCOMPARE(form->Option1->selected(), 5);
        QTest::mouseClick((*form->Option1)[3], Qt::LeftButton, {}, QPoint(5, 8));
        QCOMPARE(int(form->roster()[Currentplayer].weakness),
                 5); // a disabled option takes no click
    }
};

QTEST_MAIN(AttributePagesTest)
#include "tst_attributepages.moc"
