#pragma once

#include "host/Picture.h"
#include "roster/FileOps.h"

#include <memory>

class Form1;
class QIcon;
class QLockFile;

// The name of the lock that keeps a second editor off an open game.
inline constexpr const char *GameLockName = ".varnoth.lock";

// Takes the lock on the game in the working directory before any of its files is touched.
// When another running editor holds it, says so in a message box and gives false; a lock
// left by an editor that was killed is taken over.
bool lockGame(QLockFile &lock);

// Application-wide set-up, once, before any window: names, version, icon, fonts.
void setUpApplication();
// The program's icon, in the sizes a desktop asks for.
QIcon programIcon();

// Makes the main window and runs its start-up in the working directory. When start-up
// fails, says why in a message box and gives nothing back; the working copies made so far
// are gone again and no game file has changed.
std::unique_ptr<Form1> openEditor(FileOps &ops = systemFileOps(),
                                  host::PictureLoader loadPicture = host::loadPicture);

// A defect reported by a window: says so, and ends the event loop with a failure status.
void endOnDefect(const QString &what);
