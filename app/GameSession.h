#pragma once

#include "folder/SystemFileOps.h"
#include "pictures/Decoder.h"

#include <memory>

class Form1;
class GameLock;

// The game open in this editor: its folder, held open; the lock on it; and the main
// window. Made in that order and gone in the reverse, so that the lock outlives the window
// (which removes the working copies when it closes) by construction, and the folder both.
class GameSession
{
public:
    // Opens the game in the working directory: its folder, the lock, then the editor's
    // start-up. When a step fails, says why in a message box and gives nothing.
    static std::unique_ptr<GameSession> open(pictures::PictureLoader loadPicture = {});
    ~GameSession();

    Form1 &editor() { return *editor_; }

private:
    explicit GameSession(FolderHandle folder);

    SystemFileOps files_;
    std::unique_ptr<GameLock> lock_;
    std::unique_ptr<Form1> editor_;
};
