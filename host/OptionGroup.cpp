#include "host/OptionGroup.h"

#include <QButtonGroup>
#include <QRadioButton>

namespace host {

OptionGroup::OptionGroup(int count, QWidget *container)
    : QObject(container), group_(new QButtonGroup(this))
{
    for (int i = 0; i < count; ++i) {
        auto *button = new QRadioButton(container);
        buttons_.push_back(button);
        group_->addButton(button, i);
    }
    connect(group_, &QButtonGroup::idClicked, this, &OptionGroup::clicked);
    connect(group_, &QButtonGroup::idToggled, this, [this] { giveTabStopToSelected(); });
    giveTabStopToSelected();
}

void OptionGroup::select(int index)
{
    // setChecked() raises no click, so the click is raised here, synchronously.
    (*this)[index]->setChecked(true);
    emit clicked(index);
}

void OptionGroup::deselect(int index)
{
    QRadioButton *button = (*this)[index];
    if (!button->isChecked())
        return;
    // An exclusive group refuses to uncheck its checked button.
    group_->setExclusive(false);
    button->setChecked(false);
    group_->setExclusive(true);
}

int OptionGroup::selected() const
{
    return group_->checkedId();
}

void OptionGroup::giveTabStopToSelected()
{
    // Tab enters the group on its selected option (the first one when none is), and the
    // arrow keys move within it.
    const int stop = std::max(0, selected());
    for (int i = 0; i < count(); ++i)
        (*this)[i]->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

} // namespace host
