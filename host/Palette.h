#pragma once

#include <QPalette>

namespace host {

// The classic light grey look, every colour role of every state set: black text on the
// grey of windows and buttons and on the white of lists, a navy selection. A window that
// keeps its grey whatever the desktop's colours must keep its texts dark as well.
QPalette classicPalette();

} // namespace host
