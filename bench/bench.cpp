// Measures the editor against its performance budgets, each against a reference taken in
// the same run. Usage: varnoth_bench PROBE EMPTY TEXT DEMO [ROUNDS] (scripts/bench.sh runs it)
#include "app/Startup.h"
#include "chooser/Form2.h"
#include "chooser/Lists.h"
#include "editor/Form1.h"
#include "folder/Replacement.h"
#include "folder/SystemFileOps.h"
#include "host/MessageBox.h"
#include "pictures/Reading.h"
#include "roster/DraftStore.h"
#include "support/HostilePictures.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The files a save writes, and the plain copies are measured on.
const char *const gameFiles[] = {"players.dat", "player1.bmp", "player2.bmp",
                                 "player3.bmp", "player4.bmp", "player5.bmp",
                                 "player6.bmp", "player7.bmp", "player8.bmp"};

// Collects one measure's samples, in milliseconds or MiB, and reads percentiles from them; each
// probe and each reference window gets its own Figures, so every report line sets them side by
// side.
struct Figures
{
    std::vector<double> values;
    // Sorts a copy, so values keeps its order, and picks the sample at index floor(q × (n−1))
    // without interpolating: with 15 samples, q = 0.1 picks index 1, 0.5 picks index 7 and 1.0
    // picks the largest. An empty set gives 0.
    double at(double q) const
    {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
    }
    double median() const { return at(0.5); }
    // The args fill the lowest unfilled placeholder in turn: median into %1, p10 into %2, p90 into
    // %3, the unit into %4 and the count into %5. The line reads as "12.34 ms (p10 …, p90 …,
    // n=15)".
    QString text(const char *unit) const
    {
        return QString("%1 %4 (p10 %2, p90 %3, n=%5)")
            .arg(median(), 0, 'f', 2)
            .arg(at(0.1), 0, 'f', 2)
            .arg(at(0.9), 0, 'f', 2)
            .arg(unit)
            .arg(values.size());
    }
};

