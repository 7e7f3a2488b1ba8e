// The Strength, Weakness and Power pages: seven option slots relabelled from the code tables.
#include "editor/Form1.h"

#include "host/OptionGroup.h"
#include "host/TextBox.h"
#include "host/Texts.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

QString caption(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

void Form1::Command1_Click()
{
    showPage(StrengthPage, Command1);
}

void Form1::Command2_Click()
{
    showPage(WeaknessPage, Command2);
}

void Form1::Command3_Click()
{
    showPage(PowerPage, Command3);
}

void Form1::showPage(PageCode page, const QPushButton *button)
{
    const PageView view = editing_.showPage(page);
    // With the focus in the options, it goes to the chosen one (a switch of player selects
    // from code), also where the option it was on goes grey or hidden (the toolkit would
    // move it on to the next control).
    const bool focusInOptions = Option1->hasFocus();
    (*Option1)[OptionCount - 1]->setVisible(view.powerExtras);
    Text3->setVisible(view.powerExtras);
    Label2->setText(button->text());
    Nameoptions(page);
    for (int i = 0; i < OptionCount; ++i) {
        QRadioButton *option = (*Option1)[i];
        const bool enabled = view.enabled[static_cast<std::size_t>(i)];
        option->setEnabled(enabled);
        // A greyed option says why, to the pointer and to a screen reader.
        const QString why = enabled                           ? QString()
                            : view.disabledAs == StrengthPage ? texts::OptionIsStrength()
                                                              : texts::OptionIsWeakness();
        const QString said = why.isEmpty() ? why : why.arg(option->text());
        option->setToolTip(said);
        option->setAccessibleDescription(said);
    }

    // Selecting raises Option1_Click, which writes back the very code it was read from.
    for (int i = 0; i < OptionCount; ++i) {
        if (view.selected == i)
            Option1->select(i);
        else
            Option1->deselect(i);
    }
    if (focusInOptions)
        Option1->focusTabStop();
}

void Form1::Nameoptions(int T)
{
    const auto captions = pageCaptions(static_cast<PageCode>(T));
    for (int i = 0; i < OptionCount; ++i) {
        if (const auto text = captions[static_cast<std::size_t>(i)])
            (*Option1)[i]->setText(caption(*text));
    }
}

void Form1::Option1_Click(int Index)
{
    editing_.choose(Index);
}
