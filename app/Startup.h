#pragma once

#include "roster/FileOps.h"

#include <memory>

class Form1;

// Makes the main window and runs its start-up in the working directory. When start-up
// fails, says why in a message box and gives nothing back; the working copies made so far
// are gone again and no game file has changed.
std::unique_ptr<Form1> openEditor(FileOps &ops = systemFileOps());
