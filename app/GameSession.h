#pragma once

#include "folder/SystemFileOps.h"
#include "host/WatchedFileOps.h"
#include "pictures/Decoder.h"

#include <memory>

class Form1;
class GameLock;

namespace host {
class FolderWorker;
}

// The game open in this editor: its folder, held open; the lock on it; and the main
// window. Made in that order and gone in the reverse, so that the lock outlives the window
// (which removes the working copies when it closes) by construction, and the folder both.
// Every step on the folder runs on worker, the folder's thread.
class GameSession
{
public:
    // Opens the game in the working directory: its folder, the lock, then the editor's
    // start-up. When a step fails, says why in a message box and gives nothing.
    static std::unique_ptr<GameSession> open(host::FolderWorker &worker,
                                             pictures::PictureLoader loadPicture = {});
    // The window, then the lock, on the folder's thread.
    ~GameSession();

    Form1 &editor() { return *editor_; }

private:
    GameSession(host::FolderWorker &worker, FolderHandle folder);

    host::FolderWorker &worker_;
    SystemFileOps system_;
    WatchedFileOps files_; // the folder answering, for the window to tell when it does not
    std::unique_ptr<GameLock> lock_;
    std::unique_ptr<Form1> editor_;
};
