// The "Load Picture" window: lists, loading into the current player's working copy, failures.
#include "support/FaultyFileOps.h"
#include "support/GameFolder.h"
#include "support/Ui.h"

#include "app/Startup.h"
#include "chooser/Form2.h"
#include "chooser/Lists.h"
#include "editor/Form1.h"
#include "host/Picture.h"
#include "host/PictureBox.h"
#include "host/TextBox.h"

#include <QLabel>
#include <QPushButton>
#include <QStorageInfo>
#include <QStringListModel>
#include <QtTest>

namespace fs = std::filesystem;

namespace {

QString qpath(const fs::path &path)
{
    return QString::fromStdString(path.string());
}

void selectFile(FileList *list, const QString &name)
{
    QTRY_VERIFY(!list->isListing());
    const int row = static_cast<int>(list->fileNames().indexOf(name));
    QVERIFY2(row >= 0, qPrintable(name + " is not listed"));
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    QCOMPARE(list->fileName(), name);
}

} // namespace

class ChooserTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<GameFolder> folder;
    std::unique_ptr<InFolder> in;
    std::unique_ptr<MessageRecorder> messages;
    std::unique_ptr<Form1> form;
    std::string face; // a picture in a subfolder "pictures"

    Form2 *openChooser()
    {
        form->Command6_Click();
        Form2 *chooser = form->chooser();
        if (chooser && !QTest::qWaitForWindowExposed(chooser))
            return nullptr;
        return chooser;
    }