void report(const QString &line)
{
    // Flushing after each line makes every result appear as soon as it is measured, even when
    // stdout is a pipe and so fully buffered.
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

double millis(const QElapsedTimer &t)
{
    // The elapsed nanoseconds, as fractional milliseconds.
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// ---- start-up and memory, in separate processes

struct StartRun
{
    // Every figure starts at −1 and stays there if the child never prints its line. That −1 then
    // enters the Figures as a sample, or −1/1024 for memory.
    double shownMs = -1;
    // Unlike shownMs, which is taken on this process's clock, this number is parsed from the
    // child's own "portrait" line.
    double portraitMs = -1; // the first portrait in its box, or its reason, from the start
    bool portraitShown = false;
    // Both memory figures are parsed from the child's "rss" and "peak" lines, in KiB.
    double rssKiB = -1;
    double peakKiB = -1;
};

// Starts program with folder as its working directory and scans its stdout as it arrives. The time
// to the "shown" line is taken on this side's clock, so it includes launching the process. The
// portrait time and the memory figures are read from the child's own lines. Reading stops at the
// first complete "rss" line, so that line is expected after the others.
StartRun startOnce(const QString &program, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    StartRun run;
    QByteArray out;
    // The loop keeps reading while the child runs or output remains. It gives up only when 10 s
    // pass with nothing new and the child has exited with nothing left to read.
    while (process.state() != QProcess::NotRunning || process.bytesAvailable()) {
        if (!process.waitForReadyRead(10000) && process.state() == QProcess::NotRunning &&
            !process.bytesAvailable())
            break;
        out += process.readAllStandardOutput();
        if (run.shownMs < 0 && out.contains("shown\n"))
            run.shownMs = millis(clock);
        // Each search runs over all the output gathered so far. A line counts only once its
        // newline has arrived, so a line split across two reads is parsed on the later read.
        const int portrait = static_cast<int>(out.indexOf("portrait "));
        if (run.portraitMs < 0 && portrait >= 0 && out.indexOf('\n', portrait) > portrait) {
            const QList<QByteArray> words =
                out.mid(portrait, out.indexOf('\n', portrait) - portrait).split(' ');
            // In "portrait 12.3 shown", the second word is the milliseconds and the third tells
            // whether the picture was shown.
            run.portraitMs = words.value(1).toDouble();
            run.portraitShown = words.value(2) == "shown";
        }
        const int rss = static_cast<int>(out.indexOf("rss "));
        if (rss >= 0 && out.indexOf('\n', rss) > rss) {
            // The number runs from just after "rss " (4 characters) to the end of that line.
            // Likewise, the peak number starts just after "peak " (5 characters).
            run.rssKiB = out.mid(rss + 4, out.indexOf('\n', rss) - rss - 4).toDouble();
            const int peak = static_cast<int>(out.indexOf("peak "));
            run.peakKiB = out.mid(peak + 5, out.indexOf('\n', peak) - peak - 5).toDouble();
            break;
        }
    }
    // The child gets up to 10 s to exit after its figures are read, so the next run does not
    // overlap it.
    process.waitForFinished(10000);
    return run;
}

// programs[0] must be the editor and programs[2] the one-label window, because the ratios below
// index them that way.
void measureStartup(const QStringList &programs, const QString &game, int rounds)
{
    // programs: the editor, the empty window, the window with one label.
    std::vector<Figures> time(programs.size()), memory(programs.size());
    for (int round = 0; round < rounds; ++round) {
        // Rotate which goes first, so that drift hits all alike.
        for (int i = 0; i < programs.size(); ++i) {
            // With three programs, round 0 runs 0,1,2, round 1 runs 1,2,0 and round 2 runs 2,0,1.
            // Each program thus starts first equally often, while its samples still land under its
            // own index.
            const int which = (round + i) % static_cast<int>(programs.size());
            const StartRun run = startOnce(programs[which], game);
            time[static_cast<std::size_t>(which)].values.push_back(run.shownMs);
            // KiB from the child, as MiB.
            memory[static_cast<std::size_t>(which)].values.push_back(run.rssKiB / 1024.0);
        }
    }
    // The first ratio divides the editor's median by the one-label window's. A value of 1.05 would
    // mean the editor's start-up is 5% slower than that reference.
    report("start-up to window shown: editor " + time[0].text("ms") + ", empty window " +
           time[1].text("ms") + ", window with one label " + time[2].text("ms"));
    report(QString("  ratio to the window with one label %1 (budget 1.1; 1.3 in a folder of "
                   "100,000 files); to the empty window %2")
               .arg(time[0].median() / time[2].median(), 0, 'f', 3)
               .arg(time[0].median() / time[1].median(), 0, 'f', 3));
    report("resident memory when idle: editor " + memory[0].text("MiB") + ", empty window " +
           memory[1].text("MiB") + ", window with one label " + memory[2].text("MiB"));
    report(QString("  difference to the empty window %1 MiB (budget 8)")
               .arg(memory[0].median() - memory[1].median(), 0, 'f', 2));
}

// Where start-up's time goes, phase by phase (the programs' own trace, VARNOTH_STARTUP_TRACE):
// medians over the rounds, for the editor and the two reference windows.
void measureStartupPhases(const QStringList &programs, const QStringList &names,
                          const QString &game, int rounds)
{
    // order keeps each program's phase names in the order first seen, so the report follows the
    // trace's own order. phases gathers each name's samples across rounds.
    std::vector<std::vector<QString>> order(static_cast<std::size_t>(programs.size()));
    std::vector<std::map<QString, Figures>> phases(static_cast<std::size_t>(programs.size()));
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < programs.size(); ++i) {
            const int which = (round + i) % static_cast<int>(programs.size());
            QProcess process;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("VARNOTH_STARTUP_TRACE", "1");
            process.setProcessEnvironment(environment);
            process.setWorkingDirectory(game);
            process.start(programs[which], {});
            QByteArray err;
            // Standard error is read until the trace's total line appears, or until 10 s pass with
            // no output. The extra 100 ms read after that picks up lines printed after the total.
            while (!err.contains("process start to first paint") && process.waitForReadyRead(10000))
                err += process.readAllStandardError();
            process.waitForReadyRead(100);
            err += process.readAllStandardError();
            process.terminate(); // the editor closes as from a logout: nothing left behind
            if (!process.waitForFinished(5000))
                process.kill();
            auto &names_ = order[static_cast<std::size_t>(which)];
            for (const QByteArray &line : err.split('\n')) {
                // "phase name   12.34  5.6%", "process start to first paint  56.78",
                // "  of which working copies  0.43"
                const QList<QByteArray> words = line.simplified().split(' ');
                // Lines of fewer than two words and the heading line starting "start-up phase"
                // carry no figure.
                if (words.size() < 2 || line.startsWith("start-up phase"))
                    continue;
                const bool share = words.back().endsWith('%');
                // In "parse   12.34  5.6%" the last word is a share, so the milliseconds are the
                // word before it. In "process start to first paint  56.78" they are the last word.
                const QByteArray number = share ? words[words.size() - 2] : words.back();
                bool ok = false;
                const double ms = number.toDouble(&ok);
                if (!ok)
                    continue;
                // The phase's name is taken from the first 34 columns, trimmed. Lines that are
                // blank there keep their whole text as the name.
                const QString phase = QString::fromUtf8(
                    line.left(34).trimmed().isEmpty() ? line : line.left(34).trimmed());
                // count serves as a membership test, so each name is added to order once, however
                // many rounds report it.
                if (!std::count(names_.begin(), names_.end(), phase))
                    names_.push_back(phase);
                phases[static_cast<std::size_t>(which)][phase].values.push_back(ms);
            }
        }
    }
    for (int i = 0; i < programs.size(); ++i) {
        report(QString("start-up phases of the %1 (medians of %2 runs, ms):")
                   .arg(names[i])
                   .arg(rounds));
        auto &figures = phases[static_cast<std::size_t>(i)];
        for (const QString &phase : order[static_cast<std::size_t>(i)])
            report(QString("  %1 %2").arg(phase, -34).arg(figures[phase].median(), 7, 'f', 2));
    }
}

