#pragma once

#include <QtTest>

// The attribute pages' cases, one table for the rule alone (tst_pagerule, every row) and
// for the window (tst_attributepages, the rows marked to run through it too). Columns:
// strength, weakness, power (the player's codes), page (1 to 3), enabled ("1101111": option
// i enabled where character i is '1'), selected (the option selected, -1 for none).
inline void addPageCases(bool throughTheWindowOnly)
{
    QTest::addColumn<int>("strength");
    QTest::addColumn<int>("weakness");
    QTest::addColumn<int>("power");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<int>("selected");
    struct Case
    {
        const char *name;
        int strength, weakness, power, page;
        const char *enabled;
        int selected;
        bool window; // also through the window
    };
    const Case cases[] = {
        {"weakness Land Units blocks it as strength", 0, 2, 0, 1, "1101111", 0, true},
        {"strength Direct Attacks blocks it as weakness", 0, 2, 0, 2, "0111111", 2, false},
        {"weakness Sea Units, the last that blocks", 0, 4, 0, 1, "1111011", 0, false},
        {"weakness None blocks nothing", 5, 5, 0, 1, "1111111", 5, false},
        {"weakness -1 blocks nothing", 3, -1, 0, 1, "1111111", 3, false},
        {"strength -1: Weakness page blocks nothing", -1, 4, 0, 2, "1111111", 4, false},
        {"strength -1: nothing selected", -1, 4, 0, 1, "1111011", -1, true},
        {"strength equal to weakness, Strength page", 1, 1, 0, 1, "1011111", 1, false},
        {"strength equal to weakness, Weakness page", 1, 1, 0, 2, "1011111", 1, true},
        {"power 0", 0, 1, 0, 3, "1111111", 0, false},
        {"power 6", 0, 1, 6, 3, "1111111", 6, true},
        {"the Power page blocks nothing", 2, 2, 2, 3, "1111111", 2, false},
        {"codes 9 and -7, Strength page", 9, -7, 9, 1, "1111111", -1, false},
        {"codes 9 and -7, Weakness page", 9, -7, 9, 2, "1111111", -1, true},
        {"power 9", 9, -7, 9, 3, "1111111", -1, false},
        {"power -1", 0, 1, -1, 3, "1111111", -1, false},
        {"strength 6 has no slot on a category page", 6, 0, 0, 1, "0111111", -1, false},
        {"weakness 6 blocks nothing, not even the hidden slot", 2, 6, 6, 1, "1111111", 2, true},
        {"extremes of the field", -32768, 32767, 32767, 2, "1111111", -1, false},
    };
    for (const Case &c : cases) {
        if (throughTheWindowOnly && !c.window)
            continue;
        QTest::newRow(c.name) << c.strength << c.weakness << c.power << c.page << QString(c.enabled)
                              << c.selected;
    }
}
