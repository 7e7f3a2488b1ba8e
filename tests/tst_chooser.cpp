// The "Load Picture" window: lists, loading into the current player's working copy, failures.
#include "support/Contrast.h"
#include "support/Controls.h"
#include "support/EditorSession.h"
#include "support/FaultyFileOps.h"
#include "support/GameFolder.h"
#include "support/HostilePictures.h"
#include "support/Ui.h"

#include "app/Startup.h"
#include "chooser/FolderReading.h"
#include "chooser/Form2.h"
#include "chooser/Lists.h"
#include "editor/Form1.h"
#include "host/FolderWorker.h"
#include "host/Fonts.h"
#include "host/PictureBox.h"
#include "host/TextBox.h"
#include "roster/PortraitStore.h"
#include "support/Loaders.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QStorageInfo>
#include <QStringListModel>
#include <QtTest>

#include <fstream>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Converts with the narrow native string, the form used wherever a path is compared with one the
// chooser reports.
QString qpath(const fs::path &path)
{
    return QString::fromStdString(path.string());
}

// Waits until the listing is done, then clicks the row as a user does; a name not listed fails the
// test with the name in the message, and the list must then report it as its selection.
void selectFile(FileList *list, const QString &name)
{
    QTRY_VERIFY(!list->isListing());
    const int row = static_cast<int>(list->fileNames().indexOf(name));
    QVERIFY2(row >= 0, qPrintable(name + " is not listed"));
    const QModelIndex index = list->model()->index(row, 0);
    // Scrolled into view first, since the centre of a row outside the viewport is not a point a
    // click can reach.
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    QCOMPARE(list->fileName(), name);
}

} // namespace

// init gives each test a fresh game folder holding pictures/face.bmp and an open editor; cleanup
// deletes any chooser left open, forgets the recorded loads and only then drops the session.
class ChooserTest : public QObject
{
    Q_OBJECT

    // The game with a subfolder "pictures", the editor started on it and shown.
    std::unique_ptr<EditorSession> session;
    // Its bytes are compared with the working copy after a load, so a copy must match byte for
    // byte.
    std::string face; // a picture in a subfolder "pictures"

    // A chooser of the test's own, reading pictures with load; what it loads is recorded.
    struct Loaded
    {
        // The player number the chooser passed with pictureLoaded, 1 for the first player.
        int player;
        QImage picture;
    };
    // Made anew by every chooserWith call and kept here, since the chooser is given *store and
    // must not outlive it.
    std::unique_ptr<PortraitStore> store;
    host::FolderWorker worker; // the chooser's own folder thread
    std::vector<Loaded> loaded;
    // Builds a chooser without the editor's button, so the test supplies the loader; the player
    // lambda runs whenever the chooser calls it, so it follows Currentplayer at that time, and the
    // QPointer turns null once the chooser is deleted.
    QPointer<Form2> chooserWith(std::function<QImage(const QString &path)> load)
    {
        store = std::make_unique<PortraitStore>(session->folder.ops());
        store->claimNames(); // the editor's working copies, as its record names them
        QPointer<Form2> chooser = new Form2(
            *store, worker, [] { return playerNumber(Currentplayer); }, session->form.get(),
            loaderFrom(std::move(load)));
        // The chooser is the context object, so the connection goes with it.
        connect(chooser, &Form2::pictureLoaded, chooser, [this](int player, const QImage &picture) {
            loaded.push_back({player, picture});
        });
        chooser->show();
        return chooser;
    }