// ---- in-process measures on a game folder

QString makeGame(const QString &demo, const QString &folder, int portraitSize)
{
    // Builds a game folder from the demo's players.dat. At 80 pixels it copies the demo's eight
    // portraits. At any other size it draws eight distinct gradients of that size and saves them
    // as bitmaps. QFile::copy fails when the target exists, so a folder reused by name must be
    // removed between calls.
    QDir().mkpath(folder);
    QFile::copy(demo + "/players.dat", folder + "/players.dat");
    for (int n = 1; n <= 8; ++n) {
        const QString portrait = QString("%1/player%2.bmp").arg(folder).arg(n);
        if (portraitSize == 80) {
            QFile::copy(QString("%1/player%2.bmp").arg(demo).arg(n), portrait);
            continue;
        }
        QImage image(portraitSize, portraitSize, QImage::Format_RGB888);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, portraitSize, portraitSize);
        // The colours vary with n so each portrait differs: n×30 reaches 240 and n×20 reaches 160,
        // both within 0–255.
        gradient.setColorAt(0, QColor(n * 30, 40, 120));
        gradient.setColorAt(1, QColor(200, n * 20, 30));
        painter.fillRect(image.rect(), gradient);
        painter.end();
        image.save(portrait, "BMP");
    }
    return folder;
}

// The real file operations, counting how often a working copy is opened to be shown:
// each such opening is one decode of the picture.
class CountingFileOps : public FileOps
{
public:
    // Wraps real by reference, so real must outlive this object. Every call is passed through
    // unchanged, and only openRead also counts.
    explicit CountingFileOps(FileOps &real) : real_(real) {}
    long shown = 0;

    std::unique_ptr<InputFile> openRead(const fs::path &name) override
    {
        const std::string leaf = name.filename().string();
        // Counts only leaves of exactly five characters ending in ".bmp", such as "3.bmp".
        // "player3.bmp" has 11 characters, so opening the game's own portraits is not counted. The
        // bool adds 0 or 1.
        shown += leaf.size() == 5 && leaf.ends_with(".bmp"); // "3.bmp"
        return real_.openRead(name);
    }
    std::unique_ptr<OutputFile> createNew(const fs::path &name, Durability durability) override
    {
        return real_.createNew(name, durability);
    }
    void rename(const fs::path &from, const fs::path &to) override { real_.rename(from, to); }
    bool remove(const fs::path &name) override { return real_.remove(name); }
    FileStatus status(const fs::path &name) override { return real_.status(name); }
    void syncFolder(const fs::path &folder) override { real_.syncFolder(folder); }
    std::vector<std::string> list(const fs::path &folder,
                                  const std::function<bool(std::string_view)> &wanted) override
    {
        return real_.list(folder, wanted);
    }

private:
    FileOps &real_;
};

