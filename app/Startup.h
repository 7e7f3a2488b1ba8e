#pragma once

#include "host/Picture.h"
#include "roster/FileOps.h"

#include <memory>

class Form1;

// Application-wide set-up, once, before any window: names, fonts.
void setUpApplication();

// Makes the main window and runs its start-up in the working directory. When start-up
// fails, says why in a message box and gives nothing back; the working copies made so far
// are gone again and no game file has changed.
std::unique_ptr<Form1> openEditor(FileOps &ops = systemFileOps(),
                                  host::PictureLoader loadPicture = host::loadPicture);

// A defect reported by a window: says so, and ends the event loop with a failure status.
void endOnDefect(const QString &what);
