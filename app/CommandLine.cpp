/*
 * Turns the program's argument list into a CommandLine that main acts on before any window exists.
 * One Qt parser learns our three options, the folder argument and the toolkit's own options, so
 * the toolkit's options are neither refused nor taken for the folder. Help is answered first,
 * before a parse error; after that come the error, version and the folder checks, in that order.
 * Every printable text passes through line(), so it ends in one line break. The program's name
 * comes from the first argument's file name, or a fixed name when the list is empty.
 */
#include "app/CommandLine.h"

#include "host/Texts.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace {

// The toolkit's own options: known here only so that they are not taken for ours or for
// the folder. Those followed by a value are listed with a value name.
void acceptToolkitOptions(QCommandLineParser &parser)
{
    // Giving these a value name makes the parser take the next argument as their value: with
    // "-style Fusion", Fusion does not become the folder.
    const char *const withValue[] = {
        "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
        "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
        "style",       "stylesheet",         "qmljsdebugger", "name",    "title"};
    const char *const plain[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
    for (const char *name : withValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : plain) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// Adds a break only when one is missing: "x" becomes "x\n", and "x\n" stays as it is.
QString line(QString text)
{
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    return text;
}

} // namespace

CommandLine readCommandLine(const QStringList &arguments)
{
    const QString program =
        arguments.isEmpty() ? QStringLiteral("varnoth") : QFileInfo(arguments.first()).fileName();

    QCommandLineParser parser;
    // -platform, -style: the toolkit's single-dash words are whole names, not letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(texts::CommandDescription());
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  texts::HelpOptionHelp());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     texts::VersionOptionHelp());
    const QCommandLineOption ask(QStringLiteral("ask-for-folder"), texts::AskOptionHelp());
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(ask);
    acceptToolkitOptions(parser);
    parser.addPositionalArgument(QStringLiteral("GAME_FOLDER"), texts::FolderArgumentHelp(),
                                 QStringLiteral("[GAME_FOLDER]"));

    CommandLine command;
    // Fills in the command captured by reference and returns a copy of it. The output has two
    // lines: "program: why", then the TryHelp hint naming the program.
    const auto refuse = [&](const QString &why) {
        command.action = CommandLine::Action::Refuse;
        command.output =
            line(program + QStringLiteral(": ") + why) + line(texts::TryHelp().arg(program));
        return command;
    };

    // The result is kept until help has been looked at, so "--help --bogus" still gives help and
    // not an error.
    const bool parsed = parser.parse(arguments);
    // Help wins over everything else on the line, as users of other tools expect.
    if (parser.isSet(help)) {
        command.action = CommandLine::Action::Help;
        QString text = parser.helpText();
        // Without an application object the parser cannot know the program's name.
        text.replace(QStringLiteral("<executable_name>"), program);
        command.output = line(text);
        return command;
    }
    if (!parsed)
        return refuse(parser.errorText());
    if (parser.isSet(version)) {
        command.action = CommandLine::Action::Version;
        command.output =
            line(texts::MainTitle() + QLatin1Char(' ') + QStringLiteral(VARNOTH_VERSION));
        return command;
    }
    const QStringList folders = parser.positionalArguments();
    if (folders.size() > 1)
        return refuse(texts::TooManyArguments());
    // An empty argument ("") is refused rather than read as no folder, since an empty folder means
    // none.
    if (folders.size() == 1 && folders.first().isEmpty())
        return refuse(texts::EmptyFolderArgument());
    // value(0) gives an empty string when no folder was given.
    command.folder = folders.value(0);
    command.askForFolder = parser.isSet(ask);
    // Only whether these options are given counts, not their values.
    command.namesDisplay =
        parser.isSet(QStringLiteral("platform")) || parser.isSet(QStringLiteral("display"));
    return command;
}