void measureSwitchAndSave(const QString &game, int size, int rounds)
{
    // The copies below use bare file names, so the working directory must be the game folder.
    QDir::setCurrent(game);
    // Pictures are counted as they are decoded: once for each opening of a working copy.
    SystemFileOps real(FolderHandle::open(game.toStdString()));
    CountingFileOps files(real);
    long &decoded = files.shown;
    auto form = openEditor(files);
    form->show();
    QCoreApplication::processEvents();

    Figures switches, arrivals;
    // The editor's portrait box, found by object name and polled below for when its picture
    // arrives.
    auto *portrait = form->findChild<QLabel *>(QStringLiteral("Image1"));
    // Openings during start-up are left out, so only the switches are counted.
    const long decodesBefore = decoded;
    for (int round = 0; round < rounds; ++round) {
        for (int slot = 0; slot < 8; ++slot) {
            QElapsedTimer clock;
            clock.start();
            // Each switch is timed through an immediate repaint and one pass of the event loop. A
            // portrait decoded elsewhere can arrive after this and is timed below on the same
            // clock.
            form->Command4_Click(slot);
            form->repaint();
            QCoreApplication::processEvents();
            // The portrait's arrival time is read from the same clock, so it includes the switch
            // itself. If the box is still empty after 5 s, the sample is about 5000 ms.
            switches.values.push_back(millis(clock));
            // The portrait, decoded apart: in its box at once, or a moment later.
            while (portrait->pixmap().isNull() && clock.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            arrivals.values.push_back(millis(clock));
        }
    }
    // Counted openings per switch. For example, 15 rounds make 120 switches, and 120 openings give
    // 1.00.
    const double decodes =
        static_cast<double>(decoded - decodesBefore) / static_cast<double>(switches.values.size());
    report(QString("player switch, %1x%1 portraits: ").arg(size) + switches.text("ms") +
           QString(", %1 decodes per switch (budget: 16 ms at 80x80; one decode); the portrait "
                   "in its box at ")
               .arg(decodes, 0, 'f', 2) +
           arrivals.text("ms"));

    Figures saves, copies, durableCopies;
    // The "Saved" box is answered at once, as a user in a hurry would.
    QTimer answer;
    answer.setInterval(1);
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->accept();
    });
    answer.start();
    // Each step starts from a disk with nothing left to write: otherwise whichever comes
    // first pays for what the steps before it (making the game, its working copies) left.
    for (int round = 0; round < std::max(5, rounds / 2); ++round) {
        ::sync();
        QElapsedTimer clock;
        clock.start();
        form->Command5_Click();
        saves.values.push_back(millis(clock));

        ::sync();
        clock.restart();
        for (const char *name : gameFiles) {
            // Copies the same nine files the save writes, to "copy-" names in the game folder,
            // overwriting the previous round's copies.
            fs::copy_file(name, std::string("copy-") + name, fs::copy_options::overwrite_existing);
        }
        copies.values.push_back(millis(clock));

        // The same copies forced to the disk, as a save must for the game's files.
        ::sync();
        clock.restart();
        for (const char *name : gameFiles) {
            const std::string copy = std::string("copy-") + name;
            fs::copy_file(name, copy, fs::copy_options::overwrite_existing);
            // Each copy is opened again only to fsync it, which makes this reference pay for
            // reaching the disk the way a save does.
            const int fd = ::open(copy.c_str(), O_WRONLY);
            ::fsync(fd);
            ::close(fd);
        }
        durableCopies.values.push_back(millis(clock));
    }
    report(QString("save, %1x%1 portraits: ").arg(size) + saves.text("ms") + ", plain copies " +
           copies.text("ms") + ", copies forced to the disk " + durableCopies.text("ms"));
    // A ratio of 1.5 to the forced copies would mean the save takes half again as long as writing
    // the same files durably.
    report(QString("  ratio to plain copies %1, to copies forced to the disk %2")
               .arg(saves.median() / copies.median(), 0, 'f', 2)
               .arg(saves.median() / durableCopies.median(), 0, 'f', 2));
    form->close();
}

// Runs the event loop from start() until done() holds, and gives the longest time the loop
// went without turning, and the time until done.
// Lets the event loop run what a newly shown window set off, as the moments before a user's
// first click do.
void settle()
{
    // About 300 ms of event processing, in slices of up to 20 ms.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A zero-interval timer ticks on each turn of the event loop, and the longest gap between ticks is
// the stall. start runs from inside the loop through a single-shot timer. done is polled only
// after start has run. The second value is the time from just before start was scheduled until
// done held. If done never holds within 60 s, that value comes out negative.
std::pair<double, double> stallWhile(const std::function<void()> &start,
                                     const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    double last = -1, longest = 0;
    QTimer heartbeat;
    heartbeat.setInterval(0);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const double now = millis(clock);
        if (last >= 0)
            longest = std::max(longest, now - last);
        last = now;
    });
    heartbeat.start();
    // One pass lets the heartbeat tick once before the start time is taken.
    QCoreApplication::processEvents();
    bool started = false;
    const double begin = millis(clock);
    QTimer::singleShot(0, [&] {
        started = true;
        start();
    });
    double finished = -1;
    while (finished < 0 && millis(clock) < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (started && done())
            finished = millis(clock);
    }
    return {longest, finished - begin};
}

