// Opening a game from elsewhere: a folder given on the command line, one asked for in the
// folder dialog and remembered, and what the desktop sees of the program.
#include "support/Controls.h"
#include "support/GameFolder.h"
#include "support/Ui.h"

#include "app/GameSession.h"
#include "app/OpenGame.h"
#include "app/Startup.h"
#include "chooser/Form2.h"
#include "chooser/Lists.h"
#include "editor/Form1.h"
#include "host/FolderWorker.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

namespace fs = std::filesystem;

namespace {

QString qpath(const fs::path &path)
{
    return QString::fromStdString(path.string());
}

// Answers the folder dialog once it shows: picks folder, or cancels for an empty one.
// Records the folder the dialog opened at.
class FolderDialogAnswer
{
public:
    explicit FolderDialogAnswer(QString folder) : folder_(std::move(folder))
    {
        watch_.setInterval(1);
        QObject::connect(&watch_, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            watch_.stop();
            openedAt = dialog->directory().absolutePath();
            title = dialog->windowTitle();
            if (folder_.isEmpty()) {
                dialog->reject();
                return;
            }
            // As a user does: the folder's path typed, then Enter.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(folder_);
            QTest::keyClick(name, Qt::Key_Return);
        });
        watch_.start();
    }

    QString openedAt;
    QString title;

private:
    QString folder_;
    QTimer watch_;
};

} // namespace

class OpenGameTest : public QObject
{
    Q_OBJECT

