#pragma once

#include <QLineEdit>

namespace host {

class TypingLimit;

// A single-line text box whose character limit limits typing only: a text set from code
// is shown and read back whole, however long, so file data is never cut. Typing or pasting
// never makes a text longer than the limit (or than it already was, if it was longer), and
// line breaks, control characters and characters the game's code page cannot hold are
// left out.
class TextBox : public QLineEdit
{
    Q_OBJECT

public:
    explicit TextBox(int typingLimit, QWidget *parent = nullptr);

    int typingLimit() const { return typingLimit_; }
    // Hides QLineEdit::setText so that text from code is never cut or refused.
    void setText(const QString &text);

private:
    int typingLimit_;
    TypingLimit *validator_;
};

} // namespace host