// Typing with the unsaved work kept in drafts, against typing without: what each key costs
// the window's thread, a key every 50 ms as a quick typist gives them, and what writing a
// draft costs on the thread that writes it.
void measureTyping(const QString &demo, const QString &scratch, int rounds)
{
    // At least 60 keys, and eight per round above that: 15 rounds give 120.
    const int keys = std::max(60, rounds * 8);
    Figures without, with;
    for (const bool drafts : {false, true}) {
        // Each pass uses its own game folder, so the drafts pass does not start from files the
        // other pass touched.
        const QString game = makeGame(demo, scratch + (drafts ? "/typing-drafts" : "/typing"), 80);
        QDir::setCurrent(game);
        SystemFileOps files(FolderHandle::open(game.toStdString()));
        std::optional<DraftPlace> place;
        if (drafts)
            place = DraftPlace::forGame(game.toStdString());
        // Drafts go under the scratch folder rather than wherever forGame placed them.
        if (place)
            place->folder = (scratch + "/state/varnoth").toStdString();
        auto form = openEditor(files, {}, nullptr, place);
        form->show();
        settle();
        auto *box = form->findChild<QLineEdit *>("Text2");
        box->setFocus();
        Figures &figures = drafts ? with : without;
        for (int i = 0; i < keys; ++i) {
            // Letters cycle a to z, and Qt::Key_A + i%26 names the matching key, since Qt's letter
            // keys are consecutive.
            const QString letter(QChar('a' + i % 26));
            QElapsedTimer clock;
            clock.start();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, letter);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + i % 26, Qt::NoModifier, letter);
            // The key events go straight to the box without a real input path. The time covers
            // their handling and one pass of the event loop.
            QApplication::sendEvent(box, &press);
            QApplication::sendEvent(box, &release);
            QCoreApplication::processEvents();
            figures.values.push_back(millis(clock));
            // The rest of the 50 ms, the draft's timer and thread at work.
            while (clock.elapsed() < 50)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        form->close();
    }
    // at(1.0) is the largest sample, the slowest key.
    report("typing, per key on the window's thread: with drafts " + with.text("ms") + ", without " +
           without.text("ms") +
           QString(", slowest %1 ms against %2 ms")
               .arg(with.at(1.0), 0, 'f', 2)
               .arg(without.at(1.0), 0, 'f', 2));

    // A draft's write on its own thread: the draft text, whole on the disk.
    const DraftPlace place{(scratch + "/state/varnoth").toStdString(), thisMachine(), "/bench", 0};
    SystemFileOps ops(place.open());
    DraftStore store(ops, place.machine, place.game);
    Draft draft;
    draft.game = place.game;
    draft.machine = place.machine;
    Figures writes;
    // Each write sets every player's description to 60 copies of a letter shifted by round and
    // slot. Successive drafts therefore differ, and each is written whole.
    for (int i = 0; i < std::max(10, rounds); ++i) {
        for (int slot = 0; slot < PlayerCount; ++slot)
            draft.players[static_cast<std::size_t>(slot)].description =
                std::string(60, char('a' + (i + slot) % 26));
        QElapsedTimer clock;
        clock.start();
        store.write(draft);
        writes.values.push_back(millis(clock));
    }
    // Deletes the draft so nothing is left under the state folder.
    store.remove();
    report("a draft of eight changed players written whole on the disk (off the window's "
           "thread): " +
           writes.text("ms"));
}

