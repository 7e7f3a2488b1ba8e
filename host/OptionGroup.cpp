#include "host/OptionGroup.h"

#include <QButtonGroup>
#include <QEvent>
#include <QRadioButton>

#include <algorithm>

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
    for (QRadioButton *button : buttons_)
        button->installEventFilter(this); // the tab stop follows what may take focus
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

bool OptionGroup::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::EnabledChange:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        giveTabStopToSelected();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void OptionGroup::giveTabStopToSelected()
{
    // Tab enters the group on its selected option, or on the first it can reach when none
    // is selected or the selected one is disabled (a disabled widget takes no focus, so
    // Tab would skip the whole group); the arrow keys move among the enabled ones.
    const auto reachable = [this](int i) {
        return (*this)[i]->isEnabled() && !(*this)[i]->isHidden();
    };
    int stop = selected();
    if (stop < 0 || !reachable(stop)) {
        stop = 0;
        for (int i = count() - 1; i >= 0; --i) {
            if (reachable(i))
                stop = i;
        }
    }
    for (int i = 0; i < count(); ++i)
        (*this)[i]->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

bool OptionGroup::hasFocus() const
{
    const QWidget *focused = (*this)[0]->window()->focusWidget();
    return std::find(buttons_.begin(), buttons_.end(), focused) != buttons_.end();
}

void OptionGroup::focusTabStop()
{
    for (QRadioButton *button : buttons_) {
        if ((button->focusPolicy() & Qt::TabFocus) && button->isEnabled() && !button->isHidden())
            button->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace host