private slots:
    void init()
    {
        Currentplayer = 0;
        folder = std::make_unique<GameFolder>();
        folder->populate();
        fs::create_directory(*folder / "pictures");
        face = makeBitmap(80, 80, 250, 200, 0);
        folder->write("pictures/face.bmp", face);
        in = std::make_unique<InFolder>(folder->path());
        messages = std::make_unique<MessageRecorder>();
        form = openEditor();
        QVERIFY(form);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup()
    {
        form.reset();
        messages.reset();
        in.reset();
        folder.reset();
    }

    void window()
    {
        Form2 *chooser = openChooser();
        QVERIFY(chooser);
        QCOMPARE(chooser->windowTitle(), QString("Load Picture"));
        QCOMPARE(chooser->size(), QSize(424, 219));
        QCOMPARE(chooser->minimumSize(), chooser->maximumSize());
        const Qt::WindowFlags flags = chooser->windowFlags();
        QVERIFY(!(flags & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(chooser->parentWidget() == nullptr);
        QCOMPARE(chooser->palette().color(QPalette::Window), QColor(192, 192, 192));
        QCOMPARE(chooser->Drive1->geometry(), QRect(8, 8, 161, 21));
        QCOMPARE(chooser->Dir1->geometry(), QRect(8, 40, 161, 156));
        QCOMPARE(chooser->File1->geometry(), QRect(176, 8, 161, 188));
        QCOMPARE(chooser->Command1->geometry(), QRect(344, 8, 73, 49));
        QCOMPARE(chooser->Command1->text(), QString("Load"));
        QCOMPARE(chooser->Command2->geometry(), QRect(344, 144, 73, 49));
        QCOMPARE(chooser->Command2->text(), QString("Cancel"));
        QCOMPARE(chooser->Label1->geometry(), QRect(8, 200, 409, 17));
        QCOMPARE(chooser->Label1->text(),
                 QString("Pictures should be 80x80 pixels.  If they aren't, they will probably "
                         "look pretty bad."));
        QVERIFY(QFontMetrics(chooser->Label1->font()).horizontalAdvance(chooser->Label1->text()) <=
                409);
        QVERIFY(!chooser->Command1->autoDefault() && !chooser->Command2->autoDefault());
        QVERIFY((chooser->geometry().center() - form->geometry().center()).manhattanLength() <= 2);

        QVERIFY(QTest::qWaitForWindowActive(chooser));
        QCOMPARE(QApplication::focusWidget(), chooser->File1);
        const std::vector<QWidget *> order = {chooser->File1,    chooser->Dir1,     chooser->Drive1,
                                              chooser->Command1, chooser->Command2, chooser->File1};
        for (std::size_t i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), order[i]);
        }
        chooser->Command1->setFocus();
        QTest::keyClick(chooser->Command1, Qt::Key_Escape);
        QTest::keyClick(chooser->Command1, Qt::Key_Return);
        QVERIFY(form->chooser()); // neither Esc nor Enter did anything
        QVERIFY(messages->messages.empty());
    }

    void opensOnTheWorkingDirectoryBitmaps()
    {
        folder->write("Extra.BMP", face);
        folder->write("notes.txt", "not a picture");
        folder->write(".hidden.bmp", face);
        Form2 *chooser = openChooser();
        QCOMPARE(chooser->Dir1->path(), QDir::currentPath());
        QCOMPARE(chooser->File1->path(), QDir::currentPath());
        QTRY_VERIFY(!chooser->File1->isListing());
        QCOMPARE(
            chooser->File1->fileNames(),
            QStringList({"1.bmp", "2.bmp", "3.bmp", "4.bmp", "5.bmp", "6.bmp", "7.bmp", "8.bmp",
                         "Extra.BMP", "player1.bmp", "player2.bmp", "player3.bmp", "player4.bmp",
                         "player5.bmp", "player6.bmp", "player7.bmp", "player8.bmp"}));
        QCOMPARE(chooser->File1->fileName(), QString());
        QCOMPARE(chooser->Drive1->drive(), QStorageInfo(QDir::currentPath()).rootPath());
    }

    void loadsFromAnOrdinaryFolderByTheFirstAttempt()
    {
        Form2 *chooser = openChooser();
        QStringList tried;
        chooser->pictureLoader = [&](const QString &path) {
            tried << path;
            return host::loadPicture(path);
        };
        const std::string portrait = folder->read("player1.bmp");
        chooser->Dir1->setPath(qpath(*folder / "pictures"));
        QCOMPARE(chooser->File1->path(), qpath(*folder / "pictures"));
        selectFile(chooser->File1, "face.bmp");
        QTest::mouseClick(chooser->Command1, Qt::LeftButton);

        QCOMPARE(tried, QStringList{qpath(*folder / "pictures") + "/face.bmp"});
        QTRY_VERIFY(!form->chooser());
        QCOMPARE(form->Image1->picture(), host::loadPicture(qpath(*folder / "pictures/face.bmp")));
        QCOMPARE(folder->read("1.bmp"), face);
        QCOMPARE(folder->read("player1.bmp"), portrait); // until a save
        QCOMPARE(QDir::currentPath(), qpath(folder->path()));
        QVERIFY(messages->messages.empty());

        form->Command5_Click();
        QCOMPARE(folder->read("player1.bmp"), face);
    }

    // The second form of the path serves a folder that already ends in a separator.
    void fallsBackToThePathWithoutASeparator()
    {
        Form2 *chooser = openChooser();
        QStringList tried;
        chooser->pictureLoader = [&](const QString &path) -> QImage {
            tried << path;
            if (tried.size() == 1)
                throw host::PictureError("first form refused");
            return host::loadPicture(qpath(*folder / "pictures/face.bmp"));
        };
        selectFile(chooser->File1, "player2.bmp");
        chooser->Command1_Click();
        const QString here = QDir::currentPath();
        QCOMPARE(tried, QStringList({here + "/player2.bmp", here + "player2.bmp"}));
        QTRY_VERIFY(!form->chooser());
        QCOMPARE(folder->read("1.bmp"), face);
    }

    void loadsFromTheRootByWhicheverAttemptWorks()
    {
        Form2 *chooser = openChooser();
        chooser->Dir1->setPath("/");
        QCOMPARE(chooser->File1->path(), QString("/"));
        QStringList tried;
        chooser->pictureLoader = [&](const QString &path) -> QImage {
            tried << path;
            return host::loadPicture(qpath(*folder / "pictures/face.bmp"));
        };
        // Pretend the root holds a bitmap: the list is only where the name comes from.
        static_cast<QStringListModel *>(chooser->File1->model())->setStringList({"x.bmp"});
        chooser->File1->setCurrentIndex(chooser->File1->model()->index(0, 0));
        chooser->Command1_Click();
        QCOMPARE(tried, QStringList{"//x.bmp"});
        QCOMPARE(folder->read("1.bmp"), face);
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
        const QImage image = form->Image1->picture();
        const auto files = folder->snapshot();
        const PlayerRoster roster = form->roster();
        Form2 *chooser = openChooser();
        selectFile(chooser->File1, "player3.bmp");
        if (byCancel) {
            QTest::mouseClick(chooser->Command2, Qt::LeftButton);
        } else {
            QCloseEvent close; // what Alt+F4 delivers
            QApplication::sendEvent(chooser, &close);
            QVERIFY(close.isAccepted());
            chooser->close();
        }
        QTRY_VERIFY(!form->chooser());
        QCOMPARE(form->Image1->picture(), image);
        QVERIFY(folder->snapshot() == files);
        QVERIFY(form->roster() == roster);
    }

    void thePictureGoesToThePlayerShownAtLoad()
    {
        Form2 *chooser = openChooser();
        form->Command4_Click(4);
        chooser->Dir1->setPath(qpath(*folder / "pictures"));
        selectFile(chooser->File1, "face.bmp");
        chooser->Command1_Click();
        QCOMPARE(folder->read("5.bmp"), face);
        QCOMPARE(folder->read("1.bmp"), folder->read("player1.bmp"));
        QCOMPARE(form->Image1->picture(), host::loadPicture(qpath(*folder / "5.bmp")));
        form->Command4_Click(0);
        form->Command4_Click(4);
        QCOMPARE(form->Image1->picture(), host::loadPicture(qpath(*folder / "5.bmp")));
    }

    void oneChooserAtATimeAndEachOpeningStartsAfresh()
    {
        Form2 *chooser = openChooser();
        chooser->Dir1->setPath(qpath(*folder / "pictures"));
        selectFile(chooser->File1, "face.bmp");
        QCOMPARE(openChooser(), chooser); // brought forward, lists as they were
        QCOMPARE(chooser->Dir1->path(), qpath(*folder / "pictures"));
        QCOMPARE(chooser->File1->fileName(), QString("face.bmp"));
        const QWidgetList windows = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(windows.begin(), windows.end(),
                               [](QWidget *w) { return qobject_cast<Form2 *>(w) != nullptr; }),
                 1);

        chooser->Command2_Click();
        QTRY_VERIFY(!form->chooser());
        chooser = openChooser();
        QCOMPARE(chooser->Dir1->path(), QDir::currentPath());
        QTRY_VERIFY(!chooser->File1->isListing());
        QCOMPARE(chooser->File1->fileName(), QString());
        QVERIFY(chooser->File1->fileNames().contains("player1.bmp"));
    }

    void foldersOpenByDoubleClickOrEnter()
    {
        fs::create_directories(*folder / "pictures" / "old");
        Form2 *chooser = openChooser();
        FolderList *dirs = chooser->Dir1;
        QTRY_VERIFY(!dirs->isListing());
        const auto items = dirs->findItems("pictures", Qt::MatchEndsWith);
        QCOMPARE(items.size(), qsizetype(1));
        dirs->setCurrentItem(items.front());
        dirs->setFocus();
        QTest::keyClick(dirs, Qt::Key_Return);
        QCOMPARE(dirs->path(), qpath(*folder / "pictures"));
        QTRY_COMPARE(chooser->File1->fileNames(), QStringList{"face.bmp"});

        // The folder above, opened by a double click, as the list shows it.
        QTRY_VERIFY(!dirs->isListing());
        QListWidgetItem *up = dirs->item(dirs->currentRow() - 1);
        const QRect place = dirs->visualItemRect(up);
        QTest::mouseClick(dirs->viewport(), Qt::LeftButton, {}, place.center());
        QTest::mouseDClick(dirs->viewport(), Qt::LeftButton, {}, place.center());
        QCOMPARE(dirs->path(), qpath(folder->path()));
        QCOMPARE(chooser->File1->path(), qpath(folder->path()));
        QCOMPARE(QDir::currentPath(), qpath(folder->path()));
    }

    void loadFailuresChangeNothing_data()
    {
        QTest::addColumn<QString>("file"); // empty: nothing selected
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing selected") << "" << QByteArray() << "No picture is selected";
        QTest::newRow("not a picture")
            << "fake.bmp" << QByteArray("plain text") << "fake.bmp: not a picture that can be read";
        const std::string bmp = makeBitmap(80, 80, 1, 2, 3);
        QTest::newRow("truncated bitmap")
            << "cut.bmp" << QByteArray::fromStdString(bmp.substr(0, 5000))
            << "cut.bmp: the bitmap is incomplete";
        std::string huge = bmp;
        huge[18] = huge[19] = huge[22] = huge[23] = '\x7F'; // claims 32639 by 32639 pixels
        QTest::newRow("a header claiming a huge size")
            << "huge.bmp" << QByteArray::fromStdString(huge) << "huge.bmp: ";
    }
    void loadFailuresChangeNothing()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        if (!file.isEmpty())
            folder->write(file.toStdString(), content.toStdString());
        const QImage image = form->Image1->picture();
        const auto files = folder->snapshot();
        Form2 *chooser = openChooser();
        if (!file.isEmpty())
            selectFile(chooser->File1, file);
        chooser->Command1_Click();
        QCOMPARE(messages->messages.size(), std::size_t(1));
        QCOMPARE(messages->messages[0].title, QString("Load Picture"));
        QVERIFY2(messages->messages[0].text.contains(message),
                 qPrintable(messages->messages[0].text));
        QCOMPARE(form->chooser(), chooser); // still open
        QVERIFY(chooser->isVisible());
        QCOMPARE(form->Image1->picture(), image);
        QVERIFY(folder->snapshot() == files);
    }

    // Each kind of step of writing the working copy failing, in both attempts.
    void anUnwritableWorkingCopyChangesNothing_data()
    {
        QTest::addColumn<QString>("step");
        for (const char *step : {"create", "write", "finish", "rename"})
            QTest::newRow(step) << step;
    }
    void anUnwritableWorkingCopyChangesNothing()
    {
        QFETCH(QString, step);
        form.reset();
        FaultyFileOps ops;
        form = openEditor(ops);
        QVERIFY(form);
        const QImage image = form->Image1->picture();
        const auto files = folder->snapshot();
        Form2 *chooser = openChooser();
        chooser->Dir1->setPath(qpath(*folder / "pictures"));
        selectFile(chooser->File1, "face.bmp");

        ops.reset();
        ops.failIf = [&](const std::string &op) { return op.starts_with(step.toStdString()); };
        chooser->Command1_Click();
        QVERIFY(ops.count() >= 1);
        QCOMPARE(messages->messages.size(), std::size_t(1));
        QVERIFY2(messages->messages[0].text.contains("injected failure"),
                 qPrintable(messages->messages[0].text));
        QCOMPARE(form->chooser(), chooser);
        QCOMPARE(form->Image1->picture(), image);
        QVERIFY(folder->snapshot() == files);

        ops.reset();
        chooser->Command1_Click(); // and once the disk is well again, it loads
        QTRY_VERIFY(!form->chooser());
        QCOMPARE(folder->read("1.bmp"), face);
    }

    void anUnreadableDriveIsRefused()
    {
        Form2 *chooser = openChooser();
        DriveList *drives = chooser->Drive1;
        QVERIFY(drives->count() >= 1);
        QVERIFY(drives->findData("/") >= 0);
        const QString before = drives->drive();
        const QString path = chooser->Dir1->path();
        drives->addItem("/no-such-drive", "/no-such-drive");
        drives->setCurrentIndex(drives->count() - 1);
        chooser->Drive1_Change();
        QCOMPARE(messages->messages.size(), std::size_t(1));
        QVERIFY(messages->messages[0].text.contains("/no-such-drive cannot be read"));
        QCOMPARE(drives->drive(), before);
        QCOMPARE(chooser->Dir1->path(), path);

        drives->setCurrentIndex(drives->findData("/"));
        chooser->Drive1_Change();
        const QString expected = before == "/" ? QDir::currentPath() : QString("/");
        QCOMPARE(chooser->Dir1->path(), expected);
        QCOMPARE(chooser->File1->path(), expected);
    }

    void closingTheMainWindowClosesTheChooser()
    {
        QPointer<Form2> chooser = openChooser();
        QVERIFY(form->close());
        QTRY_VERIFY(!chooser);
        for (int player = 1; player <= PlayerCount; ++player)
            QVERIFY(!folder->exists(std::to_string(player) + ".bmp"));
    }

    // A big folder is read in slices from the event loop, so the window stays responsive.
    void aBigFolderIsListedWithoutHoldingTheEventLoop()
    {
        const fs::path big = *folder / "big";
        fs::create_directory(big);
        for (int i = 0; i < 20000; ++i) {
            const std::string name = "f" + std::to_string(i) + (i % 100 == 0 ? ".bmp" : ".dat");
            std::FILE *f = std::fopen((big / name).c_str(), "w");
            QVERIFY(f);
            std::fclose(f);
        }
        fs::create_directories(big / "sub1");
        fs::create_directories(big / "sub2");
        Form2 *chooser = openChooser();
        chooser->Dir1->setPath(qpath(big));
        QVERIFY(chooser->File1->isListing()); // not all read inside the change
        QCOMPARE(chooser->File1->path(), qpath(big));
        QTRY_VERIFY_WITH_TIMEOUT(!chooser->File1->isListing(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!chooser->Dir1->isListing(), 20000);
        QCOMPARE(chooser->File1->fileNames().size(), qsizetype(200));
        QCOMPARE(chooser->Dir1->findItems("sub", Qt::MatchContains).size(), qsizetype(2));

        // Leaving the big folder while it is read: only the new folder's names arrive.
        chooser->Dir1->setPath(qpath(big));
        QVERIFY(chooser->File1->isListing());
        chooser->Dir1->setPath(qpath(*folder / "pictures"));
        QTRY_VERIFY(!chooser->File1->isListing());
        QTest::qWait(50);
        QCOMPARE(chooser->File1->fileNames(), QStringList{"face.bmp"});
    }
};

QTEST_MAIN(ChooserTest)
#include "tst_chooser.moc"
