/*
 * Builds a GameSession in three steps: the folder is opened on the worker's thread, then the lock
 * is taken, then the editor starts. The lock and editor steps report their own failures, so open
 * only gives null for them. The folder step's FileError is reported here, naming the current
 * directory.
 */
#include "app/GameSession.h"

#include "app/Startup.h"
#include "app/StartupTrace.h"
#include "editor/Form1.h"
#include "folder/GameLock.h"
#include "host/FailureText.h"
#include "host/FolderWorker.h"
#include "host/MessageBox.h"
#include "host/Texts.h"

#include <QDir>

GameSession::GameSession(host::FolderWorker &worker, FolderHandle folder)
    : worker_(worker), system_(std::move(folder)), files_(system_, worker)
{}

GameSession::~GameSession()
{
    // Resetting the window explicitly makes it go before the lock.
    editor_.reset();
    // Let go of the lock where the folder's steps run, after the window's last ones.
    if (lock_)
        worker_.run([this] { lock_.reset(); });
}

std::unique_ptr<GameSession> GameSession::open(host::FolderWorker &worker,
                                               pictures::PictureLoader loadPicture)
{
    std::unique_ptr<GameSession> game;
    try {
        FolderHandle folder = worker.run([] { return FolderHandle::open("."); });
        game.reset(new GameSession(worker, std::move(folder)));
    } catch (const FileError &e) {
        reportStartFailure(texts::StartFailedText().arg(
            QDir::toNativeSeparators(QDir::currentPath()), host::failureText(e)));
        return nullptr;
    }
    startupTrace::mark("game folder opened");
    // When this fails, the partly made session is dropped. Its destructor then has no lock to let
    // go of.
    game->lock_ = lockGame(game->system_.folder(), LockSite::here(), &worker);
    if (!game->lock_)
        return nullptr;
    startupTrace::mark("lock");
    game->editor_ = openEditor(game->files_, std::move(loadPicture), game->lock_.get(),
                               worker.run([] { return DraftPlace::forGame("."); }), &worker);
    if (!game->editor_)
        return nullptr;
    return game;
}
