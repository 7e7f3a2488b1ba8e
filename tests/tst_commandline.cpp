// The command line, read without an application object, as the program reads it before
// any window system is touched.
#include "app/CommandLine.h"
#include "app/Startup.h"
#include "host/Texts.h"

#include <QRegularExpression>
#include <QtTest>

// Registers CommandLine::Action as a metatype so that a QTest column can hold it and QFETCH can
// read it back; addColumn<CommandLine::Action> needs this to compile.
Q_DECLARE_METATYPE(CommandLine::Action)

class CommandLineTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the arguments that follow the program name, then what readCommandLine should
    // make of them: the action, the folder (empty when none is given), and whether to ask for a
    // folder.
    void reads_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CommandLine::Action>("action");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("ask");
        using A = CommandLine::Action;
        // The folder expected when no folder is given: an empty QString.
        const QString none;
        QTest::newRow("nothing: the working directory")
            << QStringList{} << A::Open << none << false;
        QTest::newRow("a folder") << QStringList{"/games/war"} << A::Open << "/games/war" << false;
        QTest::newRow("a relative folder") << QStringList{"war"} << A::Open << "war" << false;
        QTest::newRow("a folder with spaces")
            << QStringList{"/my games/war one"} << A::Open << "/my games/war one" << false;
        // After "--" nothing is read as an option, so "-war" becomes the folder instead of an
        // unknown option.
        QTest::newRow("a folder named like an option, after --")
            << QStringList{"--", "-war"} << A::Open << "-war" << false;
        QTest::newRow("ask, as the desktop menu does")
            << QStringList{"--ask-for-folder"} << A::Open << none << true;
        QTest::newRow("ask, with a folder from a file manager")
            << QStringList{"--ask-for-folder", "/games/war"} << A::Open << "/games/war" << true;
        // "-platform" takes the next argument as its value, "-style=fusion" carries its value
        // inline and "-reverse" takes none, so only "/games/war" is left to be the folder.
        QTest::newRow("the toolkit's options are not the folder")
            << QStringList{"-platform", "offscreen", "-style=fusion", "-reverse", "/games/war"}
            << A::Open << "/games/war" << false;
        // What a session manager passes at a restored login: the id is not the folder.
        QTest::newRow("a session id before the folder")
            << QStringList{"-session", "10d2e8a7c4000163", "/games/war"} << A::Open << "/games/war"
            << false;
        // The session id is consumed as the value of -session, so with nothing after it there is
        // no folder at all.
        QTest::newRow("a session id alone")
            << QStringList{"-session", "10d2e8a7c4000163"} << A::Open << none << false;
        QTest::newRow("the toolkit's options with two dashes")
            << QStringList{"--platform", "xcb", "/games/war"} << A::Open << "/games/war" << false;
        QTest::newRow("-h") << QStringList{"-h"} << A::Help << none << false;
        QTest::newRow("--help") << QStringList{"--help"} << A::Help << none << false;
        // Help is chosen even though the unknown option comes first, so its output is the help
        // text and not a refusal.
        QTest::newRow("help wins over a fault")
            << QStringList{"--bogus", "--help"} << A::Help << none << false;
        QTest::newRow("-v") << QStringList{"-v"} << A::Version << none << false;
        // With --version the folder is dropped: the expected folder is empty even though one was
        // given.
        QTest::newRow("--version")
            << QStringList{"--version", "/games/war"} << A::Version << none << false;
        QTest::newRow("an unknown option") << QStringList{"--bogus"} << A::Refuse << none << false;
        QTest::newRow("unknown letters") << QStringList{"-x"} << A::Refuse << none << false;
        // A value attached to an option that takes none is refused outright instead of being read
        // as --version.
        QTest::newRow("a value for a plain option")
            << QStringList{"--version=2"} << A::Refuse << none << false;
        QTest::newRow("two folders") << QStringList{"/a", "/b"} << A::Refuse << none << false;
        // An empty argument is refused; it is not the same as giving no folder, which opens with
        // an empty folder.
        QTest::newRow("an empty folder name") << QStringList{""} << A::Refuse << none << false;
    }
    // Each argument list gets a program path at index 0, as argv has. Output text is expected
    // exactly when the action is not Open, and any output must end with a newline.
    void reads()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Action, action);
        QFETCH(QString, folder);
        QFETCH(bool, ask);
        const CommandLine command = readCommandLine(QStringList{"/usr/bin/varnoth"} + arguments);
        QCOMPARE(command.action, action);
        QCOMPARE(command.folder, folder);
        QCOMPARE(command.askForFolder, ask);
        QCOMPARE(command.output.isEmpty(), action == CommandLine::Action::Open);
        if (!command.output.isEmpty())
            QVERIFY(command.output.endsWith('\n'));
    }

    // Whether there is somewhere to show the windows, as the program asks before it
    // makes the application object (without one, the toolkit would abort), and what it
    // says when there is not: at once, or once the toolkit has given up starting the
    // window system (after these warnings of its own).
    void aDisplayToShowOn_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // Empty strings in these two columns and in "platform" stand for a variable that is not
        // set; the test passes them on as null pointers.
        QTest::addColumn<QString>("x11");     // empty: not set
        QTest::addColumn<QString>("wayland"); // empty: not set
        QTest::addColumn<QString>("platform");
        // The warnings the toolkit printed while starting, in order; windowSystemFailure reads
        // them to choose the message.
        QTest::addColumn<QStringList>("toolkit"); // empty: it started
        QTest::addColumn<QString>("said");        // empty: the editor shows
        const QStringList started;
        const QString shown;
        const QString unreachable =
            "no display to show the editor on (the window system could not be started)";
        // Nothing named anywhere: the message comes from texts::NoDisplayText before the toolkit
        // is started, so the toolkit column stays empty.
        QTest::newRow("nothing")
            << QStringList{} << ""
            << ""
            << "" << started
            << "no display to show the editor on (DISPLAY or WAYLAND_DISPLAY is not set)";
        QTest::newRow("an X display") << QStringList{} << ":0"
                                      << ""
                                      << "" << started << shown;
        QTest::newRow("a Wayland display") << QStringList{} << ""
                                           << "wayland-0"
                                           << "" << started << shown;
        QTest::newRow("a platform named in the environment") << QStringList{} << ""
                                                             << ""
                                                             << "offscreen" << started << shown;
        // A -platform or -display argument sets namesDisplay, so the empty environment is never
        // consulted and the editor shows.
        QTest::newRow("-platform on the command line")
            << QStringList{"-platform", "offscreen", "/games/war"} << ""
            << ""
            << "" << started << shown;
        QTest::newRow("-display on the command line") << QStringList{"-display", ":1"} << ""
                                                      << ""
                                                      << "" << started << shown;
        // When no plugin is reported missing, the failure is the generic unreachable one.
        QTest::newRow("an X display that cannot be reached")
            << QStringList{} << ":4711"
            << ""
            << ""
            << QStringList{"could not connect to display :4711",
                           "Could not load the Qt platform plugin \"xcb\" in \"\" even though "
                           "it was found."}
            << unreachable;
        // A "Could not find" warning makes the message name that plugin together with the package
        // to install.
        QTest::newRow("Wayland asked for, its plugin not installed")
            << QStringList{} << ""
            << "wayland-0"
            << "wayland" << QStringList{"Could not find the Qt platform plugin \"wayland\" in \"\""}
            << "no display to show the editor on (the toolkit's window-system plugin "
               "\"wayland\" is missing: install the package qt6-wayland)";
        // The toolkit tries Wayland first and X after it; the missing plugin is the cause.
        QTest::newRow("a Wayland session without its plugin, nor X")
            << QStringList{} << ""
            << "wayland-0"
            << ""
            << QStringList{"Could not find the Qt platform plugin \"wayland\" in \"\"",
                           "could not connect to display ",
                           "Could not load the Qt platform plugin \"xcb\" in \"\" even though "
                           "it was found."}
            << "no display to show the editor on (the toolkit's window-system plugin "
               "\"wayland\" is missing: install the package qt6-wayland)";
        // The package depends on the plugin: "wayland" gives qt6-wayland, "vnc" gives
        // qt6-qpa-plugins and "eglfs" gives libqt6opengl6.
        QTest::newRow("a plugin of the recommended others, not installed")
            << QStringList{} << ""
            << ""
            << "vnc" << QStringList{"Could not find the Qt platform plugin \"vnc\" in \"\""}
            << "no display to show the editor on (the toolkit's window-system plugin \"vnc\" "
               "is missing: install the package qt6-qpa-plugins)";
        QTest::newRow("a plugin of the toolkit's OpenGL, not installed")
            << QStringList{"-platform", "eglfs"} << ""
            << ""
            << "" << QStringList{"Could not find the Qt platform plugin \"eglfs\" in \"\""}
            << "no display to show the editor on (the toolkit's window-system plugin \"eglfs\" "
               "is missing: install the package libqt6opengl6)";
        // A plugin name with no package attached gets a message that says the toolkit has no such
        // plugin and suggests nothing to install.
        QTest::newRow("a plugin that does not exist")
            << QStringList{"-platform", "bogus"} << ""
            << ""
            << "" << QStringList{"Could not find the Qt platform plugin \"bogus\" in \"\""}
            << "no display to show the editor on (the toolkit has no window-system plugin "
               "\"bogus\")";
    }
    void aDisplayToShowOn()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, x11);
        QFETCH(QString, wayland);
        QFETCH(QString, platform);
        QFETCH(QStringList, toolkit);
        QFETCH(QString, said);
        const CommandLine command = readCommandLine(QStringList{"/usr/bin/varnoth"} + arguments);
        // These byte arrays hold the Latin-1 bytes whose constData pointers hasDisplay receives,
        // so they must stay alive for the call.
        const QByteArray x = x11.toLatin1(), w = wayland.toLatin1(), p = platform.toLatin1();
        // Because of the short circuit, the environment is checked only when the command line
        // names no display or platform.
        const bool named =
            command.namesDisplay || hasDisplay(x11.isEmpty() ? nullptr : x.constData(),
                                               wayland.isEmpty() ? nullptr : w.constData(),
                                               platform.isEmpty() ? nullptr : p.constData());
        // As the program goes: nothing named ends it before the toolkit is touched.
        QString saying;
        // No message is expected when a display is named and the toolkit printed nothing.
        if (!named)
            saying = texts::NoDisplayText();
        else if (!toolkit.isEmpty())
            saying = windowSystemFailure(toolkit);
        QCOMPARE(saying, said);
    }

    void helpNamesTheProgramAndEveryOption()
    {
        const QString help = readCommandLine({"/usr/bin/varnoth", "--help"}).output;
        // The usage line shows the base name "varnoth" taken from "/usr/bin/varnoth", not the full
        // path.
        QVERIFY2(help.startsWith("Usage: varnoth [options] [GAME_FOLDER]\n"), qPrintable(help));
        // Both the short and the long spelling of each option must appear, together with the
        // folder placeholder.
        for (const char *shown : {"-h, --help", "-v, --version", "--ask-for-folder", "GAME_FOLDER"})
            QVERIFY2(help.contains(shown), shown);
        // The toolkit's options are accepted, not advertised.
        QVERIFY(!help.contains("platform"));
        // No generic placeholder for the program name may be left in the text.
        QVERIFY(!help.contains("<executable_name>"));
    }

    void versionIsOneLine()
    {
        // A bare program name, without a path, must give the same name in the version line.
        const QString version = readCommandLine({"varnoth", "--version"}).output;
        // The whole output is one line: "Varnoth", three dot-separated numbers, then a single
        // newline.
        QVERIFY2(QRegularExpression("^Varnoth \\d+\\.\\d+\\.\\d+\\n$").match(version).hasMatch(),
                 qPrintable(version));
    }

    void aRefusalSaysWhatAndWhereToLook_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("first");
        // The refusal puts the program name first and quotes the option without its dashes.
        QTest::newRow("unknown") << QStringList{"--bogus"} << "varnoth: Unknown option 'bogus'.";
        QTest::newRow("two folders")
            << QStringList{"a", "b"} << "varnoth: Only one game folder can be given.";
    }
    void aRefusalSaysWhatAndWhereToLook()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, first);
        // lines.value() returns an empty string for a missing line, so output that is too short
        // fails the comparison instead of reading out of range.
        const QStringList lines =
            readCommandLine(QStringList{"./varnoth"} + arguments).output.split('\n');
        QCOMPARE(lines.value(0), first);
        QCOMPARE(lines.value(1), QString("Try 'varnoth --help' for more information."));
    }
};

// The tests run without an application object, as the program reads its command line before it
// makes one.
QTEST_APPLESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
