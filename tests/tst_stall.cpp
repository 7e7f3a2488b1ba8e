// A game folder that stops answering (a network folder whose server is gone), at each kind
// of step: the window answers throughout, says what it waits for, and a close does not wait
// for the folder; once the folder answers again, the game is wholly old or wholly new.
#include "support/Controls.h"
#include "support/FaultyFileOps.h"
#include "support/GameFolder.h"
#include "support/Hold.h"
#include "support/Ui.h"

#include "app/Startup.h"
#include "editor/Form1.h"
#include "host/FolderWorker.h"
#include "roster/GameFiles.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressDialog>
#include <QtTest>

#include <thread>

namespace {

const std::vector<std::string> gameFiles = {"players.dat", "player1.bmp", "player2.bmp",
                                            "player3.bmp", "player4.bmp", "player5.bmp",
                                            "player6.bmp", "player7.bmp", "player8.bmp"};

std::map<std::string, std::string> gameOf(const GameFolder &folder)
{
    std::map<std::string, std::string> files;
    for (const std::string &name : gameFiles)
        files[name] = folder.read(name);
    return files;
}

// The longest the event loop went without turning, while it runs.
class Heartbeat
{
public:
    Heartbeat()
    {
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            longest = std::max(longest, now - last_);
            last_ = now;
        });
        timer_.start(5);
    }
    qint64 longest = 0;

private:
    QElapsedTimer clock_;
    QTimer timer_;
    qint64 last_ = 0;
};

// What the window said of its wait, seen a while into it.
QString progressShown()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QProgressDialog *>(window); box && box->isVisible())
            return box->labelText();
    }
    return {};
}

} // namespace

class StallTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }

    // A step held for a while: the window answers throughout (its event loop never stops
    // for long), shows what it is doing past a second, and the game is whole afterwards.
    void aHeldStepNeverStopsTheWindow_data()
    {
        QTest::addColumn<QString>("phase"); // start, save, close
        QTest::addColumn<QString>("step");  // the operation held
        QTest::addColumn<QString>("said");  // what the window shows of it, past a second
        QTest::newRow("the start: players.dat looked at") << "start"
                                                          << "status players.dat"
                                                          << "Working in the game's folder";
        QTest::newRow("the start: a working copy made") << "start"
                                                        << "write .3.bmp"
                                                        << "Opening the game: player3.bmp, 3 of 8";
        QTest::newRow("a save: a portrait staged") << "save"
                                                   << "write .player5.bmp"
                                                   << "Saving player5.bmp, 6 of 9";
        QTest::newRow("a save: its journal") << "save"
                                             << "create ..varnoth-save.journal"
                                             << "Saving player8.bmp, 9 of 9";
        QTest::newRow("a save: a rename after the commit point") << "save"
                                                                 << "rename player3.bmp"
                                                                 << "Saving player8.bmp, 9 of 9";
    }
    void aHeldStepNeverStopsTheWindow()
    {
        QFETCH(QString, phase);
        QFETCH(QString, step);
        QFETCH(QString, said);
        GameFolder folder;
        folder.populate();
        InFolder in(folder.path());
        const auto old = gameOf(folder);
        FaultyFileOps ops(folder.ops());
        host::FolderWorker worker;
        MessageRecorder messages;
        std::unique_ptr<Form1> form;
        if (phase != "start") {
            form = openEditor(ops, {}, nullptr, std::nullopt, &worker);
            QVERIFY(form);
            form->show();
            ui(*form).Text1->setText("Edited while it hung");
        }
        Hold hold(ops, step.toStdString());
        QString seen;
        QTimer::singleShot(1400, [&] { seen = progressShown(); });
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1800));
            hold.release();
        });
        Heartbeat beat;
        if (phase == "start")
            form = openEditor(ops, {}, nullptr, std::nullopt, &worker);
        else
            form->Command5_Click();
        release.join();
        QVERIFY(hold.reached());
        QVERIFY2(beat.longest < 100,
                 qPrintable(QString("the window stopped %1 ms").arg(beat.longest)));
        QCOMPARE(seen, said);
        QVERIFY(progressShown().isEmpty()); // gone by itself
        QVERIFY(form);
        if (phase == "save") {
            QCOMPARE(messages.messages.back().title, QString("Saved"));
            QCOMPARE(form->roster()[0].name, std::string("Edited while it hung"));
        }
        form.reset();
        const auto now = gameOf(folder);
        QVERIFY(now == old || phase == "save");
    }

    // A close while the folder hangs, in the middle of a save: the close does not wait for
    // it (the program then ends within a second), and the next start finds the game wholly
    // old (held before the commit point) or wholly new (after: its journal finishes it).
    void aCloseDoesNotWaitForTheFolder_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("saved"); // what the next start finds
        QTest::newRow("before the commit point") << "write .player5.bmp" << false;
        QTest::newRow("after the commit point") << "rename player3.bmp" << true;
    }
    void aCloseDoesNotWaitForTheFolder()
    {
        QFETCH(QString, step);
        QFETCH(bool, saved);
        GameFolder folder;
        folder.populate();
        InFolder in(folder.path());
        const auto old = gameOf(folder);
        FaultyFileOps ops(folder.ops());
        host::FolderWorker worker;
        MessageRecorder messages;
        auto form = openEditor(ops, {}, nullptr, std::nullopt, &worker);
        QVERIFY(form);
        form->show();
        ui(*form).Text1->setText("Saved at last");
        Hold hold(ops, step.toStdString());
        bool ended = false;
        connect(form.get(), &Form1::ending, [&] { ended = true; });
        qint64 closing = -1;
        std::optional<std::map<std::string, std::string>> next;
        QTimer::singleShot(500, [&] {
            QElapsedTimer clock;
            clock.start();
            form->close();
            closing = clock.elapsed();
            // The program ends here (within a second of the close), the step still held: the
            // next start finds what it left.
            try {
                GameFiles(folder.ops()).open();
                next = gameOf(folder);
            } catch (const std::exception &e) {
                qWarning("the next start failed: %s", e.what());
            }
            hold.releaseFailing();
        });
        form->Command5_Click();
        QVERIFY(hold.reached());
        QVERIFY(ended);
        QVERIFY2(closing >= 0 && closing < 1000, qPrintable(QString("%1 ms").arg(closing)));
        QVERIFY2(messages.messages.front().text.contains("not answering"),
                 qPrintable(messages.messages.front().text));
        QVERIFY(next);
        if (saved)
            QVERIFY(next->at("players.dat").find("Saved at last") != std::string::npos);
        else
            QVERIFY(*next == old);
        form.reset();
    }
};

QTEST_MAIN(StallTest)
#include "tst_stall.moc"