void measureChooser(const QString &demo, const QString &root, int files, int bitmaps)
{
    // Builds a game folder, then a crowded subfolder in it.
    const QString game = makeGame(demo, root + "/chooser-game", 80);
    const QString big = game + "/big";
    QDir().mkpath(big);
    for (int i = 0; i < files; ++i) {
        // One file in every files/bitmaps is a bitmap: with 100,000 files and 1,000 bitmaps, every
        // 100th index from 0. The files are empty, since they are opened for writing and never
        // written.
        const bool bitmap = i % (files / bitmaps) == 0;
        QFile f(
            QString("%1/file%2.%3").arg(big).arg(i, 6, 10, QChar('0')).arg(bitmap ? "bmp" : "dat"));
        f.open(QIODevice::WriteOnly);
    }
    // The same folder as a game folder, for the chooser to open in.
    for (const char *name : gameFiles)
        QFile::copy(game + "/" + name, big + "/" + name);

    QElapsedTimer clock;
    clock.start();
    int listed = 0;
    // Reference: one pass of the standard library over the folder, counting ".bmp" entries. That
    // is 1,008 here, since the eight copied portraits are bitmaps too.
    for (const auto &entry : fs::directory_iterator(big.toStdString()))
        listed += entry.path().extension() == ".bmp";
    const double reference = millis(clock);

    // The chooser is complete once both its file list and its folder list have stopped listing. A
    // null chooser is never complete.
    auto complete = [](Form2 *chooser) {
        return chooser && !chooser->findChild<FileList *>("File1")->isListing() &&
               !chooser->findChild<FolderList *>("Dir1")->isListing();
    };
    {
        // First case: the editor starts inside the crowded folder, so the chooser opens straight
        // into it.
        QDir::setCurrent(big);
        SystemFileOps inBig(FolderHandle::open(big.toStdString()));
        auto form = openEditor(inBig);
        form->show();
        settle(); // a user's click on "Change" comes after what the first paint set off
        const auto [stall, total] =
            stallWhile([&] { form->Command6_Click(); }, [&] { return complete(form->chooser()); });
        report(QString("chooser opening in a folder of %1 files: longest stall %2 ms (budget "
                       "100), list complete after %3 ms (%4 files listed); the standard "
                       "library lists it in %5 ms")
                   .arg(files)
                   .arg(stall, 0, 'f', 1)
                   .arg(total, 0, 'f', 1)
                   .arg(form->chooser()->findChild<FileList *>("File1")->fileNames().size())
                   .arg(reference, 0, 'f', 1));
        form->close();
    }
    {
        // Second case: the chooser opens in the small game folder, and the timing covers only
        // moving its folder list into the crowded one.
        QDir::setCurrent(game);
        SystemFileOps inGame(FolderHandle::open(game.toStdString()));
        auto form = openEditor(inGame);
        form->show();
        form->Command6_Click();
        QCoreApplication::processEvents();
        Form2 *chooser = form->chooser();
        const auto [stall, total] =
            stallWhile([&] { chooser->findChild<FolderList *>("Dir1")->setPath(big); },
                       [&] { return complete(chooser); });
        report(QString("chooser navigating into that folder: longest stall %1 ms (budget 100), "
                       "list complete after %2 ms")
                   .arg(stall, 0, 'f', 1)
                   .arg(total, 0, 'f', 1));
        form->close();
    }
    // The working directory leaves the game folder before that folder is deleted.
    QDir::setCurrent(root);
    QDir(game).removeRecursively();
}

// A players.dat one byte under its limit, nearly all of it one player's name, against the
// demo's: what it costs at most while the game opens and shows.
void measureHugeRoster(const QString &probe, const QString &demo, const QString &scratch,
                       int rounds)
{
    const QString normal = makeGame(demo, scratch + "/roster-normal", 80);
    const QString huge = makeGame(demo, scratch + "/roster-huge", 80);
    QFile file(huge + "/players.dat");
    file.open(QIODevice::ReadOnly);
    QByteArray text = file.readAll();
    file.close();
    // The first line runs up to the first CRLF, and it alone is replaced by N's.
    const int firstLineEnd = static_cast<int>(text.indexOf("\r\n"));
    // Sized so the file ends one byte under WholeFileLimit. For example, a 500-byte file whose
    // first line ends at byte 20 keeps 480 bytes, the name becomes WholeFileLimit − 481 bytes, and
    // the total is WholeFileLimit − 1.
    const int nameSize = static_cast<int>(WholeFileLimit) - 1 - (text.size() - firstLineEnd);
    text.replace(0, firstLineEnd, QByteArray(nameSize, 'N'));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
    file.close();

    Figures normalPeak, hugePeak;
    // The normal and huge games alternate within each round, at least three times, so drift
    // affects both alike.
    for (int round = 0; round < std::max(3, rounds / 3); ++round) {
        normalPeak.values.push_back(startOnce(probe, normal).peakKiB / 1024.0);
        hugePeak.values.push_back(startOnce(probe, huge).peakKiB / 1024.0);
    }
    report(QString("peak memory, players.dat of %1 bytes (its limit less one): ").arg(text.size()) +
           hugePeak.text("MiB") + "; the demo's: " + normalPeak.text("MiB") +
           QString("; difference %1 MiB (budget 100)")
               .arg(hugePeak.median() - normalPeak.median(), 0, 'f', 2));
}

// ---- portraits that are costly to decode

