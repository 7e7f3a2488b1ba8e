#include "host/TextBox.h"

#include "host/CodePage.h"

#include <QTimer>
#include <QValidator>

#include <algorithm>
#include <limits>

namespace host {

namespace {

// Line and paragraph breaks of any system, and tabs: what a single line shows as a space.
bool separatesWords(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u'\t':
    case u'\v':
    case u'\f':
    case 0x85:   // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

} // namespace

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
        // Lines pasted into the one line are joined by a space, as words are; a break at the
        // start or end of what is pasted (a copied line's own end) goes.
        QString kept;
        bool apart = false;
        for (const QChar c : inserted) {
            if (separatesWords(c)) {
                apart = !kept.isEmpty();
                continue;
            }
            if (c.category() == QChar::Other_Control || !canEncode(c))
                continue;
            if (apart)
                kept += QLatin1Char(' ');
            apart = false;
            kept += c;
        }
        const qsizetype rest = input.size() - inserted.size();
        const qsizetype room =
            std::max<qsizetype>(0, std::max<qsizetype>(limit_, accepted_.size()) - rest);
        kept.truncate(room);

        if (kept != inserted) {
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
    // Any change counts, however it comes: typing, pasting, undo, or a screen reader's or
    // dictation tool's setting of the text (which no validator sees).
    connect(this, &QLineEdit::textChanged, this, &TextBox::followChange);
}

void TextBox::setText(const QString &text)
{
    rest_ = text.mid(ShownLimit);
    const QString start = text.left(ShownLimit); // a long text from its start
    validator_->prime(start); // text from code is not typing: nothing of it is cut
    QLineEdit::setText(start);
    setCursorPosition(0);
}

QString TextBox::wholeText() const
{
    return text() + rest_;
}

void TextBox::followChange(const QString &shown)
{
    validator_->prime(shown);
    // Every change happens in the part shown, the start of the whole text; as that gets
    // shorter, the rest moves up into view, once the change is done.
    if (!rest_.isEmpty() && shown.size() < ShownLimit && !refillQueued_) {
        refillQueued_ = true;
        QTimer::singleShot(0, this, [this] { refill(); });
    }
    const qsizetype whole = shown.size() + rest_.size();
    QStringList tip;
    if (!purpose_.isEmpty())
        tip << purpose_;
    if (whole > ShownLimit)
        tip << tr("Only the first %L1 of %L2 characters are shown; the rest is kept as it is.")
                   .arg(ShownLimit)
                   .arg(whole);
    setToolTip(tip.join(QLatin1Char('\n')));
}

void TextBox::setPurpose(const QString &purpose)
{
    purpose_ = purpose;
    setAccessibleDescription(purpose);
    followChange(text());
}

void TextBox::refill()
{
    refillQueued_ = false;
    const qsizetype room = ShownLimit - text().size();
    if (rest_.isEmpty() || room <= 0)
        return;
    const int cursor = cursorPosition();
    const QString shown = text() + rest_.left(room);
    rest_.remove(0, room);
    validator_->prime(shown);
    QLineEdit::setText(shown);
    setCursorPosition(cursor);
}

} // namespace host
