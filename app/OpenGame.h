#pragma once

#include <QString>

#include <optional>

namespace host {
class FolderWorker;
}

// Where the editor finds its game: a folder given on the command line, or one asked for
// (the desktop menu's way), remembered for the next time.

// Makes folder the working directory, so that the editor, its lock and the chooser work
// there exactly as if started in it. When it cannot, says why in a message box, naming the
// folder in full, and gives false. A game's own file (players.dat, a portrait), as a file
// manager hands it over, stands for the folder that holds it.
// worker: the folder's thread, where the folder is looked at and entered (none: here).
bool enterGameFolder(const QString &folder, host::FolderWorker *worker = nullptr);

// Asks for a game folder in the desktop's folder dialog, which opens at start (else, when
// start is empty or gone, at the home folder). Nothing for Cancel.
std::optional<QString> askForGameFolder(const QString &start);

// The game folder opened last, from the settings; empty for none.
QString lastGame();
// Remembers folder as the game opened last.
void rememberGame(const QString &folder);
