#include "app/GameSession.h"

#include "app/Startup.h"
#include "app/StartupTrace.h"
#include "editor/Form1.h"
#include "folder/GameLock.h"
#include "host/FailureText.h"
#include "host/MessageBox.h"
#include "host/Texts.h"

#include <QDir>

GameSession::GameSession(FolderHandle folder) : files_(std::move(folder)) {}

GameSession::~GameSession() = default;

std::unique_ptr<GameSession> GameSession::open(pictures::PictureLoader loadPicture)
{
    std::unique_ptr<GameSession> game;
    try {
        game.reset(new GameSession(FolderHandle::open(".")));
    } catch (const FileError &e) {
        reportStartFailure(texts::StartFailedText().arg(
            QDir::toNativeSeparators(QDir::currentPath()), host::failureText(e)));
        return nullptr;
    }
    startupTrace::mark("game folder opened");
    game->lock_ = lockGame(game->files_.folder());
    if (!game->lock_)
        return nullptr;
    startupTrace::mark("lock");
    game->editor_ = openEditor(game->files_, std::move(loadPicture), game->lock_.get(),
                               DraftPlace::forGame("."));
    if (!game->editor_)
        return nullptr;
    return game;
}
