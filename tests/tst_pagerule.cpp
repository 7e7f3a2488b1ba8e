// The attribute-page rule alone: captions, enabled options, selection, the Power page's
// extras, for codes inside and outside the tables. No application object.
#include "support/PageCases.h"

#include "editor/PageRule.h"

#include <QtTest>

namespace {

// "1101111": option i enabled where character i is '1'.
QString enabledMask(const PageView &view)
{
    QString mask;
    for (bool enabled : view.enabled)
        mask += enabled ? '1' : '0';
    return mask;
}

} // namespace

// Data-driven: each row of pages_data feeds one run of pages, and each row of captions_data feeds
// one run of captions; QFETCH fails a row whose column name is missing.
class PageRuleTest : public QObject
{
    Q_OBJECT

private slots:
    // The rows, and the strength, weakness, power, page, enabled and selected columns fetched
    // below, come from the shared page cases.
    void pages_data() { addPageCases(false); }
    void pages()
    {
        QFETCH(int, strength);
        QFETCH(int, weakness);
        QFETCH(int, power);
        QFETCH(int, page);
        QFETCH(QString, enabled);
        QFETCH(int, selected);
        // Only the three attribute values vary between rows; they are narrowed to std::int16_t,
        // and the strings stay fixed.
        const PlayerRecord player{"n",
                                  "d",
                                  static_cast<std::int16_t>(strength),
                                  static_cast<std::int16_t>(weakness),
                                  static_cast<std::int16_t>(power),
                                  "p"};

        // The raw int is cast to PageCode, so codes that are not named values of the enum reach
        // pageView as well.
        const PageView view = pageView(static_cast<PageCode>(page), player);

        QCOMPARE(enabledMask(view), enabled);
        // An absent selection compares as -1, so rows give -1 for "nothing selected".
        QCOMPARE(view.selected.value_or(-1), selected);
        QCOMPARE(view.powerExtras, page == PowerPage);
        // A disabled slot is the other attribute's, which the user is told.
        const PageCode otherPage = page == StrengthPage ? WeaknessPage : StrengthPage;
        // For example, mask "1101111" on StrengthPage must report WeaknessPage; an all-'1' mask
        // must report NoPage, and any other page with a '0' must report StrengthPage.
        QCOMPARE(view.disabledAs, enabled.contains('0') ? otherPage : NoPage);
    }

    void captions_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("captions"); // "-": the slot keeps its caption
        const QStringList units = {"Direct Attacks", "Ranged Attacks", "Land Units", "Air Units",
                                   "Sea Units",      "None",           "-"};
        QTest::newRow("Strength") << 1 << units;
        QTest::newRow("Weakness") << 2 << units;
        QTest::newRow("Power") << 3
                               << QStringList{"Repair units (+2)",
                                              "Better direct attacks",
                                              "Better ranged attacks",
                                              "Damage enemy units (-1)",
                                              "Refresh non-Infantry units, but weaken all units",
                                              "Kill random enemy units (1/5)",
                                              "75% chance of attacking ranged units firing twice"};
    }
    void captions()
    {
        QFETCH(int, page);
        QFETCH(QStringList, captions);
        // A default PlayerRecord is passed, so these captions are checked for a player with no
        // values set.
        const PageView view = pageView(static_cast<PageCode>(page), PlayerRecord{});
        QStringList shown;
        // An absent caption is shown as "-", so each expected list needs exactly seven entries,
        // one per slot.
        for (const auto &caption : view.captions)
            shown << (caption ? QString::fromUtf8(caption->data(), caption->size()) : "-");
        QCOMPARE(shown, captions);
    }
};

QTEST_APPLESS_MAIN(PageRuleTest)
#include "tst_pagerule.moc"
