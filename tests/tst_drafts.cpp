// Unsaved work kept in a draft: a session that ends without saving comes back at the next
// start, with one click and only with it.
#include "support/Controls.h"
#include "support/GameFolder.h"
#include "support/Ui.h"

#include "app/Startup.h"
#include "editor/Form1.h"
#include "folder/SystemFileOps.h"
#include "roster/DraftStore.h"

#include <QMessageBox>
#include <QtTest>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A game and a drafts folder of its own, and the editor on them, session after session.
class Sessions
{
public:
    Sessions()
    {
        folder.populate();
        folder.write("new.bmp", makeBitmap(80, 80, 5, 200, 5));
        struct stat st = {};
        ::stat(folder.path().c_str(), &st);
        place = DraftPlace{fs::path(state.path().toStdString()) / "varnoth", "a machine",
                           folder.path().string(), static_cast<std::uint64_t>(st.st_dev)};
    }

    // A new session, its window shown and painted.
    bool start()
    {
        form = openEditor(folder.ops(), {}, nullptr, place);
        if (!form)
            return false;
        form->show();
        return QTest::qWaitForWindowExposed(form.get());
    }
    void close()
    {
        QVERIFY(form->close());
        form.reset();
    }
    // The offer of an earlier session's draft, once the window is up; none after a while.
    QMessageBox *offer(int waitMs = 2000)
    {
        QMessageBox *box = nullptr;
        [[maybe_unused]] const bool found = QTest::qWaitFor(
            [&] {
                box = form->findChild<QMessageBox *>("DraftOffer");
                return box != nullptr;
            },
            waitMs);
        return box;
    }
    void answer(QMessageBox *box, const QString &choice)
    {
        for (QAbstractButton *button : box->buttons()) {
            if (button->text().remove('&') == choice) {
                button->click();
                return;
            }
        }
        QFAIL("no such choice");
    }
    // The drafts folder's files.
    std::vector<std::string> drafts() const
    {
        std::vector<std::string> names;
        if (fs::exists(place.folder)) {
            for (const auto &entry : fs::directory_iterator(place.folder))
                names.push_back(entry.path().filename().string());
        }
        return names;
    }
    std::map<std::string, std::string> game() const
    {
        std::map<std::string, std::string> files;
        for (const char *name : {"players.dat", "player1.bmp", "player2.bmp", "player3.bmp"})
            files[name] = folder.read(name);
        return files;
    }

    GameFolder folder;
    QTemporaryDir state;
    DraftPlace place;
    InFolder in{folder.path()}; // where the chooser opens
    MessageRecorder messages;
    std::unique_ptr<Form1> form;
};

// The work of a session: player 3's name typed, player 5's weakness chosen, a new picture
// for player 2 (the player shown at the end).
void work(Form1 &form)
{
    click(ui(form).Command4[2]);
    type(ui(form).Text1, "Captain");
    click(ui(form).Command4[4]);
    click(ui(form).Command2);
    click(ui(form).Option1[3]);
    click(ui(form).Command4[1]);
    loadInChooser(form, "new.bmp");
}

} // namespace

class DraftsTest : public QObject
{
    Q_OBJECT

private slots:
    // A session closed unsaved: the next start offers its work, Restore brings back every
    // text, code and picture exactly, nothing is saved until the user saves, and the save
    // takes the draft away.
    void aSessionClosedUnsavedComesBackWithRestore()
    {
        Sessions s;
        const auto before = s.game();
        QVERIFY(s.start());
        QVERIFY(!s.offer(300)); // nothing was kept before
        work(*s.form);
        const PlayerRoster worked = s.form->roster();
        const std::string picture = s.folder.read("2.bmp");
        s.close();
        QVERIFY(s.game() == before); // closed as always: no game file changed
        QVERIFY(!s.folder.exists("2.bmp"));
        QVERIFY(!s.drafts().empty());

        QVERIFY(s.start());
        QCOMPARE(s.form->roster()[2].name, GameFolder::sampleRoster()[2].name);
        click(ui(*s.form).Command4[2]); // its name, in the box, is put back too
        QMessageBox *offer = s.offer();
        QVERIFY(offer);
        QVERIFY2(offer->text().contains("Player 2: picture\nPlayer 3: name\nPlayer 5: weakness"),
                 qPrintable(offer->text()));
        QVERIFY(!offer->text().contains("changed since"));
        s.answer(offer, "Restore");
        QVERIFY(s.form->roster() == worked);
        QCOMPARE(s.folder.read("2.bmp"), picture);
        QCOMPARE(ui(*s.form).Text1->text(), QString("Captain"));
        QTRY_VERIFY(!shownIn(ui(*s.form).Image1).isNull()); // decoded apart
        QVERIFY(s.game() == before); // as if typed and picked: nothing saved yet

        s.form->Command5_Click();
        QCOMPARE(s.messages.messages.back().title, QString("Saved"));
        QCOMPARE(s.folder.read("player2.bmp"), picture);
        QVERIFY(s.folder.read("players.dat").find("Captain") != std::string::npos);
        QTRY_VERIFY(s.drafts().empty());
        s.close();
        QVERIFY(s.start());
        QVERIFY(!s.offer(300));
    }

