#pragma once

#include <QObject>

#include <vector>

class QButtonGroup;
class QRadioButton;
class QWidget;

namespace host {

// A control array of option buttons forming one exclusive group in one container, with
// the classic semantics: selecting an option from code raises its click at once, before
// select() returns; deselecting raises nothing and may leave no option selected; a user's
// click raises it once.
class OptionGroup : public QObject
{
    Q_OBJECT

public:
    OptionGroup(int count, QWidget *container);

    int count() const { return static_cast<int>(buttons_.size()); }
    QRadioButton *operator[](int index) const
    {
        return buttons_.at(static_cast<std::size_t>(index));
    }

    void select(int index);
    void deselect(int index);
    // The selected option, or -1.
    int selected() const;
    // Whether one of the options has the focus in its window.
    bool hasFocus() const;
    // Gives the focus to the group's tab stop: its selected option, or the first it can
    // reach. After selecting from code with the focus in the group: left on another option,
    // the arrow keys would move it without selecting, and the ringed option would not be
    // the chosen one.
    void focusTabStop();

signals:
    void clicked(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void giveTabStopToSelected();

    QButtonGroup *group_;
    std::vector<QRadioButton *> buttons_;
};

} // namespace host