    // Goes through the editor's button as a user would; returns null when the window never gets
    // exposed, otherwise whatever chooser() returns, null included.
    Form2 *openChooser()
    {
        session->form->Command6_Click();
        Form2 *chooser = session->form->chooser();
        if (chooser && !QTest::qWaitForWindowExposed(chooser))
            return nullptr;
        return chooser;
    }

private slots:
    void initTestCase() { host::installFonts(); } // as the program does at start
    void init()
    {
        // Back to the first player, since a test such as thePictureGoesToThePlayerShownAtLoad
        // switches players and the variable outlives the session.
        Currentplayer = 0;
        session = std::make_unique<EditorSession>();
        // The subfolder is made first, since write puts face.bmp inside it, and all of it before
        // open.
        fs::create_directory(session->folder / "pictures");
        // An 80 by 80 bitmap, the size the chooser's hint asks for.
        face = makeBitmap(80, 80, 250, 200, 0);
        session->folder.write("pictures/face.bmp", face);
        QVERIFY(session->open());
    }
    void cleanup()
    {
        // A chooser a test left open goes before what it was given.
        QList<QPointer<Form2>> open;
        // Gathered as QPointers first: a chooser already gone by the time qDeleteAll reaches it
        // reads as null, and deleting null does nothing.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *chooser = qobject_cast<Form2 *>(window))
                open << chooser;
        }
        qDeleteAll(open);
        loaded.clear();
        session.reset();
    }

    // Checks the window's title, fixed size, missing title-bar buttons, ownerless modeless window,
    // font, grey, control layout, tab order, and that Esc and Return do nothing.
    void window()
    {
        Form2 *chooser = openChooser();
        QVERIFY(chooser);
        QCOMPARE(chooser->windowTitle(), QString("Load Picture"));
        QCOMPARE(chooser->size(), QSize(424, 219));
        // Minimum equal to maximum keeps the 424 by 219 window from being resized.
        QCOMPARE(chooser->minimumSize(), chooser->maximumSize());
        const Qt::WindowFlags flags = chooser->windowFlags();
        // None of the system menu, close, minimise or maximise hints may be set.
        QVERIFY(!(flags & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // A window of its own that names no owner, so that the main window can come above
        // it; modeless.
        QCOMPARE(chooser->parentWidget(), nullptr);
        QVERIFY(chooser->isWindow());
        QCOMPARE(chooser->windowType(), Qt::Window);
        QCOMPARE(chooser->windowHandle()->transientParent(), nullptr);
        QCOMPARE(chooser->windowModality(), Qt::NonModal);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(chooser->font(), ui(*session->form).Command1->font()); // the dialog font
        QCOMPARE(chooser->palette().color(QPalette::Window), QColor(192, 192, 192));
        QCOMPARE(ui(chooser).Drive1->geometry(), QRect(8, 8, 161, 21));
        QCOMPARE(ui(chooser).Dir1->geometry(), QRect(8, 40, 161, 156));
        QCOMPARE(ui(chooser).File1->geometry(), QRect(176, 8, 161, 188));
        QCOMPARE(ui(chooser).Command1->geometry(), QRect(344, 8, 73, 49));
        QCOMPARE(ui(chooser).Command1->text(), QString("Load"));
        QCOMPARE(ui(chooser).Command2->geometry(), QRect(344, 144, 73, 49));
        QCOMPARE(ui(chooser).Command2->text(), QString("Cancel"));
        QCOMPARE(ui(chooser).Label1->geometry(), QRect(8, 200, 409, 17));
        QCOMPARE(ui(chooser).Label1->text(),
                 QString("Pictures should be 80x80 pixels.  If they aren't, they will probably "
                         "look pretty bad."));
        // The hint must fit the label's 409 pixels in the font in use.
        QVERIFY(QFontMetrics(ui(chooser).Label1->font())
                    .horizontalAdvance(ui(chooser).Label1->text()) <= 409);
        // Neither button may be autoDefault; the Return press below then checks that Return
        // triggers nothing.
        QVERIFY(!ui(chooser).Command1->autoDefault() && !ui(chooser).Command2->autoDefault());
        // Wayland lets no program place its windows: the compositor decides.
        if (QGuiApplication::platformName() != QLatin1String("wayland"))
            QVERIFY((chooser->geometry().center() - session->form->geometry().center())
                        .manhattanLength() <= 2);

        // Focus is read only once the window is active, since keyboard focus needs an active
        // window.
        QVERIFY(QTest::qWaitForWindowActive(chooser));
        QCOMPARE(QApplication::focusWidget(), ui(chooser).File1);
        // The expected Tab cycle, wrapping from Command2 back to File1; each Tab goes to whichever
        // widget has focus at that moment.
        const std::vector<QWidget *> order = {ui(chooser).File1,    ui(chooser).Dir1,
                                              ui(chooser).Drive1,   ui(chooser).Command1,
                                              ui(chooser).Command2, ui(chooser).File1};
        for (std::size_t i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), order[i]);
        }
        // Esc and Return go to Load while it has focus: the chooser must stay open and no message
        // appear.
        ui(chooser).Command1->setFocus();
        QTest::keyClick(ui(chooser).Command1, Qt::Key_Escape);
        QTest::keyClick(ui(chooser).Command1, Qt::Key_Return);
        QVERIFY(session->form->chooser()); // neither Esc nor Enter did anything
        QVERIFY(session->messages.messages.empty());
    }

    // A desktop's colours and font, set before the chooser opens or while it is open (a
    // platform theme applies its own after start-up): the chooser keeps its grey, its dark
    // texts and the main window's font, and every text still fits.
    void keepsItsLookUnderAnyTheme_data()
    {
        QTest::addColumn<bool>("whileOpen");
        QTest::newRow("theme set before") << false;
        QTest::newRow("theme set while open") << true;
    }
    void keepsItsLookUnderAnyTheme()
    {
        QFETCH(bool, whileOpen);
        // The application's own palette and font, saved so the scope guard can put them back.
        const QPalette platformPalette = QApplication::palette();
        const QFont platformFont = QApplication::font();
        // Runs on every way out of the function, a failed QVERIFY included, so later tests see the
        // platform's look again.
        const auto restore = qScopeGuard([&] {
            QApplication::setPalette(platformPalette);
            QApplication::setFont(platformFont);
        });
        const auto applyTheme = [] {
            // The "darker" scheme of a common theme tool, and its large font.
            QPalette dark(
                QColor(0xff, 0xff, 0xff), QColor(0x42, 0x42, 0x45), QColor(0x97, 0x97, 0x97),
                QColor(0x30, 0x2f, 0x2e), QColor(0x4a, 0x49, 0x47), QColor(0xff, 0xff, 0xff),
                QColor(0xff, 0xff, 0xff), QColor(0x3d, 0x3d, 0x3d), QColor(0x42, 0x42, 0x45));
            QApplication::setPalette(dark);
            QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
        };
        // The theme goes in either before the chooser is built or after it, covering a chooser
        // made under the theme and one that must withstand a later change.
        if (!whileOpen)
            applyTheme();
        Form2 *chooser = openChooser();
        QVERIFY(chooser);
        if (whileOpen)
            applyTheme();
        // Delivers the palette and font change events before anything is read.
        QCoreApplication::processEvents();

        const QColor grey(192, 192, 192);
        QCOMPARE(chooser->palette().color(QPalette::Window), grey);
        const auto c = ui(chooser);
        struct Surface
        {
            QWidget *control;
            QPalette::ColorRole text, background;
        };
        // Each pair of colour roles a control draws text over: Drive1 twice, for its button face
        // and its text field, File1 for plain and selected rows.
        const Surface surfaces[] = {
            {c.Label1, QPalette::WindowText, QPalette::Window},
            {c.Command1, QPalette::ButtonText, QPalette::Button},
            {c.Command2, QPalette::ButtonText, QPalette::Button},
            {c.Drive1, QPalette::ButtonText, QPalette::Button},
            {c.Drive1, QPalette::Text, QPalette::Base},
            {c.Dir1, QPalette::Text, QPalette::Base},
            {c.File1, QPalette::Text, QPalette::Base},
            {c.File1, QPalette::HighlightedText, QPalette::Highlight},
        };
        for (const Surface &s : surfaces) {
            const QPalette &p = s.control->palette();
            // The ratio must be at least 4.5 to 1; the failure message names the control and the
            // ratio to one decimal place, e.g. File1: 3.2:1.
            const double ratio = contrastRatio(p.color(s.text), p.color(s.background));
            QVERIFY2(
                ratio >= 4.5,
                qPrintable(
                    QStringLiteral("%1: %2:1").arg(s.control->objectName()).arg(ratio, 0, 'f', 1)));
            // QFontInfo reports the family actually resolved rather than the one asked for, so a
            // font that is not installed shows up here.
            const QFontInfo font(s.control->font());
            QCOMPARE(font.family(), QStringLiteral("Liberation Sans"));
            // The font must equal the main window's, so the large font of the theme reaches none
            // of these controls.
            QCOMPARE(s.control->font(), session->form->font());
        }
        // What is drawn, not only what is asked for: the hint's darkest ink on the grey.
        const QImage hint = chooser->grab(c.Label1->geometry()).toImage();
        QVERIFY(contrastRatio(farthestFrom(hint, grey), grey) >= 4.5);
        QVERIFY(QFontMetrics(c.Label1->font()).horizontalAdvance(c.Label1->text()) <=
                c.Label1->contentsRect().width());
        // Each button's text must fit with 8 pixels to spare across its width.
        for (QPushButton *button : {c.Command1, c.Command2})
            QVERIFY(QFontMetrics(button->font()).horizontalAdvance(button->text()) <=
                    button->width() - 8);
    }

    // Only bitmaps of the working directory are listed, whatever the case of .bmp: notes.txt, the
    // hidden .hidden.bmp and the pictures folder stay out, and the order ignores case, so
    // Extra.BMP comes before player1.bmp.
    void opensOnTheWorkingDirectoryBitmaps()
    {
        session->folder.write("Extra.BMP", face);
        session->folder.write("notes.txt", "not a picture");
        session->folder.write(".hidden.bmp", face);
        Form2 *chooser = openChooser();
        QCOMPARE(ui(chooser).Dir1->path(), QDir::currentPath());
        QCOMPARE(ui(chooser).File1->path(), QDir::currentPath());
        QTRY_VERIFY(!ui(chooser).File1->isListing());
        QCOMPARE(
            ui(chooser).File1->fileNames(),
            QStringList({"1.bmp", "2.bmp", "3.bmp", "4.bmp", "5.bmp", "6.bmp", "7.bmp", "8.bmp",
                         "Extra.BMP", "player1.bmp", "player2.bmp", "player3.bmp", "player4.bmp",
                         "player5.bmp", "player6.bmp", "player7.bmp", "player8.bmp"}));
        // Nothing is selected when the chooser opens.
        QCOMPARE(ui(chooser).File1->fileName(), QString());
        // The drive shown is the root of the mount holding the working directory.
        QCOMPARE(ui(chooser).Drive1->drive(), QStorageInfo(QDir::currentPath()).rootPath());
    }

    // A picture tried in the chooser is no more readable as a working copy than the file
    // it came from, nor than the portrait.
    void aPickedPicturesCopyIsNoMoreReadable_data()
    {
        QTest::addColumn<int>("pictureMode");
        QTest::addColumn<int>("portraitMode");
        QTest::addColumn<int>("copyMode");
        // Modes are octal, and in each row copyMode is the bitwise AND of the other two, e.g. 0640
        // & 0664 = 0640.
        QTest::newRow("a private photo") << 0600 << 0644 << 0600;
        QTest::newRow("a picture all may read") << 0644 << 0644 << 0644;
        QTest::newRow("a private portrait") << 0644 << 0600 << 0600;
        QTest::newRow("readable by the group only") << 0640 << 0664 << 0640;
    }
    void aPickedPicturesCopyIsNoMoreReadable()
    {
        QFETCH(int, pictureMode);
        QFETCH(int, portraitMode);
        QFETCH(int, copyMode);
        const fs::path picture = session->folder / "pictures" / "face.bmp";
        // Both chmod calls must succeed for the row to mean anything; player1.bmp is the first
        // player's portrait.
        QCOMPARE(::chmod(picture.c_str(), static_cast<mode_t>(pictureMode)), 0);
        QCOMPARE(
            ::chmod((session->folder / "player1.bmp").c_str(), static_cast<mode_t>(portraitMode)),
            0);
        Form2 *chooser = openChooser();
        ui(chooser).Dir1->setPath(qpath(session->folder / "pictures"));
        selectFile(ui(chooser).File1, "face.bmp");
        QTest::mouseClick(ui(chooser).Command1, Qt::LeftButton);
        // The chooser goes away after a successful load, so its absence marks the load as done.
        QTRY_VERIFY(!session->form->chooser());
        struct stat copy = {};
        QCOMPARE(::stat((session->folder / "1.bmp").c_str(), &copy), 0);
        // Only the permission bits are compared; the mask drops the file-type bits of st_mode.
        QCOMPARE(int(copy.st_mode & 0777), copyMode);
    }

    void loadsFromAnOrdinaryFolderByTheFirstAttempt()
    {
        Form2 *chooser = openChooser();
        const std::string portrait = session->folder.read("player1.bmp");
        ui(chooser).Dir1->setPath(qpath(session->folder / "pictures"));
        QCOMPARE(ui(chooser).File1->path(), qpath(session->folder / "pictures"));
        selectFile(ui(chooser).File1, "face.bmp");
        QTest::mouseClick(ui(chooser).Command1, Qt::LeftButton);

        QTRY_VERIFY(!session->form->chooser());
        // The editor must show the picked picture at once, before any save.
        QCOMPARE(shownIn(ui(*session->form).Image1),
                 asShown(decodeHere(qpath(session->folder / "pictures/face.bmp"))));
        // The first player's working copy is 1.bmp, and it must hold the picked file's bytes
        // unchanged.
        QCOMPARE(session->folder.read("1.bmp"), face);
        QCOMPARE(session->folder.read("player1.bmp"), portrait); // until a save
        // Browsing into pictures must not leave the process in another directory.
        QCOMPARE(QDir::currentPath(), qpath(session->folder.path()));
        QVERIFY(session->messages.messages.empty());

        // Command5_Click saves: only then does player1.bmp take the new picture's bytes.
        session->form->Command5_Click();
        QCOMPARE(session->folder.read("player1.bmp"), face);
    }

    // The second form of the path serves a folder that already ends in a separator.
    void triesTheFirstFormOfThePathFirst()
    {
        // Every path the loader is asked for; on an ordinary folder only folder, separator and
        // name.
        QStringList tried;
        QPointer<Form2> chooser = chooserWith([&](const QString &path) {
            tried << path;
            return decodeHere(path);
        });
        ui(chooser).Dir1->setPath(qpath(session->folder / "pictures"));
        selectFile(ui(chooser).File1, "face.bmp");
        QTest::mouseClick(ui(chooser).Command1, Qt::LeftButton);
        // Compared straight after the click, since the attempts run during the click's handling
        // while the chooser goes away later, hence the QTRY below.
        QCOMPARE(tried, QStringList{qpath(session->folder / "pictures") + "/face.bmp"});
        QTRY_VERIFY(!chooser);
        QCOMPARE(loaded.size(), std::size_t(1));
        // playerNumber(0), read through chooserWith's lambda, must give 1.
        QCOMPARE(loaded[0].player, 1);
        QCOMPARE(loaded[0].picture, decodeHere(qpath(session->folder / "pictures/face.bmp")));
        QCOMPARE(session->folder.read("1.bmp"), face);
    }

    // A folder opened from the list is the one listed, also below a folder other than the
    // working directory (where a bare name would lead elsewhere).
    void opensTheSubfolderListedWhereverItIs()
    {
        fs::create_directories(session->folder / "pictures/more");
        fs::create_directories(session->folder / "more"); // where a bare name would lead
        Form2 *chooser = openChooser();
        FolderList *folders = ui(chooser).Dir1;
        folders->setPath(qpath(session->folder / "pictures"));
        QTRY_VERIFY(!folders->isListing());
        // Exact matching, so only the row named more under pictures is found.
        const QList<QListWidgetItem *> found = folders->findItems("more", Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        // Emitting itemActivated opens the entry as a double click or Enter would, without
        // depending on where it is drawn.
        emit folders->itemActivated(found[0]);
        QCOMPARE(folders->path(), qpath(session->folder / "pictures/more"));
        QCOMPARE(ui(chooser).File1->path(), qpath(session->folder / "pictures/more"));
    }

    // The second form, folder and name joined as they are, only where it names the file the
    // user picked: where the folder's path ends in a separator.
    void loadAttempts_data()
    {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QStringList>("attempts");
        // A separator is always put between folder and name; a second form follows only when the
        // folder already ends in one, e.g. "/" gives "//a.bmp" and then "/a.bmp".
        QTest::newRow("a folder") << "/games/pics" << QStringList{"/games/pics/a.bmp"};
        QTest::newRow("the root") << "/" << QStringList{"//a.bmp", "/a.bmp"};
        QTest::newRow("a folder given with its separator")
            << "/games/pics/" << QStringList{"/games/pics//a.bmp", "/games/pics/a.bmp"};
    }
    void loadAttempts()
    {
        QFETCH(QString, picked);
        QFETCH(QStringList, attempts);
        // The leading :: calls the free function, not this slot of the same name.
        QCOMPARE(::loadAttempts(picked, "a.bmp"), attempts);
    }

    // In any other folder the second form would name another file: a picture beside the
    // folder whose name runs on from it is never loaded in place of the one picked.
    void aFailedLoadNeverLoadsAnotherFile()
    {
        // picturesbroken.bmp is what joining .../pictures and broken.bmp with no separator would
        // give, and it holds a real bitmap, so loading it would succeed without a word.
        session->folder.write("pictures/broken.bmp", "not a picture");
        session->folder.write("picturesbroken.bmp", makeBitmap(80, 80, 9, 9, 9));
        Form2 *chooser = openChooser();
        ui(chooser).Dir1->setPath(qpath(session->folder / "pictures"));
        selectFile(ui(chooser).File1, "broken.bmp");
        QTest::mouseClick(ui(chooser).Command1, Qt::LeftButton);
        // Exactly one warning; the chooser stays open and 1.bmp still equals the saved portrait.
        QCOMPARE(session->messages.messages.size(), std::size_t(1));
        QVERIFY2(session->messages.messages[0].text.contains("broken.bmp: not a picture"),
                 qPrintable(session->messages.messages[0].text));
        QCOMPARE(session->form->chooser(), chooser);
        QCOMPARE(session->folder.read("1.bmp"), session->folder.read("player1.bmp"));
    }

    // At the root, the second form is tried for a picture or file that fails, never for a
    // defect.
    void fallsBackToThePathWithoutASeparator_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("secondTried");
        QTest::newRow("not a picture") << "picture" << true;
        QTest::newRow("a file failure") << "file" << true;
        QTest::newRow("a defect") << "defect" << false;
    }
    void fallsBackToThePathWithoutASeparator()
    {
        QFETCH(QString, failure);
        QFETCH(bool, secondTried);
        QStringList tried;
        // The first attempt fails in the row's way; any later attempt returns face.bmp's picture,
        // so a second try succeeds.
        QPointer<Form2> chooser = chooserWith([&](const QString &path) -> QImage {
            tried << path;
            if (tried.size() == 1 && failure == "picture")
                throw pictures::PictureError(path, pictures::PictureError::Reason::NotAPicture);
            if (tried.size() == 1 && failure == "file")
                throw FileError::system("x.bmp", FileAction::Open, EIO);
            if (tried.size() == 1)
                throw std::logic_error("a defect");
            return decodeHere(qpath(session->folder / "pictures/face.bmp"));
        });
        QSignalSpy defects(chooser.data(), &Form2::defect);
        // The root's path already ends in a separator, so two forms of the path are possible.
        ui(chooser).Dir1->setPath("/");
        // Pretend the root holds a bitmap: the list is only where the name comes from.
        static_cast<QStringListModel *>(ui(chooser).File1->model())->setStringList({"x.bmp"});
        // Selected by index, without a click, so the chooser's file name is x.bmp.
        ui(chooser).File1->setCurrentIndex(ui(chooser).File1->model()->index(0, 0));
        QTest::mouseClick(ui(chooser).Command1, Qt::LeftButton);
        // A picture or file error falls back to the second form and loads; a logic_error stops at
        // once, goes out through the defect signal rather than a message, and leaves 1.bmp as it
        // was.
        if (secondTried) {
            QCOMPARE(tried, QStringList({"//x.bmp", "/x.bmp"}));
            QTRY_VERIFY(!chooser);
            QCOMPARE(session->folder.read("1.bmp"), face);
            QCOMPARE(defects.size(), 0);
        } else {
            QCOMPARE(tried, QStringList{"//x.bmp"});
            QCOMPARE(defects.size(), 1);
            QVERIFY(defects[0][0].toString().contains("a defect"));
            QCOMPARE(session->folder.read("1.bmp"), session->folder.read("player1.bmp"));
            QVERIFY(session->messages.messages.empty()); // a defect is not "could not be loaded"
        }
    }

    void loadsFromTheRootByWhicheverAttemptWorks()
    {
        QStringList tried;
        // Every attempt succeeds here, so only the first is ever made.
        QPointer<Form2> chooser = chooserWith([&](const QString &path) -> QImage {
            tried << path;
            return decodeHere(qpath(session->folder / "pictures/face.bmp"));
        });
        ui(chooser).Dir1->setPath("/");
        QCOMPARE(ui(chooser).File1->path(), QString("/"));
        // Pretend the root holds a bitmap: the list is only where the name comes from.
        static_cast<QStringListModel *>(ui(chooser).File1->model())->setStringList({"x.bmp"});
        ui(chooser).File1->setCurrentIndex(ui(chooser).File1->model()->index(0, 0));
        // Command1_Click is called directly, and 1.bmp is written before it returns.
        chooser->Command1_Click();
        QCOMPARE(tried, QStringList{"//x.bmp"});
        QCOMPARE(session->folder.read("1.bmp"), face);
    }

    void cancelAndCloseChangeNothing_data()
    {
        QTest::addColumn<bool>("byCancel");
        QTest::newRow("Cancel") << true;
        QTest::newRow("a close from the desktop") << false;
    }
    void cancelAndCloseChangeNothing()
    {
        QFETCH(bool, byCancel);
        // Three snapshots, of the picture shown, every file and the roster, to compare after the
        // chooser is gone.
        const QImage image = shownIn(ui(*session->form).Image1);
        const auto files = session->folder.snapshot();
        const PlayerRoster roster = session->form->roster();
        Form2 *chooser = openChooser();
        selectFile(ui(chooser).File1, "player3.bmp");
        if (byCancel) {
            QTest::mouseClick(ui(chooser).Command2, Qt::LeftButton);
        } else {
            QCloseEvent close; // what Alt+F4 delivers
            QApplication::sendEvent(chooser, &close);
            // Sending the event only asks: it must come back accepted, and close() then carries
            // the closing out.
            QVERIFY(close.isAccepted());
            chooser->close();
        }
        QTRY_VERIFY(!session->form->chooser());
        QCOMPARE(shownIn(ui(*session->form).Image1), image);
        QVERIFY(session->folder.snapshot() == files);
        QVERIFY(session->form->roster() == roster);
    }

    void thePictureGoesToThePlayerShownAtLoad()
    {
        Form2 *chooser = openChooser();
        // Switches to player 5 with the chooser already open: the load must go to the player shown
        // when Load is pressed.
        session->form->Command4_Click(4);
        ui(chooser).Dir1->setPath(qpath(session->folder / "pictures"));
        selectFile(ui(chooser).File1, "face.bmp");
        chooser->Command1_Click();
        // Player 5's working copy is 5.bmp; 1.bmp must stay equal to player1.bmp.
        QCOMPARE(session->folder.read("5.bmp"), face);
        QCOMPARE(session->folder.read("1.bmp"), session->folder.read("player1.bmp"));
        QCOMPARE(shownIn(ui(*session->form).Image1),
                 asShown(decodeHere(qpath(session->folder / "5.bmp"))));
        // Switching away and back must show 5.bmp again, so the picture is kept in the working
        // copy, not only on screen.
        session->form->Command4_Click(0);
        session->form->Command4_Click(4);
        QCOMPARE(shownIn(ui(*session->form).Image1),
                 asShown(decodeHere(qpath(session->folder / "5.bmp"))));
    }

    void oneChooserAtATimeAndEachOpeningStartsAfresh()
    {
        Form2 *chooser = openChooser();
        ui(chooser).Dir1->setPath(qpath(session->folder / "pictures"));
        selectFile(ui(chooser).File1, "face.bmp");
        QCOMPARE(openChooser(), chooser); // brought forward, lists as they were
        QCOMPARE(ui(chooser).Dir1->path(), qpath(session->folder / "pictures"));
        QCOMPARE(ui(chooser).File1->fileName(), QString("face.bmp"));
        const QWidgetList windows = QApplication::topLevelWidgets();
        // Only one Form2 among the top-level windows, however often the button is pressed.
        QCOMPARE(std::count_if(windows.begin(), windows.end(),
                               [](QWidget *w) { return qobject_cast<Form2 *>(w) != nullptr; }),
                 1);

        // After Cancel a new chooser starts afresh: the working directory, nothing selected, the
        // list refilled.
        chooser->Command2_Click();
        QTRY_VERIFY(!session->form->chooser());
        chooser = openChooser();
        QCOMPARE(ui(chooser).Dir1->path(), QDir::currentPath());
        QTRY_VERIFY(!ui(chooser).File1->isListing());
        QCOMPARE(ui(chooser).File1->fileName(), QString());
        QVERIFY(ui(chooser).File1->fileNames().contains("player1.bmp"));
    }

    void foldersOpenByDoubleClickOrEnter()
    {
        fs::create_directories(session->folder / "pictures" / "old");
        Form2 *chooser = openChooser();
        FolderList *dirs = ui(chooser).Dir1;
        QTRY_VERIFY(!dirs->isListing());
        // One entry ends with "pictures", the subfolder of the working directory.
        const auto items = dirs->findItems("pictures", Qt::MatchEndsWith);
        QCOMPARE(items.size(), qsizetype(1));
        dirs->setCurrentItem(items.front());
        dirs->setFocus();
        // Return on the current row opens it.
        QTest::keyClick(dirs, Qt::Key_Return);
        QCOMPARE(dirs->path(), qpath(session->folder / "pictures"));
        // QTRY because the file list fills after the folder changes.
        QTRY_COMPARE(ui(chooser).File1->fileNames(), QStringList{"face.bmp"});

        // The folder above, opened by a double click, as the list shows it.
        QTRY_VERIFY(!dirs->isListing());
        // The row above the current one is the folder above, as the list draws the path.
        QListWidgetItem *up = dirs->item(dirs->currentRow() - 1);
        const QRect place = dirs->visualItemRect(up);
        // A click first selects the row; the double click then opens it.
        QTest::mouseClick(dirs->viewport(), Qt::LeftButton, {}, place.center());
        QTest::mouseDClick(dirs->viewport(), Qt::LeftButton, {}, place.center());
        QCOMPARE(dirs->path(), qpath(session->folder.path()));
        QCOMPARE(ui(chooser).File1->path(), qpath(session->folder.path()));
        QCOMPARE(QDir::currentPath(), qpath(session->folder.path()));
    }

    void loadFailuresChangeNothing_data()
    {
        QTest::addColumn<QString>("file"); // empty: nothing selected
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // An empty name means nothing is written and nothing selected, and Load must still warn.
        QTest::newRow("nothing selected") << "" << QByteArray() << "No picture is selected";
        QTest::newRow("not a picture")
            << "fake.bmp" << QByteArray("plain text") << "fake.bmp: not a picture that can be read";
        const std::string bmp = makeBitmap(80, 80, 1, 2, 3);
        QTest::newRow("truncated bitmap")
            << "cut.bmp" << QByteArray::fromStdString(bmp.substr(0, 5000))
            << "cut.bmp: the bitmap is incomplete";
        // Past the most pixels the editor takes: the picture's size, the limit and the
        // step to take, in the user's words, naming the picture they picked.
        const QString tooLarge = "%1: the picture is %2 pixels, and Varnoth takes pictures of "
                                 "at most 50 million pixels (8000 by 6000, say). The game shows "
                                 "its portraits at 80 by 80 pixels: make the picture smaller";
        std::string huge = bmp;
        huge[18] = huge[19] = huge[22] = huge[23] = '\x7F'; // claims 32639 by 32639 pixels
        QTest::newRow("a bitmap claiming 32639 by 32639, far past its end")
            << "huge.bmp" << QByteArray::fromStdString(huge)
            << "huge.bmp: the bitmap is incomplete (the file ends too early)";
        // The last two rows give data of another format under .bmp names, so the list shows them,
        // and the message must name the claimed size, e.g. 9000 by 6000 is 54 million pixels, past
        // the 50 million allowed.
        QTest::newRow("a photo of 9000 by 6000")
            << "photo.bmp" << jpegClaiming(encoded(filled(16, 16), "jpeg"), QSize(9000, 6000))
            << tooLarge.arg("photo.bmp", "9000 by 6000");
        QTest::newRow("a PNG of 10000 by 10000") << "scan.bmp" << pngClaiming(QSize(10000, 10000))
                                                 << tooLarge.arg("scan.bmp", "10000 by 10000");
    }
    void loadFailuresChangeNothing()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        if (!file.isEmpty())
            session->folder.write(file.toStdString(), content.toStdString());
        const QImage image = shownIn(ui(*session->form).Image1);
        const auto files = session->folder.snapshot();
        Form2 *chooser = openChooser();
        if (!file.isEmpty())
            selectFile(ui(chooser).File1, file);
        // Load is pressed through Command1_Click, also with nothing selected.
        chooser->Command1_Click();
        // Exactly one warning titled Load Picture; the chooser stays open and visible, and neither
        // the picture shown nor any file changes.
        QCOMPARE(session->messages.messages.size(), std::size_t(1));
        QCOMPARE(session->messages.messages[0].title, QString("Load Picture"));
        QCOMPARE(session->messages.messages[0].icon, QMessageBox::Warning);
        QVERIFY2(session->messages.messages[0].text.contains(message),
                 qPrintable(session->messages.messages[0].text));
        QCOMPARE(session->form->chooser(), chooser); // still open
        QVERIFY(chooser->isVisible());
        QCOMPARE(shownIn(ui(*session->form).Image1), image);
        QVERIFY(session->folder.snapshot() == files);
    }

    // A picked picture that would take the working copies past the game's budget is
    // refused naming the picture the user picked, not the working copy it was written to.
    void aPictureOverTheBudgetIsNamedAsPicked()
    {
        // Players 2 to 8 each get a file of share bytes, so the seven come to within six bytes of
        // PortraitsLimit and player 1's new 300 by 300 bitmap takes the total past it.
        const std::uint64_t share = PortraitsLimit / 7;
        for (int player = 2; player <= PlayerCount; ++player) // large, but sparse
            std::filesystem::resize_file(session->folder / (std::to_string(player) + ".bmp"),
                                         share);
        // A name with a space, which the message must quote as it stands.
        session->folder.write("big photo.bmp", makeBitmap(300, 300, 4, 5, 6));
        const std::string before = session->folder.read("1.bmp");
        Form2 *chooser = openChooser();
        selectFile(ui(chooser).File1, "big photo.bmp");
        chooser->Command1_Click();
        QCOMPARE(session->messages.messages.size(), std::size_t(1));
        const QString text = session->messages.messages[0].text;
        QVERIFY2(text.contains("\nbig photo.bmp: brings the game's portraits to 640 MiB together, "
                               "more than the 640 MiB Varnoth copies"),
                 qPrintable(text));
        QVERIFY2(!text.contains("1.bmp"), qPrintable(text));
        QCOMPARE(session->folder.read("1.bmp"), before);
    }

    // Each kind of step of writing the working copy failing, in both attempts.
    void anUnwritableWorkingCopyChangesNothing_data()
    {
        QTest::addColumn<QString>("step");
        // Each name is matched as a prefix of the operation names FaultyFileOps reports, so
        // "write" fails every operation whose name starts with write.
        for (const char *step : {"create", "write", "finish", "rename"})
            QTest::newRow(step) << step;
    }
    void anUnwritableWorkingCopyChangesNothing()
    {
        QFETCH(QString, step);
        // The editor is rebuilt on FaultyFileOps wrapping the folder's own operations, so failures
        // can be switched on after it has opened.
        session->form.reset();
        FaultyFileOps ops(session->folder.ops());
        session->form = openEditor(ops);
        QVERIFY(session->form);
        QTRY_VERIFY(!shownIn(ui(*session->form).Image1).isNull()); // decoded apart
        const QImage image = shownIn(ui(*session->form).Image1);
        const auto files = session->folder.snapshot();
        Form2 *chooser = openChooser();
        ui(chooser).Dir1->setPath(qpath(session->folder / "pictures"));
        selectFile(ui(chooser).File1, "face.bmp");

        // reset is also what ends the failures later, and it comes before failIf so the count
        // starts with the chooser's operations.
        ops.reset();
        ops.failIf = [&](const std::string &op) { return op.starts_with(step.toStdString()); };
        chooser->Command1_Click();
        // At least one file operation must have been tried, so the message comes from a real step.
        QVERIFY(ops.count() >= 1);
        QCOMPARE(session->messages.messages.size(), std::size_t(1));
        // The message carries the system's text for EIO.
        QVERIFY2(session->messages.messages[0].text.contains("Input/output error"),
                 qPrintable(session->messages.messages[0].text));
        QCOMPARE(session->form->chooser(), chooser);
        QCOMPARE(shownIn(ui(*session->form).Image1), image);
        QVERIFY(session->folder.snapshot() == files);

        // After reset no step fails, and the same selection must load.
        ops.reset();
        chooser->Command1_Click(); // and once the disk is well again, it loads
        QTRY_VERIFY(!session->form->chooser());
        QCOMPARE(session->folder.read("1.bmp"), face);
    }

    void anUnreadableDriveIsRefused()
    {
        Form2 *chooser = openChooser();
        DriveList *drives = ui(chooser).Drive1;
        // At least one drive, with the root among the entries' data.
        QVERIFY(drives->count() >= 1);
        QVERIFY(drives->findData("/") >= 0);
        const QString before = drives->drive();
        const QString path = ui(chooser).Dir1->path();
        // An entry whose mount does not exist, added by hand; choosing it must give one message
        // and leave drive and folder as they were.
        drives->addItem("/no-such-drive", "/no-such-drive");
        drives->setCurrentIndex(drives->count() - 1); // as a pick from the list does
        QCOMPARE(session->messages.messages.size(), std::size_t(1));
        QVERIFY(session->messages.messages[0].text.contains("/no-such-drive cannot be read"));
        QCOMPARE(drives->drive(), before);
        QCOMPARE(ui(chooser).Dir1->path(), path);

        drives->setCurrentIndex(drives->findData("/"));
        // If the root was already shown, picking it is no change of drive and the folder stays the
        // working directory opened at start; otherwise the folder becomes the root.
        const QString expected = before == "/" ? QDir::currentPath() : QString("/");
        QCOMPARE(ui(chooser).Dir1->path(), expected);
        QCOMPARE(ui(chooser).File1->path(), expected);
    }

    // Picking the drive already shown is no change of drive: the folder browsed to stays.
    void pickingTheDriveShownKeepsTheFolder()
    {
        Form2 *chooser = openChooser();
        ui(chooser).Dir1->setPath(qpath(session->folder / "pictures"));
        DriveList *drives = ui(chooser).Drive1;
        // The current entry is clicked in the open popup, a pick as a user makes it.
        drives->showPopup();
        QAbstractItemView *list = drives->view();
        QTRY_VERIFY(list->isVisible());
        const QRect shown = list->visualRect(list->model()->index(drives->currentIndex(), 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, shown.center());
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(ui(chooser).Dir1->path(), qpath(session->folder / "pictures"));
        QCOMPARE(ui(chooser).File1->path(), qpath(session->folder / "pictures"));
        QVERIFY(session->messages.messages.empty());
    }

    // The drive list names the mount that holds the folder shown, however it got there.
    void theDriveListFollowsTheFolderShown()
    {
        Form2 *chooser = openChooser();
        DriveList *drives = ui(chooser).Drive1;
        const QString root = QStorageInfo(QStringLiteral("/")).rootPath();
        int other = -1;
        // Takes the first drive other than the root that can be read and exists; other stays -1
        // when none does.
        for (int i = 0; i < drives->count() && other < 0; ++i) {
            const QString drive = drives->itemData(i).toString();
            if (drive != root && QFileInfo(drive).isReadable() && QDir(drive).exists())
                other = i;
        }
        if (other < 0)
            QSKIP("this machine shows no drive but its root");
        drives->setCurrentIndex(other); // as a pick from the list does
        QCOMPARE(ui(chooser).Dir1->path(), drives->itemData(other).toString());
        ui(chooser).Dir1->setPath(QStringLiteral("/")); // as opening "/" in the list does
        // The drive list must go back to the root's mount.
        QCOMPARE(drives->drive(), root);
        QVERIFY(session->messages.messages.empty());
    }

    // Both lists in the order a user reads, whatever the letter case; the folder list holds
    // folders only.
    void theListsSortAsAUserReadsAndKeepToTheirKind()
    {
        const fs::path mixed = session->folder / "mixed";
        for (const char *folder : {"beta", "Alpha", "Gamma"})
            fs::create_directories(mixed / folder);
        // Each file gets face's bytes; notes.txt must stay out of the list.
        for (const char *file : {"b.bmp", "A.bmp", "C.BMP", "notes.txt"})
            std::ofstream(mixed / file) << face;
        Form2 *chooser = openChooser();
        FolderList *dirs = ui(chooser).Dir1;
        dirs->setPath(qpath(mixed));
        QTRY_VERIFY(!dirs->isListing());
        QTRY_VERIFY(!ui(chooser).File1->isListing());
        // Order ignoring case: A, b, C.
        QCOMPARE(ui(chooser).File1->fileNames(), QStringList({"A.bmp", "b.bmp", "C.BMP"}));
        QStringList folders;
        for (int i = 0; i < dirs->count(); ++i)
            folders << dirs->item(i)->text();
        QVERIFY2(folders.size() >= 4, qPrintable(folders.join('|')));
        // The last four rows are the folder and then its three subfolders in reading order;
        // whatever rows come before them are not checked.
        QCOMPARE(folders.mid(folders.size() - 4),
                 QStringList({"mixed", "Alpha", "beta", "Gamma"})); // the folder, then inside it
        for (const QString &name : folders)
            QVERIFY2(!name.contains('.'), qPrintable(folders.join('|'))); // no file among them
    }

    void closingTheMainWindowClosesTheChooser()
    {
        QPointer<Form2> chooser = openChooser();
        // close() must succeed; the chooser then goes, and no working copy 1.bmp to 8.bmp may
        // remain.
        QVERIFY(session->form->close());
        QTRY_VERIFY(!chooser);
        for (int player = 1; player <= PlayerCount; ++player)
            QVERIFY(!session->folder.exists(std::to_string(player) + ".bmp"));
    }

    // A big folder is read in slices from the event loop, so the window stays responsive.
    void aBigFolderIsListedWithoutHoldingTheEventLoop()
    {
        const fs::path big = session->folder / "big";
        fs::create_directory(big);
        // 20000 empty files, every hundredth a .bmp, so exactly 200 bitmaps (f0.bmp, f100.bmp and
        // so on) and 19800 other files the list must skip.
        for (int i = 0; i < 20000; ++i) {
            const std::string name = "f" + std::to_string(i) + (i % 100 == 0 ? ".bmp" : ".dat");
            std::FILE *f = std::fopen((big / name).c_str(), "w");
            QVERIFY(f);
            std::fclose(f);
        }
        fs::create_directories(big / "sub1");
        fs::create_directories(big / "sub2");
        Form2 *chooser = openChooser();
        // Times setPath alone: the reading of the folder must not hold it longer than the wait
        // plus 100 ms.
        QElapsedTimer clock;
        clock.start();
        ui(chooser).Dir1->setPath(qpath(big));
        // Read on a thread of its own: the change waits a moment for it at most.
        QVERIFY2(clock.elapsed() < FolderReading::WaitMilliseconds + 100,
                 qPrintable(QString("%1 ms").arg(clock.elapsed())));
        QCOMPARE(ui(chooser).File1->path(), qpath(big));
        // Up to 20 seconds for both lists to finish the big folder.
        QTRY_VERIFY_WITH_TIMEOUT(!ui(chooser).File1->isListing(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!ui(chooser).Dir1->isListing(), 20000);
        QCOMPARE(ui(chooser).File1->fileNames().size(), qsizetype(200));
        QCOMPARE(ui(chooser).Dir1->findItems("sub", Qt::MatchContains).size(), qsizetype(2));

        // Leaving the big folder while it is read: only the new folder's names stay.
        ui(chooser).Dir1->setPath(qpath(big));
        ui(chooser).Dir1->setPath(qpath(session->folder / "pictures"));
        QTRY_VERIFY(!ui(chooser).File1->isListing());
        QTest::qWait(50);
        QCOMPARE(ui(chooser).File1->fileNames(), QStringList{"face.bmp"});
    }
};

QTEST_MAIN(ChooserTest)
#include "tst_chooser.moc"
