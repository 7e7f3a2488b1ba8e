// The Strength, Weakness and Power pages: seven option slots relabelled from the code tables.
#include "editor/Form1.h"

#include "host/OptionGroup.h"
#include "roster/CodeTables.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "host/TextBox.h"

namespace {

QString caption(std::optional<std::string_view> text)
{
    return text ? QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size())) : QString();
}

// Only a real category other than "None" can be blocked for the other attribute; other
// codes (-1, "None", or anything a file may hold) block nothing.
bool blocksAnOption(int code)
{
    return code >= 0 && code < NoCategory;
}

} // namespace

void Form1::Command1_Click()
{
    showCategoryPage(StrengthPage, Command1);
}

void Form1::Command2_Click()
{
    showCategoryPage(WeaknessPage, Command2);
}

void Form1::showCategoryPage(PageCode page, const QPushButton *button)
{
    Currentpage = page;
    (*Option1)[6]->hide();
    Text3->hide();
    Label2->setText(button->text());
    Nameoptions(Currentpage);

    const PlayerRecord &player = Roster[Currentplayer];
    const int other = page == StrengthPage ? player.weakness : player.strength;
    if (blocksAnOption(other))
        (*Option1)[other]->setEnabled(false);

    // Selecting raises Option1_Click, which writes back the very code it was read from.
    const int own = page == StrengthPage ? player.strength : player.weakness;
    for (int i = 0; i < Option1->count(); ++i) {
        if (i < UnitCategoryCount && i == own)
            Option1->select(i);
        else
            Option1->deselect(i);
    }
}

void Form1::Command3_Click()
{
    Currentpage = PowerPage;
    Label2->setText(Command3->text());
    (*Option1)[6]->show();
    Text3->show();
    Nameoptions(Currentpage);

    const int power = Roster[Currentplayer].power;
    for (int i = 0; i < PowerKindCount; ++i) {
        if (i == power)
            Option1->select(i);
        else
            Option1->deselect(i);
    }
}

void Form1::Nameoptions(int T)
{
    for (int i = 0; i < UnitCategoryCount; ++i)
        (*Option1)[i]->setEnabled(true);
    if (T == StrengthPage || T == WeaknessPage) {
        for (int i = 0; i < UnitCategoryCount; ++i)
            (*Option1)[i]->setText(caption(unitCategoryCaption(i)));
    } else {
        for (int i = 0; i < PowerKindCount; ++i)
            (*Option1)[i]->setText(caption(powerKindCaption(i)));
    }
}

void Form1::Option1_Click(int Index)
{
    auto code = static_cast<std::int16_t>(Index);
    PlayerRecord &player = Roster[Currentplayer];
    if (Currentpage == StrengthPage)
        player.strength = code;
    else if (Currentpage == WeaknessPage)
        player.weakness = code;
    else
        player.power = code;
}
