#pragma once

#include <QLineEdit>

namespace host {

class TypingLimit;

// A single-line text box whose character limit limits typing only: a text set from code
// is kept and read back whole (wholeText), however long, so file data is never cut. Typing
// or pasting never makes a text longer than the limit (or than it already was, if it was
// longer); pasted lines are joined by a space; control characters and characters the
// game's code page cannot hold are left out.
//
// A text longer than ShownLimit characters is shown by its start only: laying out a
// megabyte of glyphs would cost the editor hundreds of megabytes and seconds, for a line
// that shows a few dozen characters. Edits apply to the start; the rest is kept as it is.
class TextBox : public QLineEdit
{
    Q_OBJECT

public:
    static constexpr int ShownLimit = 4096;

    explicit TextBox(int typingLimit, QWidget *parent = nullptr);

    int typingLimit() const { return typingLimit_; }
    // Hides QLineEdit::setText so that text from code is never cut or refused.
    void setText(const QString &text);
    // The text with any edits, also the part beyond what is shown.
    QString wholeText() const;
    // What the box holds, in words: its tooltip and its accessible description (the box
    // has no caption of its own).
    void setPurpose(const QString &purpose);

private:
    void followChange(const QString &shown);
    void refill();

    int typingLimit_;
    TypingLimit *validator_;
    QString rest_; // what follows the part shown
    QString purpose_;
    bool refillQueued_ = false;
};

} // namespace host
