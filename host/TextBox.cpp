#include "host/TextBox.h"

#include "host/CodePage.h"

#include <QValidator>

#include <algorithm>
#include <limits>

namespace host {

// Works on the difference between the last accepted text and the proposed one, so that
// only what the user inserts is filtered and cut.
class TypingLimit : public QValidator
{
public:
    TypingLimit(int limit, QObject *parent) : QValidator(parent), limit_(limit) {}

    void prime(const QString &text) { accepted_ = text; }

    State validate(QString &input, int &pos) const override
    {
        if (input == accepted_)
            return Acceptable;
        const qsizetype shorter = std::min(input.size(), accepted_.size());
        qsizetype prefix = 0;
        while (prefix < shorter && input[prefix] == accepted_[prefix])
            ++prefix;
        qsizetype suffix = 0;
        while (suffix < shorter - prefix &&
               input[input.size() - 1 - suffix] == accepted_[accepted_.size() - 1 - suffix])
            ++suffix;

        const QString inserted = input.mid(prefix, input.size() - prefix - suffix);
        QString kept;
        for (const QChar c : inserted) {
            if (c.category() != QChar::Other_Control && canEncode(c))
                kept += c;
        }
        const qsizetype rest = input.size() - inserted.size();
        const qsizetype room =
            std::max<qsizetype>(0, std::max<qsizetype>(limit_, accepted_.size()) - rest);
        kept.truncate(room);

        if (kept.size() != inserted.size()) {
            input = input.left(prefix) + kept + input.right(suffix);
            pos = static_cast<int>(prefix + kept.size());
        }
        accepted_ = input;
        return Acceptable;
    }

private:
    int limit_;
    mutable QString accepted_;
};

TextBox::TextBox(int typingLimit, QWidget *parent)
    : QLineEdit(parent), typingLimit_(typingLimit), validator_(new TypingLimit(typingLimit, this))
{
    // The box's own limit (32,767 by default) would cut a long text from the file; the
    // typing limit is the validator's alone.
    setMaxLength(std::numeric_limits<int>::max());
    setValidator(validator_);
    connect(this, &QLineEdit::textEdited, this, &TextBox::takeEdit);
}

void TextBox::setText(const QString &text)
{
    whole_ = text;
    showStart(0); // a long text from its start
}

void TextBox::takeEdit(const QString &shown)
{
    // Every edit happens in the part shown, which is the start of the whole text.
    whole_ = shown + whole_.mid(shown_);
    shown_ = shown.size();
    if (whole_.size() > shown_ && shown_ < ShownLimit)
        showStart(cursorPosition()); // the rest moves up into view
}

void TextBox::showStart(qsizetype cursor)
{
    const QString start = whole_.left(ShownLimit);
    shown_ = start.size();
    validator_->prime(start);
    QLineEdit::setText(start);
    setCursorPosition(static_cast<int>(std::min(cursor, shown_)));
    setToolTip(whole_.size() > ShownLimit
                   ? tr("Only the first %L1 of %L2 characters are shown; the rest is kept as it "
                        "is.")
                         .arg(ShownLimit)
                         .arg(whole_.size())
                   : QString());
}

} // namespace host
