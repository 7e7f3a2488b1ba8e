#pragma once

#include <QFont>

class QGroupBox;
class QWidget;

namespace host {

// The windows' dialog font: small and narrow enough that every option caption shows whole
// in its 267-pixel slot. Liberation Sans has the metrics of the classic dialog fonts.
QFont dialogFont();
// Gives window and every control on it that has no font of its own the dialog font. Set
// on each control, so that neither a frame's style sheet nor a desktop theme's fonts for
// some kinds of control can put another font in its place.
void useDialogFont(QWidget *window);
// The name box's font, "MS Sans Serif" 9.75 pt, or what the host has in its place.
QFont nameFont();
// Makes the dialog font available where the system lacks it (the program carries it), and
// puts it in place of the classic fonts where those are missing, rather than whatever is
// wider. Application-wide: called once, at start.
void installFonts();
// Draws a frame as a plain line. A titled frame gets its caption on its top line, so that
// children placed 16 pixels down, as in the classic layout, stay clear of it. (The
// toolkit's own frame is a picture whose loading costs a start-up every image plugin.)
void styleFrame(QGroupBox *frame);

} // namespace host
