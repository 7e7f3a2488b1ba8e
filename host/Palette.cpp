#include "host/Palette.h"

namespace host {

QPalette classicPalette()
{
    const QColor black(0, 0, 0), white(255, 255, 255), grey(192, 192, 192),
        lightGrey(223, 223, 223), darkGrey(128, 128, 128), navy(0, 0, 128);
    // Window text, button, light, dark, mid, text, bright text, base, window; the rest
    // below, so that no role is left to the desktop.
    QPalette palette(black, grey, white, darkGrey, darkGrey, black, white, white, grey);
    palette.setColor(QPalette::Midlight, lightGrey);
    palette.setColor(QPalette::Shadow, black);
    palette.setColor(QPalette::AlternateBase, lightGrey);
    palette.setColor(QPalette::Highlight, navy);
    palette.setColor(QPalette::HighlightedText, white);
    palette.setColor(QPalette::Link, QColor(0, 0, 255));
    palette.setColor(QPalette::LinkVisited, QColor(128, 0, 128));
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    palette.setColor(QPalette::ToolTipText, black);
    palette.setColor(QPalette::PlaceholderText, QColor(96, 96, 96));
    for (const QPalette::ColorRole text :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, text, darkGrey);
    }
    palette.setColor(QPalette::Disabled, QPalette::Base, grey);
    return palette;
}

} // namespace host