// Start-up with the first player's portrait each of these, against a game of plain 80x80
// portraits: the time to the first paint and the peak memory.
void measureCostlyPortraits(const QString &probe, const QString &demo, const QString &scratch,
                            int rounds)
{
    // A single flat colour, encoded below as PNG and as JPEG at full size.
    QImage flat(5700, 5700, QImage::Format_RGB32);
    flat.fill(qRgb(90, 140, 200));
    // Pictures of a photograph's detail, as large as the budget takes: a gradient, lines and
    // a little noise.
    const auto detailed = [](int width, int height) {
        QImage picture(width, height, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, width, height);
        gradient.setColorAt(0, QColor(30, 40, 120));
        gradient.setColorAt(1, QColor(200, 160, 30));
        painter.fillRect(picture.rect(), gradient);
        painter.setPen(Qt::white);
        for (int x = 0; x < width; x += 97)
            painter.drawLine(x, 0, width - x, height);
        painter.end();
        // A fixed seed makes the noise, and so the encoded sizes, the same on every run. Each
        // step's top byte is masked to the low four bits of each colour channel and flipped into
        // the pixel.
        std::uint32_t seed = 7;
        for (int y = 0; y < height; ++y) {
            auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
            for (int x = 0; x < width; ++x) {
                seed = seed * 1664525 + 1013904223;
                line[x] ^= (seed >> 24) & 0x0F0F0F;
            }
        }
        return picture;
    };
    // One 4000×4000 detailed picture serves all three detailed entries below.
    const QImage big = detailed(4000, 4000);
    const std::vector<std::pair<QString, QByteArray>> portraits = {
        // Pictures made to cost a decoder far more than they look.
        {"PNG of one pixel inflating 8 MiB of filler", pngWithFiller(8)},
        {"PNG with 40 compressed text chunks of 40 MiB", pngWithTextChunks(40, 40)},
        {"progressive JPEG 400x300, 100 narrow scans", jpegInScans(filled(400, 300), 100)},
        {"progressive JPEG 5790x5790, 100 scans", jpegInScans(filled(5790, 5790), 100)},
        {"JPEG 5790x5790", encoded(flat.scaled(5790, 5790), "jpeg")},
        {"PNG 5700x5700", encoded(flat, "png")},
        {"PNG of one grey 7000x7000", pngOfOneGrey(7000, 7000)},
        {"8-bit run-length bitmap 5790x5790", runLengthBitmap(5790, 5790)},
        {"GIF of 100x100 unpacking forever", gifThatUnpacksForever(100 << 10)},
        {"PNG header claiming 10000x10000", pngClaiming(QSize(10000, 10000))},
        {"progressive JPEG header claiming 5790x5790",
         jpegClaiming(jpegInScans(filled(64, 48), 10), QSize(5790, 5790))},
        {"detailed PNG 4000x4000", encoded(big, "png")},
        {"detailed 8-bit bitmap 4000x4000",
         encoded(big.convertToFormat(QImage::Format_Indexed8), "bmp")},
        {"detailed progressive JPEG 4000x3000, 10 scans",
         encoded(big.copy(0, 0, 4000, 3000), "jpeg", true)},
    };
    // The baseline game with plain portraits, started on its own before the costly ones.
    const QString plain = makeGame(demo, scratch + "/portrait-plain", 80);
    const int runs = std::max(3, rounds / 3);
    Figures plainTime, plainPeak, plainArrival;
    for (int round = 0; round < runs; ++round) {
        const StartRun run = startOnce(probe, plain);
        plainTime.values.push_back(run.shownMs);
        plainPeak.values.push_back(run.peakKiB / 1024.0);
        plainArrival.values.push_back(run.portraitMs);
    }
    report("first paint with 80x80 portraits: " + plainTime.text("ms") + ", peak memory " +
           plainPeak.text("MiB") + ", the first portrait in its box at " + plainArrival.text("ms"));
    for (const auto &[name, bytes] : portraits) {
        // A fresh game for each picture. The removal at the end of the loop is what lets makeGame
        // copy the files again under the same name.
        const QString game = makeGame(demo, scratch + "/portrait-costly", 80);
        QFile file(game + "/player1.bmp");
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // The bytes replace the first portrait whatever their format, still under its ".bmp" name.
        file.write(bytes);
        file.close();
        Figures time, peak, arrival;
        bool shown = false;
        for (int round = 0; round < runs; ++round) {
            const StartRun run = startOnce(probe, game);
            time.values.push_back(run.shownMs);
            peak.values.push_back(run.peakKiB / 1024.0);
            arrival.values.push_back(run.portraitMs);
            // Whether the portrait was shown comes from the last run only.
            shown = run.portraitShown;
        }
        report(
            QString("first portrait %1 (%2 KB): first paint ").arg(name).arg(bytes.size() / 1000) +
            time.text("ms") +
            QString(", %1 ms more (budget 1000); the editor's peak memory ")
                .arg(time.median() - plainTime.median(), 0, 'f', 1) +
            peak.text("MiB") +
            QString(", %1 MiB more (budget 100); %2 at ")
                .arg(peak.median() - plainPeak.median(), 0, 'f', 1)
                .arg(shown ? "shown" : "empty") +
            arrival.text("ms"));
        // Removing the folder lets the next picture start from a game rebuilt from scratch.
        QDir(game).removeRecursively();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // VARNOTH_BENCH=startup, chooser or portraits: that part alone, for measuring while working
    // on it.
    const QByteArray only = qgetenv("VARNOTH_BENCH");
    // Five arguments are required, with rounds as the fifth. An optional sixth names a program to
    // trace phase by phase in the editor's place.
    if (argc < 6) {
        std::fprintf(stderr, "usage: varnoth_bench PROBE EMPTY TEXT DEMO ROUNDS [VARNOTH]\n");
        return 2;
    }
    const QString probe = QFileInfo(argv[1]).absoluteFilePath();
    const QString empty = QFileInfo(argv[2]).absoluteFilePath();
    const QString text = QFileInfo(argv[3]).absoluteFilePath();
    const QString demo = QFileInfo(argv[4]).absoluteFilePath();
    // atoi gives 0 for text that is not a number, and then the round loops run no times.
    const int rounds = argc > 5 ? std::atoi(argv[5]) : 15;
    // The temporary folder, and everything made in it, is removed when scratch goes out of scope
    // at return.
    QTemporaryDir scratch;

    // The chooser, typing and portraits choices each run that part alone and end here. "startup"
    // ends after the start-up measures.
    if (only == "chooser") {
        measureChooser(demo, scratch.path(), 100000, 1000);
        return 0;
    }
    if (only == "typing") {
        measureTyping(demo, scratch.path(), rounds);
        return 0;
    }
    if (only == "portraits") {
        measureCostlyPortraits(probe, demo, scratch.path(), rounds);
        return 0;
    }
    const QString startGame = makeGame(demo, scratch.path() + "/start", 80);
    measureStartup({probe, empty, text}, startGame, rounds);
    // Start-up in a folder that also holds 100,000 other files.
    const QString crowded = makeGame(demo, scratch.path() + "/crowded", 80);
    // Each temporary QFile creates an empty file and closes it as it is destroyed.
    for (int i = 0; i < 100000; ++i)
        QFile(QString("%1/other%2.txt").arg(crowded).arg(i)).open(QIODevice::WriteOnly);
    report("-- in a folder of 100,000 other files:");
    measureStartup({probe, empty, text}, crowded, rounds);
    // Removing the crowded folder keeps its files out of every later measure.
    QDir(crowded).removeRecursively();
    if (argc > 6)
        measureStartupPhases({QFileInfo(argv[6]).absoluteFilePath(), empty, text},
                             {"editor", "empty window", "window with one label"}, startGame,
                             rounds);
    // The "startup" choice ends here, after the start-up measures.
    if (only == "startup")
        return 0;
    measureSwitchAndSave(makeGame(demo, scratch.path() + "/small", 80), 80, rounds);
    measureTyping(demo, scratch.path(), rounds);
    const QString large = makeGame(demo, scratch.path() + "/large", 4000);
    // The portrait box keeps only what it shows: big portraits cost no more memory.
    Figures bigMemory, emptyMemory, bigPeak, smallPeak;
    // At least three rounds. Each starts the editor on the big portraits, the editor on the 80×80
    // game and the empty window in the big-portrait folder.
    for (int round = 0; round < std::max(3, rounds / 4); ++round) {
        const StartRun big = startOnce(probe, large);
        bigMemory.values.push_back(big.rssKiB / 1024.0);
        bigPeak.values.push_back(big.peakKiB / 1024.0);
        smallPeak.values.push_back(startOnce(probe, startGame).peakKiB / 1024.0);
        emptyMemory.values.push_back(startOnce(empty, large).rssKiB / 1024.0);
    }
    report("resident memory with 4000x4000 portraits: editor " + bigMemory.text("MiB") +
           ", empty window " + emptyMemory.text("MiB") +
           QString(", difference %1 MiB (budget 8)")
               .arg(bigMemory.median() - emptyMemory.median(), 0, 'f', 2));
    report("peak memory at start-up with 4000x4000 portraits: " + bigPeak.text("MiB") +
           "; with 80x80 ones: " + smallPeak.text("MiB") +
           QString("; difference %1 MiB").arg(bigPeak.median() - smallPeak.median(), 0, 'f', 2));
    // Fewer rounds at 4000 pixels, at least two: with 15 rounds, max(2, 3) gives 3.
    measureSwitchAndSave(large, 4000, std::max(2, rounds / 5));
    measureHugeRoster(probe, demo, scratch.path(), rounds);
    measureCostlyPortraits(probe, demo, scratch.path(), rounds);
    measureChooser(demo, scratch.path(), 100000, 1000);
    // The working directory moves back to the scratch root, outside every game folder, before that
    // folder is removed at return.
    QDir::setCurrent(scratch.path());
    return 0;
}
