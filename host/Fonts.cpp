/*
 * Sets up and applies the program's fonts. installFonts() loads the bundled Liberation Sans when
 * the system lacks it and maps the classic family onto it. dialogFont() and nameFont() build the
 * two fonts, useDialogFont() pushes the dialog font onto a window's controls, and styleFrame()
 * replaces group box frames with a style-sheet line.
 */
#include "host/Fonts.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QWidget>

namespace host {

QFont dialogFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(8.0);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void useDialogFont(QWidget *window)
{
    const QFont font = dialogFont();
    window->setFont(font);
    for (QWidget *control : window->findChildren<QWidget *>()) {
        // Controls that were given a font of their own keep it.
        if (!control->testAttribute(Qt::WA_SetFont))
            control->setFont(font);
    }
}

void installFonts()
{
    const QString dialog = QStringLiteral("Liberation Sans");
    // The layout is measured in this font: any other in its place cuts captions off.
    if (!QFontDatabase::hasFamily(dialog))
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/LiberationSans-Regular.ttf"));
    const QString classic = QStringLiteral("MS Sans Serif");
    // A substitution the host already has is left as it is.
    if (QFont::substitutes(classic).isEmpty())
        QFont::insertSubstitution(classic, dialog);
}

QFont nameFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(9.75); // the int constructor would silently make it 9 pt
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void styleFrame(QGroupBox *frame)
{
    const QString line = QStringLiteral("border: 1px solid palette(mid); border-radius: 2px;");
    // With no title there is no caption to make room for, so the frame gets no top margin.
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