    QString startedIn;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true); // settings of the tests' own
        setUpApplication();
        startedIn = QDir::currentPath();
    }
    void init() { QSettings().clear(); }
    void cleanup() { QDir::setCurrent(startedIn); }

    void entersTheGameFolder_data()
    {
        QTest::addColumn<QString>("given"); // relative to a scratch folder
        QTest::addColumn<bool>("entered");
        QTest::addColumn<QString>("why");
        QTest::newRow("a folder") << "game" << true << "";
        QTest::newRow("a folder with spaces and accents") << "my games/Élan" << true << "";
        QTest::newRow("through . and ..") << "./other/../game" << true << "";
        QTest::newRow("no such folder") << "lost" << false << "There is no such folder.";
        QTest::newRow("the game's players.dat: its folder") << "game/players.dat" << true << "";
        QTest::newRow("a portrait: its folder") << "game/player8.bmp" << true << "";
        QTest::newRow("PLAYERS.DAT from a FAT stick: its folder")
            << "game/PLAYERS.DAT" << true << "";
        QTest::newRow("another file: the folder that holds it named")
            << "game/notes.txt" << false
            << "It is a file, not a game's folder; the folder that holds it is {scratch}/game.";
        QTest::newRow("a working copy is no game file")
            << "game/3.bmp" << false
            << "It is a file, not a game's folder; the folder that holds it is {scratch}/game.";
    }
    void entersTheGameFolder()
    {
        QFETCH(QString, given);
        QFETCH(bool, entered);
        QFETCH(QString, why);
        QTemporaryDir scratch;
        QDir(scratch.path()).mkpath("game");
        QDir(scratch.path()).mkpath("other");
        QDir(scratch.path()).mkpath(QStringLiteral("my games/Élan"));
        for (const char *file : {"players.dat", "player8.bmp", "notes.txt", "3.bmp", "PLAYERS.DAT"})
            QFile(scratch.filePath(QStringLiteral("game/") + file)).open(QIODevice::WriteOnly);
        QDir::setCurrent(scratch.path());
        why.replace("{scratch}", QDir::cleanPath(scratch.path()));

        MessageRecorder messages;
        QCOMPARE(enterGameFolder(given), entered);
        const QString whole = QDir::cleanPath(scratch.filePath(given));
        if (entered) {
            const QFileInfo place(whole);
            QCOMPARE(QDir::currentPath(),
                     QFileInfo(place.isDir() ? whole : place.absolutePath()).canonicalFilePath());
            QVERIFY(messages.messages.empty());
            return;
        }
        QCOMPARE(QDir::currentPath(), QFileInfo(scratch.path()).canonicalFilePath());
        QCOMPARE(messages.messages.size(), std::size_t(1));
        const QString text = messages.messages[0].text;
        QVERIFY2(text.contains(whole) && text.contains(why), qPrintable(text));
    }

    // As if started in the game folder: the game, its lock and the chooser are there.
    void aFolderGivenWorksAsStartingThere()
    {
        GameFolder game;
        game.populate();
        QTemporaryDir elsewhere;
        QDir::setCurrent(elsewhere.path());
        host::FolderWorker worker;
        QVERIFY(enterGameFolder(qpath(game.path()), &worker));
        MessageRecorder messages;
        auto session = GameSession::open(worker);
        QVERIFY(session);
        Form1 &form = session->editor();
        QVERIFY(game.exists(".varnoth.lock"));
        QCOMPARE(ui(form).Text1->text(), QString("Name 1"));
        QVERIFY(game.exists("1.bmp"));
        form.Command6_Click();
        QVERIFY(form.chooser());
        QCOMPARE(ui(form.chooser()).Dir1->path(), qpath(game.path()));
        form.close();
        session.reset();
        QVERIFY(messages.messages.empty());
        QVERIFY(!QFileInfo::exists(QDir(elsewhere.path()).filePath("1.bmp")));
        QVERIFY(!game.exists(".varnoth.lock"));
        QVERIFY(!game.exists("1.bmp"));
    }

    void aFailedStartNamesTheFolderInFull()
    {
        QTemporaryDir empty;
        QDir::setCurrent(empty.path());
        MessageRecorder messages;
        host::FolderWorker worker;
        QVERIFY(!GameSession::open(worker));
        QCOMPARE(messages.messages.size(), std::size_t(1));
        const QString text = messages.messages[0].text;
        QVERIFY2(text.contains(QFileInfo(empty.path()).canonicalFilePath()), qPrintable(text));
        QVERIFY(text.contains("players.dat"));
    }

    void theFolderDialogOpensAtTheLastGame_data()
    {
        QTest::addColumn<QString>("last"); // "game", "gone" or none
        QTest::addColumn<QString>("openedAt");
        QTest::newRow("the first time: home") << ""
                                              << "home";
        QTest::newRow("the last game") << "game"
                                       << "game";
        QTest::newRow("the last game is gone: home") << "gone"
                                                     << "home";
    }
    void theFolderDialogOpensAtTheLastGame()
    {
        QFETCH(QString, last);
        QFETCH(QString, openedAt);
        QTemporaryDir scratch;
        QDir(scratch.path()).mkpath("game");
        QDir(scratch.path()).mkpath("next");
        if (!last.isEmpty())
            rememberGame(scratch.filePath(last));

        FolderDialogAnswer answer(scratch.filePath("next"));
        const std::optional<QString> chosen = askForGameFolder(lastGame());
        QCOMPARE(answer.title, QString("Open a Game Folder"));
        const QString expected = openedAt == "home" ? QDir::homePath() : scratch.filePath(last);
        QCOMPARE(answer.openedAt, expected);
        QVERIFY(chosen);
        QCOMPARE(QDir::cleanPath(*chosen), scratch.filePath("next"));
    }

    void cancellingTheFolderDialogGivesNothing()
    {
        rememberGame(QDir::homePath());
        FolderDialogAnswer answer{QString()};
        QVERIFY(!askForGameFolder(lastGame()));
        QVERIFY(!answer.title.isEmpty());       // it was asked
        QCOMPARE(lastGame(), QDir::homePath()); // and nothing forgotten
    }

    void theLastGameIsRemembered()
    {
        QCOMPARE(lastGame(), QString());
        rememberGame("/games/war one");
        QCOMPARE(lastGame(), QString("/games/war one"));
        QCOMPARE(QSettings().value("lastGame").toString(), QString("/games/war one"));
    }

    // The desktop matches the windows to the menu entry, and shows the program's icon.
    void windowsCarryTheProgramsIdentity()
    {
        QCOMPARE(QGuiApplication::desktopFileName(), QString("org.varnoth.varnoth"));
        const QIcon icon = programIcon();
        for (const int size : {16, 24, 32, 48, 64}) {
            const QImage picture = icon.pixmap(size).toImage();
            QCOMPARE(picture.size(), QSize(size, size));
            // The shield's blue beside the face, not an empty or generic picture.
            const QColor middle = picture.pixelColor(size * 16 / 64, size / 2);
            QVERIFY2(middle.blue() > middle.red() + 40, qPrintable(middle.name()));
        }
        GameFolder game;
        game.populate();
        // Given to the windows once the main window is up (the real program's is checked
        // on the real window, in open_game_test.sh).
        QApplication::setWindowIcon(icon);
        const auto form = openEditor(game.ops());
        QVERIFY(form);
        form->Command6_Click();
        QCOMPARE(form->windowIcon().cacheKey(), icon.cacheKey());
        QCOMPARE(form->chooser()->windowIcon().cacheKey(), icon.cacheKey());
        form->close();
    }
};

QTEST_MAIN(OpenGameTest)
#include "tst_opengame.moc"
