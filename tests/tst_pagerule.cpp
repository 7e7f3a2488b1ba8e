// The attribute-page rule alone: captions, enabled options, selection, the Power page's
// extras, for codes inside and outside the tables. No application object.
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

class PageRuleTest : public QObject
{
    Q_OBJECT

private slots:
    void pages_data()
    {
        QTest::addColumn<int>("strength");
        QTest::addColumn<int>("weakness");
        QTest::addColumn<int>("power");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<int>("selected"); // -1: none

        QTest::newRow("weakness Land Units blocks it as strength")
            << 0 << 2 << 0 << 1 << "1101111" << 0;
        QTest::newRow("strength Direct Attacks blocks it as weakness")
            << 0 << 2 << 0 << 2 << "0111111" << 2;
        QTest::newRow("weakness Sea Units, the last that blocks")
            << 0 << 4 << 0 << 1 << "1111011" << 0;
        QTest::newRow("weakness None blocks nothing") << 5 << 5 << 0 << 1 << "1111111" << 5;
        QTest::newRow("weakness -1 blocks nothing") << 3 << -1 << 0 << 1 << "1111111" << 3;
        QTest::newRow("strength -1: Weakness page blocks nothing")
            << -1 << 4 << 0 << 2 << "1111111" << 4;
        QTest::newRow("strength -1: nothing selected") << -1 << 4 << 0 << 1 << "1111011" << -1;
        QTest::newRow("strength equal to weakness, Strength page")
            << 1 << 1 << 0 << 1 << "1011111" << 1;
        QTest::newRow("strength equal to weakness, Weakness page")
            << 1 << 1 << 0 << 2 << "1011111" << 1;
        QTest::newRow("power 0") << 0 << 1 << 0 << 3 << "1111111" << 0;
        QTest::newRow("power 6") << 0 << 1 << 6 << 3 << "1111111" << 6;
        QTest::newRow("the Power page blocks nothing") << 2 << 2 << 2 << 3 << "1111111" << 2;
        QTest::newRow("codes 9 and -7, Strength page") << 9 << -7 << 9 << 1 << "1111111" << -1;
        QTest::newRow("codes 9 and -7, Weakness page") << 9 << -7 << 9 << 2 << "1111111" << -1;
        QTest::newRow("power 9") << 9 << -7 << 9 << 3 << "1111111" << -1;
        QTest::newRow("power -1") << 0 << 1 << -1 << 3 << "1111111" << -1;
        QTest::newRow("strength 6 has no slot on a category page")
            << 6 << 0 << 0 << 1 << "0111111" << -1;
        QTest::newRow("weakness 6 blocks nothing, not even the hidden slot")
            << 2 << 6 << 6 << 1 << "1111111" << 2;
        QTest::newRow("extremes of the field") << -32768 << 32767 << 32767 << 2 << "1111111" << -1;
    }
    void pages()
    {
        QFETCH(int, strength);
        QFETCH(int, weakness);
        QFETCH(int, power);
        QFETCH(int, page);
        QFETCH(QString, enabled);
        QFETCH(int, selected);
        const PlayerRecord player{"n",
                                  "d",
                                  static_cast<std::int16_t>(strength),
                                  static_cast<std::int16_t>(weakness),
                                  static_cast<std::int16_t>(power),
                                  "p"};

        const PageView view = pageView(static_cast<PageCode>(page), player);

        QCOMPARE(enabledMask(view), enabled);
        QCOMPARE(view.selected.value_or(-1), selected);
        QCOMPARE(view.powerExtras, page == PowerPage);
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
        const PageView view = pageView(static_cast<PageCode>(page), PlayerRecord{});
        QStringList shown;
        for (const auto &caption : view.captions)
            shown << (caption ? QString::fromUtf8(caption->data(), caption->size()) : "-");
        QCOMPARE(shown, captions);
    }
};

QTEST_APPLESS_MAIN(PageRuleTest)
#include "tst_pagerule.moc"
