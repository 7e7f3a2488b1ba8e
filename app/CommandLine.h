#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for: `varnoth [--ask-for-folder] [GAME_FOLDER]`, `--help`,
// `--version`. Read before the window system is touched, so that help, version and a
// refusal need no display.
struct CommandLine
{
    enum class Action { Open, Help, Version, Refuse };

    Action action = Action::Open;
    // The game folder as given; empty for none.
    QString folder;
    // Without a folder, ask for one (the desktop menu's way of starting the editor).
    bool askForFolder = false;
    // The toolkit's -platform or -display names where the windows go.
    bool namesDisplay = false;
    // For Help, Version and Refuse: the text to print, ready, ending in a line break.
    QString output;
};

// Reads arguments, the program's name first. Qt's own options (-platform, -style, ...)
// are accepted and left to the application object, which takes them out itself.
CommandLine readCommandLine(const QStringList &arguments);
