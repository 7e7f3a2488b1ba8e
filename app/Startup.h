#pragma once

#include "folder/FileOps.h"
#include "folder/LockHolder.h"
#include "pictures/Decoder.h"
#include "roster/DraftStore.h"

#include <QStringList>

#include <memory>

class FolderHandle;
namespace host {
class FolderWorker;
}
class Form1;
class GameLock;
class QIcon;

// Application-wide set-up, once, before any window: names, version, fonts.
void setUpApplication();
// The program's icon, in the sizes a desktop asks for. The program gives it to its windows
// once the main window is up.
QIcon programIcon();

// Whether the toolkit has a display to open, from the environment: an X or Wayland
// display, or a platform named outright (QT_QPA_PLATFORM). Without one, QApplication
// would abort the program.
bool hasDisplay(const char *x11Display, const char *waylandDisplay, const char *platform);

// What to say when the toolkit gave up starting the window system, from what it said while
// it tried (its warnings, in order): a plugin it could not find is named, with the Debian
// package that brings it; anything else is a display that could not be reached.
QString windowSystemFailure(const QStringList &toolkitSaid);

// Says why the program cannot start: in a box with the warning icon, and on standard error.
void reportStartFailure(const QString &text);

// Takes the lock on the game in folder before any of its files is touched. When another
// running editor of this machine holds it, or the lock cannot be taken, says so in a
// message box and gives nothing. An editor on another machine is named, and the user asked
// whether to open the game anyway. site: this machine, as the lock sees it.
// worker: the folder's thread, where the lock's steps run (none: here).
std::unique_ptr<GameLock> lockGame(const FolderHandle &folder, LockSite site = LockSite::here(),
                                   host::FolderWorker *worker = nullptr);

// Makes the main window and runs its start-up on the game ops reaches. When start-up
// fails, says why in a message box and gives nothing back; the working copies made so far
// are gone again and no game file has changed (or the message says which did, when a save
// cut short could not be finished).
// lock: the game's lock, asked before anything changes the game for good (none: no check).
// drafts: where the unsaved work is kept (none: nowhere). worker: the folder's thread (none:
// the window's own).
std::unique_ptr<Form1> openEditor(FileOps &ops, pictures::PictureLoader loadPicture = {},
                                  GameLock *lock = nullptr,
                                  std::optional<DraftPlace> drafts = std::nullopt,
                                  host::FolderWorker *worker = nullptr);

// A defect reported by a window: says so, and ends the event loop with a failure status.
void endOnDefect(const QString &what);