    // Discard takes the draft away; an offer closed without an answer leaves it, and the
    // next session's work is kept over it, not in its place.
    void discardRemovesTheDraftAndNoAnswerKeepsIt()
    {
        Sessions s;
        QVERIFY(s.start());
        work(*s.form);
        s.close();

        QVERIFY(s.start());
        QMessageBox *offer = s.offer();
        QVERIFY(offer);
        offer->close(); // no answer
        click(ui(*s.form).Command4[6]);
        type(ui(*s.form).Text2, "Seventh");
        s.close();

        QVERIFY(s.start());
        offer = s.offer();
        QVERIFY(offer);
        QVERIFY2(offer->text().contains("Player 3: name\nPlayer 5: weakness\nPlayer 7: "
                                        "description"),
                 qPrintable(offer->text()));
        s.answer(offer, "Discard");
        QTRY_VERIFY(s.drafts().empty());
        QVERIFY(s.form->roster() == GameFolder::sampleRoster());
        s.close();
        QVERIFY(s.start());
        QVERIFY(!s.offer(300));
    }

    // Work done before the answer is the user's too: Restore puts the draft's values only
    // where this session changed nothing.
    void restoreKeepsWhatWasChangedMeanwhile()
    {
        Sessions s;
        QVERIFY(s.start());
        work(*s.form);
        s.close();

        QVERIFY(s.start());
        QMessageBox *offer = s.offer();
        QVERIFY(offer);
        click(ui(*s.form).Command4[2]);
        type(ui(*s.form).Text1, "Major");
        click(ui(*s.form).Command4[0]);
        s.answer(offer, "Restore");
        QCOMPARE(s.form->roster()[2].name, std::string("Major"));
        QCOMPARE(int(s.form->roster()[4].weakness), 3);
    }

    // A draft made against game files that changed since is still offered, and says so.
    void aDraftOfAGameChangedSinceSaysSo()
    {
        Sessions s;
        QVERIFY(s.start());
        work(*s.form);
        s.close();
        std::string text = s.folder.read("players.dat");
        text[0] = 'Z'; // another editor saved meanwhile
        s.folder.write("players.dat", text);

        QVERIFY(s.start());
        QMessageBox *offer = s.offer();
        QVERIFY(offer);
        QVERIFY2(offer->text().contains("The game's files have changed since then"),
                 qPrintable(offer->text()));
        s.answer(offer, "Restore");
        QCOMPARE(s.form->roster()[2].name, std::string("Captain"));
        QCOMPARE(s.form->roster()[0].name[0], 'Z'); // what it did not hold stays as it is now
    }

    // Kept within about a second, without a close: what a crash or a power cut then leaves.
    void typingIsKeptWithinASecond()
    {
        Sessions s;
        QVERIFY(s.start());
        click(ui(*s.form).Command4[3]);
        type(ui(*s.form).Text1, "Four");
        const auto kept = [&]() -> std::optional<std::string> {
            if (!fs::exists(s.place.folder))
                return std::nullopt;
            SystemFileOps ops(FolderHandle::open(s.place.folder));
            const auto draft = DraftStore(ops, s.place.machine, s.place.game).read();
            return draft ? draft->players[3].name : std::nullopt;
        };
        QTRY_COMPARE_WITH_TIMEOUT(kept(), std::optional<std::string>("Four"), 1500);
    }
};

QTEST_MAIN(DraftsTest)
#include "tst_drafts.moc"
