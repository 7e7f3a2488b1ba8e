#include "host/Fonts.h"

#include <QGroupBox>

namespace host {

QFont dialogFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(8.0);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont nameFont()
{
    const QString classic = QStringLiteral("MS Sans Serif");
    // Where the classic font is missing, its metric twin rather than whatever is wider.
    if (QFont::substitutes(classic).isEmpty())
        QFont::insertSubstitution(classic, QStringLiteral("Liberation Sans"));
    QFont font(classic);
    font.setPointSizeF(9.75); // the int constructor would silently make it 9 pt
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void styleFrame(QGroupBox *frame)
{
    const QString line = QStringLiteral("border: 1px solid palette(mid); border-radius: 2px;");
    if (frame->title().isEmpty()) {
        frame->setStyleSheet(QStringLiteral("QGroupBox { %1 }").arg(line));
        return;
    }
    frame->setStyleSheet(
        QStringLiteral("QGroupBox { %1 margin-top: 6px; }"
                       "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top "
                       "left; left: 6px; padding: 0px 2px; }")
            .arg(line));
}

} // namespace host
