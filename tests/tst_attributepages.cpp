// The Strength, Weakness and Power pages over one set of seven option slots.
#include "support/EditorSession.h"
#include "support/PageCases.h"

#include "editor/Form1.h"
#include "host/TextBox.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

// "1101111": option i enabled where character i is '1'.
QString enabledMask(const MainControls &controls)
{
    // One character per entry of Option1, in order; a hidden option still counts, since isEnabled
    // does not depend on visibility.
    QString mask;
    for (const QRadioButton *option : controls.Option1)
        mask += option->isEnabled() ? '1' : '0';
    return mask;
}

} // namespace

// Each test opens its own editor through openOn; cleanup drops it, and init sets Currentplayer
// back to 0 because that variable outlives every session.
class AttributePagesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<EditorSession> session;
    // Points into session, so cleanup clears it before the session goes.
    Form1 *form = nullptr;

    // The editor on a game whose player 5 is record, showing player 5.
    bool openOn(const PlayerRecord &record)
    {
        // Player 5 is index 4 in the roster, and Command4_Click takes the same zero-based index.
        PlayerRoster roster = GameFolder::sampleRoster();
        roster[4] = record;
        session = std::make_unique<EditorSession>(roster);
        if (!session->open())
            return false;
        form = session->form.get();
        form->Command4_Click(4);
        return true;
    }

    // Any value other than StrengthPage or WeaknessPage shows the Power page.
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
    void init() { Currentplayer = 0; }
    void cleanup()
    {
        form = nullptr;
        session.reset();
    }

    // The rule applied through the window: the rows of the rule's own table marked for it.
    void pages_data() { addPageCases(true); }
    // Each row gives the three codes of player 5, the page to show, the expected enable mask and
    // the index of the option that must be checked.
    void pages()
    {
        QFETCH(int, strength);
        QFETCH(int, weakness);
        QFETCH(int, power);
        QFETCH(int, page);
        QFETCH(QString, enabled);
        QFETCH(int, selected);
        // The casts are needed because braced initialisation rejects narrowing from int to
        // std::int16_t.
        QVERIFY(openOn(PlayerRecord{"n", "d", static_cast<std::int16_t>(strength),
                                    static_cast<std::int16_t>(weakness),
                                    static_cast<std::int16_t>(power), "p"}));
        // Taken before any page is shown, to prove below that switching pages writes nothing into
        // the roster.
        const PlayerRoster before = form->roster();

        // Start from another page, so that what the page shows is its own doing.
        showPage(page == PowerPage ? StrengthPage : PowerPage);
        showPage(page);

        QCOMPARE(int(form->currentPage()), page);
        QCOMPARE(enabledMask(ui(*form)), enabled);
        QCOMPARE(ui(*form).selectedOption(), selected);
        QVERIFY(form->roster() == before); // showing a page changes no code
        const bool powerPage = page == PowerPage;
        QCOMPARE(ui(*form).Label2->text(), QString(page == StrengthPage   ? "Strength"
                                                   : page == WeaknessPage ? "Weakness"
                                                                          : "Power"));
        // Only the Power page shows the seventh option and the power-name box; isVisibleTo(form)
        // tests visibility relative to the window, whether or not the window itself is on screen.
        QCOMPARE(ui(*form).Option1[6]->isVisibleTo(form), powerPage);
        QCOMPARE(ui(*form).Text3->isVisibleTo(form), powerPage);
        // Options 1 and 6 change their labels on the Power page, while option 7 has the same label
        // on every page.
        QCOMPARE(ui(*form).Option1[0]->text(),
                 QString(powerPage ? "Repair units (+2)" : "Direct Attacks"));
        QCOMPARE(ui(*form).Option1[5]->text(),
                 QString(powerPage ? "Kill random enemy units (1/5)" : "None"));
        QCOMPARE(ui(*form).Option1[6]->text(),
                 QString("75% chance of attacking ranged units firing twice"));
        // A greyed option says why, to the pointer and to a screen reader; the others say
        // nothing, also where the page shown before had greyed them.
        for (int i = 0; i < OptionCount; ++i) {
            // why stays empty for an enabled option, so a tooltip or description left from the
            // page shown before fails the comparison.
            QRadioButton *option = ui(*form).Option1[i];
            QString why;
            // The Weakness page gives the strength wording; the Strength and Power pages both give
            // the weakness wording.
            if (enabled[i] == '0')
                why = option->text() + (page == WeaknessPage
                                            ? " is this player's strength, so it cannot also "
                                              "be their weakness"
                                            : " is this player's weakness, so it cannot also "
                                              "be their strength");
            QCOMPARE(option->toolTip(), why);
            QCOMPARE(option->accessibleDescription(), why);
        }
    }

    void powerPageThenStrengthHidesTheSeventhOption()
    {
        // Power code 6 checks the seventh option; leaving for the Strength page must hide it and
        // the power-name box.
        QVERIFY(openOn(PlayerRecord{"n", "d", 0, 1, 6, "p"}));
        form->Command3_Click();
        QVERIFY(ui(*form).Option1[6]->isVisibleTo(form));
        QVERIFY(ui(*form).Option1[6]->isChecked());
        form->Command1_Click();
        QVERIFY(!ui(*form).Option1[6]->isVisibleTo(form));
        QVERIFY(!ui(*form).Text3->isVisibleTo(form));
    }

    void clickingAnOptionWritesItsCode_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("option");
        // Each clicked option differs from the record's code for that page (strength and weakness
        // are 5, power 0), so a click that writes nothing shows.
        QTest::newRow("strength") << 1 << 3;
        QTest::newRow("weakness") << 2 << 0;
        QTest::newRow("power") << 3 << 6;
    }
    void clickingAnOptionWritesItsCode()
    {
        QFETCH(int, page);
        QFETCH(int, option);
        QVERIFY(openOn(PlayerRecord{"n", "d", 5, 5, 0, "p"}));
        showPage(page);
        const PlayerRoster before = form->roster();
        const QString label = ui(*form).Label2->text();

        // A real mouse click at (5, 8) inside the button, so the form's own handling of the click
        // runs.
        QTest::mouseClick(ui(*form).Option1[option], Qt::LeftButton, {}, QPoint(5, 8));

        // Only the shown page's attribute changes, e.g. on the weakness row player.weakness
        // becomes 0 while everything else equals before.
        PlayerRoster expected = before;
        PlayerRecord &player = expected[Currentplayer];
        (page == StrengthPage   ? player.strength
         : page == WeaknessPage ? player.weakness
                                : player.power) = static_cast<std::int16_t>(option);
        QVERIFY(form->roster() == expected);
        QCOMPARE(ui(*form).Label2->text(), label);
        QCOMPARE(int(form->currentPage()), page);
    }

    void exclusionFollowsTheOtherAttributeWhenAPageIsShown()
    {
        // With strength 0 and weakness 5, clicking option 4 sets strength to 3; the masks below
        // show the greying is computed when a page is shown, not when an option is clicked.
        QVERIFY(openOn(PlayerRecord{"n", "d", 0, 5, 0, "p"}));
        form->Command1_Click();
        QTest::mouseClick(ui(*form).Option1[3], Qt::LeftButton, {}, QPoint(5, 8));
        QCOMPARE(enabledMask(ui(*form)), QString("1111111")); // not recomputed at once
        form->Command2_Click();
        QCOMPARE(enabledMask(ui(*form)), QString("1110111")); // Air Units blocked now
        // The Weakness page keeps weakness 5 checked while option 4, now the strength, is greyed.
        QCOMPARE(ui(*form).selectedOption(), 5);
        QTest::mouseClick(ui(*form).Option1[3], Qt::LeftButton, {}, QPoint(5, 8));
        QCOMPARE(int(form->roster()[Currentplayer].weakness),
                 5); // a disabled option takes no click
    }
};

QTEST_MAIN(AttributePagesTest)
#include "tst_attributepages.moc"
