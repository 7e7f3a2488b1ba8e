// What the windows rely on the toolkit for: code page, text boxes, option groups, pictures.
#include "support/GameFolder.h"
#include "support/HostilePictures.h"
#include "support/Ui.h"

#include "folder/SaveJournal.h"
#include "folder/SystemFileOps.h"
#include "host/CodePage.h"
#include "host/FailureText.h"
#include "host/Guarded.h"
#include "host/OptionGroup.h"
#include "host/PictureBox.h"
#include "host/TextBox.h"
#include "pictures/Fitting.h"
#include "pictures/PictureError.h"

#include <QAccessible>
#include <QBuffer>
#include <QClipboard>
#include <QImageWriter>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>

class HostTest : public QObject
{
    Q_OBJECT

private slots:
    // Builds a string of every byte value in order, decodes it and encodes it back, then checks
    // single characters on both sides of what the code page holds.
    void codePageMapsEveryByteBothWays()
    {
        std::string all;
        for (int b = 0; b < 256; ++b)
            all += static_cast<char>(b);
        const QString text = host::fromFileText(all);
        QCOMPARE(text.size(), qsizetype(256));
        // 256 distinct characters from 256 bytes means no two bytes decode alike, so the mapping
        // is one-to-one and toFileText can invert it exactly, as the next check requires.
        QCOMPARE(QSet<QChar>(text.begin(), text.end()).size(), qsizetype(256));
        QCOMPARE(host::toFileText(text), all);
        // Byte 0xE9 decodes to é and byte 0x80 to the euro sign, so bytes above 127 are not read
        // as Latin-1 throughout.
        QCOMPARE(host::fromFileText("Caf\xE9 \x80"), QString::fromUtf8("Café €"));
        QVERIFY(host::canEncode(QChar(0x20AC)));
        QVERIFY(!host::canEncode(QChar(0x0142))); // ł
        // A character with no byte in the code page makes toFileText throw std::invalid_argument
        // rather than write a substitute byte.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 host::toFileText(QString::fromUtf8("Łódź")));
    }

    // Rows run against a box whose typing limit is 10, so several expected texts are also cut at
    // 10 characters.
    void typingLeavesOutWhatTheFileCannotHold_data()
    {
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Hello"
                               << "Hello";
        QTest::newRow("Windows-1252 letters")
            << QString::fromUtf8("Réna €5") << QString::fromUtf8("Réna €5");
        // Only the character the code page cannot hold is dropped; the other five letters stay in
        // order.
        QTest::newRow("not in the code page") << QString::fromUtf8("Łukasz") << "ukasz";
        // Lines pasted into the one line: joined by a space, whatever their breaks.
        QTest::newRow("line breaks pasted") << "a\nb\r\nc\rd"
                                            << "a b c d";
        // Joined, the two lines make "Line1 Line2", 11 characters; the limit of 10 then drops the
        // final "2".
        QTest::newRow("Line1, Line2") << "Line1\nLine2"
                                      << "Line1 Line";
        // Consecutive breaks, here an empty line between two, collapse into a single space rather
        // than one space per break.
        QTest::newRow("blank lines between") << "a\r\n\r\nb"
                                             << "a b";
        QTest::newRow("Unicode line and paragraph separators")
            << QString("a") + QChar(0x2028) + "b" + QChar(0x2029) + "c" + QChar(0x85) + "d"
            << "a b c d";
        // Breaks at the very start and end are dropped, not turned into spaces, so a copied line
        // arrives without padding.
        QTest::newRow("a copied line's own break") << "\nname\r\n"
                                                   << "name";
        // The tab becomes a space, while the control character after it is dropped entirely.
        QTest::newRow("tab and controls") << QString("a\tb") + QChar(7) << "a b";
        // A 20-character paste keeps only its first 10 characters.
        QTest::newRow("paste over the limit is cut") << "0123456789ABCDEFGHIJ"
                                                     << "0123456789";
    }
    void typingLeavesOutWhatTheFileCannotHold()
    {
        QFETCH(QString, inserted);
        QFETCH(QString, expected);
        // The box starts empty, so the whole typing limit of 10 is available to the insert.
        host::TextBox box(10);
        box.show();
        box.setText("");
        box.insert(inserted); // what typing and pasting both do
        QCOMPARE(box.text(), expected);
    }

    // Text set from code is exempt from the typing limit; wholeText must return it unchanged.
    void textFromCodeIsNeverCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("longer than the typing limit")
            << QString::fromUtf8("A text far longer than five, with \"quotes\"");
        // 40000 exceeds QLineEdit's default maxLength of 32767, so the box must not fall back on
        // that limit either.
        QTest::newRow("longer than the box's own default limit") << QString(40000, 'w');
    }
    void textFromCodeIsNeverCut()
    {
        QFETCH(QString, text);
        // A typing limit of 5, shorter than every row's text.
        host::TextBox box(5);
        box.setText(text);
        QCOMPARE(box.wholeText(), text);
        QCOMPARE(box.cursorPosition(), 0); // shown from its start
        // After a short text is set, typing is held to the limit again: "abc" leaves 2 of 5, so
        // only "de" of "defgh" is kept.
        box.setText("abc");
        // Moves the cursor to the end without selecting, so the insert appends instead of
        // replacing.
        box.end(false);
        box.insert("defgh");
        QCOMPARE(box.text(), QString("abcde"));
    }

    // In a box holding a longer text from the file, a typed character that replaces a
    // selected one is kept: the room is what the text already had, not the limit.
    void typingIntoALongerTextKeepsWhatIsTyped()
    {
        // Limit 10 but a 20-character text, so the room while typing is 20, the length the text
        // already has.
        host::TextBox box(10);
        box.show();
        const QString text(20, 'a');
        box.setText(text);
        // Selects the single character at index 5, so typing replaces it and the length stays 20.
        box.setSelection(5, 1);
        QTest::keyClick(&box, Qt::Key_X);
        QCOMPARE(box.text(), QString(5, 'a') + 'x' + QString(14, 'a'));
        QTest::keyClick(&box, Qt::Key_Y); // one more would make it longer: left out
        QCOMPARE(box.text().size(), qsizetype(20));
        // Selecting 15 leaves 5 unselected characters; with the limit of 10 back in force, only
        // the first 5 typed characters fit.
        box.setSelection(0, 15);
        QTest::keyClicks(&box, "0123456789ABC"); // shortened, the limit holds again
        QCOMPARE(box.text(), QString("01234") + QString(5, 'a'));
    }

    // A text longer than a line could ever show is laid out by its start only; edits there
    // keep the rest, which moves up into view as the start gets shorter.
    void aHugeTextIsShownByItsStartAndEditedThere()
    {
        // The limit of 15 is far below the 9007 characters set, so no typed character can lengthen
        // this text.
        host::TextBox box(15);
        box.show();
        // As the event loop runs between one key and the next.
        const auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
            QTest::keyClick(&box, k, modifiers);
            QCoreApplication::processEvents();
        };
        // 9000 letters plus a 7-character marker, 9007 in all, longer than ShownLimit.
        const QString text = QString(9000, 'a') + "THE END";
        box.setText(text);
        // text() is only the first ShownLimit characters; wholeText() still holds all 9007.
        QCOMPARE(box.text(), text.left(host::TextBox::ShownLimit));
        QCOMPARE(box.wholeText(), text);
        // The tooltip gives the full length with a thousands separator, so the user learns the box
        // shows only part.
        QVERIFY(box.toolTip().contains("9,007")); // says there is more than it shows

        // Replacing the first 5 characters with one leaves 9003; the shown part refills from what
        // follows, so its length is again ShownLimit.
        box.setSelection(0, 5);
        key(Qt::Key_X);
        QCOMPARE(box.wholeText(), "x" + text.mid(5));
        QCOMPARE(box.text().size(), qsizetype(host::TextBox::ShownLimit)); // filled again
        QCOMPARE(box.cursorPosition(), 1);

        // With the cursor at the end of the shown part, a key would add to a text already over the
        // limit, so it is dropped.
        box.end(false);
        key(Qt::Key_Y); // would make it longer: left out, as for any long text
        QCOMPARE(box.wholeText(), "x" + text.mid(5));

        // Select-all covers the shown part only; Delete removes just those ShownLimit characters,
        // and the rest of the whole text moves up into view.
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_Delete);
        QCOMPARE(box.wholeText(), ("x" + text.mid(5)).mid(host::TextBox::ShownLimit));
        // Two more rounds clear the rest, so the 9003 characters fit within three shown parts.
        for (int i = 0; i < 2; ++i) {
            key(Qt::Key_A, Qt::ControlModifier);
            key(Qt::Key_Delete);
        }
        QCOMPARE(box.wholeText(), QString());
        // Once nothing is hidden, the tooltip is empty again.
        QVERIFY(box.toolTip().isEmpty());
        // "Short again" is 11 characters, within the limit of 15, so all of it is kept.
        QTest::keyClicks(&box, "Short again");
        QCOMPARE(box.wholeText(), QString("Short again"));
    }

    // A change that comes some other way than typing counts all the same: the toolkit's
    // own setText (a screen reader's or dictation tool's set-text), clear(), and an insert
    // through the accessibility interface.
    void changesFromElsewhereCount_data()
    {
        // Rows with 10 and 5000 characters; when the text is no longer than ShownLimit, rest is
        // empty and each check reduces to a plain change of the shown text.
        QTest::addColumn<int>("length"); // of the text in the box before
        QTest::addColumn<QString>("how");
        for (const int length : {10, 5000}) {
            for (const char *how : {"setText", "clear", "accessible insert"})
                QTest::addRow("%s, %d characters", how, length) << length << how;
        }
    }
    void changesFromElsewhereCount()
    {
        QFETCH(int, length);
        QFETCH(QString, how);
        host::TextBox box(15);
        const QString text = QString(length, 'a');
        box.setText(text);
        // Only the shown part is open to these changes; the hidden rest must survive each of them.
        const QString rest = text.mid(host::TextBox::ShownLimit); // what the box does not show
        if (how == "setText") {
            // QLineEdit::setText is not virtual, so the cast reaches the base class's setText and
            // skips TextBox's own; the box must still notice the change and keep the hidden rest
            // after it.
            static_cast<QLineEdit &>(box).setText("Said");
            QCOMPARE(box.wholeText(), "Said" + rest);
        } else if (how == "clear") {
            // Calls the base class's clear(), which empties only the shown part; the hidden rest
            // remains as the whole text.
            box.clear();
            QCOMPARE(box.wholeText(), rest);
        } else {
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&box);
            QVERIFY(accessible && accessible->editableTextInterface());
            // A short text first, so the shown and whole texts are the same and the insert at
            // position 0 gives the full expected result.
            box.setText("Short");
            accessible->editableTextInterface()->insertText(0, "A ");
            QCOMPARE(box.wholeText(), QString("A Short"));
        }
    }

    // Three options in a plain container; selected() returns -1 when none is checked, and clicked
    // carries the index of the option.
    void optionGroupSemantics()
    {
        QWidget container;
        host::OptionGroup group(3, &container);
        for (int i = 0; i < group.count(); ++i)
            group[i]->setGeometry(0, 24 * i, 150, 17); // one under the other, as on the pages
        std::vector<int> clicks;
        // Records every clicked index in order, so each check sees both the count and the order of
        // signals.
        connect(&group, &host::OptionGroup::clicked, this, [&](int i) { clicks.push_back(i); });

        group.select(1); // from code: its click runs before select() returns
        QCOMPARE(clicks, std::vector<int>{1});
        QCOMPARE(group.selected(), 1);
        // Deselecting the selected option emits no click; deselecting one that is not selected, as
        // with 2 below, changes nothing.
        group.deselect(1); // raises nothing, and leaves none selected
        QCOMPARE(clicks, std::vector<int>{1});
        QCOMPARE(group.selected(), -1);
        group.deselect(2);
        QCOMPARE(group.selected(), -1);

        group[2]->setEnabled(false);
        // Selection from code ignores the enabled state, and it still emits clicked, as the next
        // comparison shows.
        group.select(2); // a disabled option can still be selected from code
        QCOMPARE(group.selected(), 2);
        QCOMPARE(clicks, (std::vector<int>{1, 2}));

        container.show();
        // The point (5, 8) lies inside the option's 150 by 17 geometry.
        QTest::mouseClick(group[0], Qt::LeftButton, {}, QPoint(5, 8)); // a user's click
        QCOMPARE(clicks, (std::vector<int>{1, 2, 0}));
        QCOMPARE(group.selected(), 0);
        // Options are exclusive: selecting 0 unchecks 2.
        QVERIFY(!group[2]->isChecked());
        QTest::mouseClick(group[2], Qt::LeftButton, {}, QPoint(5, 8)); // disabled: nothing
        QCOMPARE(clicks, (std::vector<int>{1, 2, 0}));

        // The keyboard: Tab reaches the group on its selected option, arrows move and click.
        QVERIFY(QTest::qWaitForWindowActive(&container));
        group[2]->setEnabled(true);
        // Only the selected option takes Tab focus, so Tab stops once on the group instead of on
        // every option.
        QCOMPARE(group[0]->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        QCOMPARE(group[1]->focusPolicy() & Qt::TabFocus, 0);
        group[0]->setFocus();
        // Down moves to the next option, selects it and emits its click, and the Tab stop moves
        // with the selection.
        QTest::keyClick(group[0], Qt::Key_Down);
        QCOMPARE(group.selected(), 1);
        QCOMPARE(clicks, (std::vector<int>{1, 2, 0, 1}));
        QCOMPARE(group[1]->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        QCOMPARE(group[0]->focusPolicy() & Qt::TabFocus, 0);
    }

    // With the selected option disabled (a player's strength, on the Weakness page), Tab
    // still enters the group, on the first option it can reach, and arrows move among the
    // enabled ones only.
    void tabEntersTheGroupWhereItCan_data()
    {
        // Seven options per row; entered is where Tab lands from the line edit before the group,
        // afterDown is where Down then moves focus.
        QTest::addColumn<int>("selected"); // -1: none
        QTest::addColumn<QList<int>>("disabled");
        QTest::addColumn<int>("entered");
        QTest::addColumn<int>("afterDown");
        QTest::newRow("the selected one enabled") << 2 << QList<int>{0} << 2 << 3;
        // With the selected option disabled, Tab lands on the first enabled option from the top: 0
        // is disabled here, so 1.
        QTest::newRow("the selected one disabled") << 0 << QList<int>{0} << 1 << 2;
        // 0, 1 and 2 are all disabled, so the first enabled one is 3, and Down goes to 4.
        QTest::newRow("the selected and the next disabled") << 1 << QList<int>{0, 1, 2} << 3 << 4;
        QTest::newRow("none selected, the first disabled") << -1 << QList<int>{0} << 1 << 2;
        // The first enabled option from the top is 0, ahead of the disabled selected 4, so Tab
        // enters at 0.
        QTest::newRow("a disabled one between") << 4 << QList<int>{4, 6} << 0 << 1;
        // Down from 2 skips the disabled 3 and lands on 4.
        QTest::newRow("arrows pass a disabled one") << 2 << QList<int>{3} << 2 << 4;
    }
    void tabEntersTheGroupWhereItCan()
    {
        QFETCH(int, selected);
        QFETCH(QList<int>, disabled);
        QFETCH(int, entered);
        QFETCH(int, afterDown);
        QWidget container;
        // A line edit before the group and a button after it give Tab a place to start and a place
        // past the group.
        auto *before = new QLineEdit(&container);
        auto *frame = new QWidget(&container);
        frame->setGeometry(0, 30, 200, 200);
        host::OptionGroup group(7, frame);
        for (int i = 0; i < group.count(); ++i)
            group[i]->setGeometry(0, 24 * i, 150, 20);
        auto *after = new QPushButton(QStringLiteral("after"), &container);
        after->move(0, 240);
        // The tab order is set explicitly: the line edit, the options in index order, then the
        // button.
        QWidget::setTabOrder(before, group[0]);
        for (int i = 1; i < group.count(); ++i)
            QWidget::setTabOrder(group[i - 1], group[i]);
        QWidget::setTabOrder(group[group.count() - 1], after);
        if (selected >= 0)
            group.select(selected);
        container.show();
        QVERIFY(QTest::qWaitForWindowActive(&container));
        for (int i : disabled) // after showing: the group must follow later changes too
            group[i]->setEnabled(false);
        // Tab is pressed from the line edit, so the landing point depends only on the group's
        // choice.
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), group[entered]);
        QTest::keyClick(group[entered], Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), group[afterDown]);
    }

    // It keeps what it shows, not the picture: a big portrait costs no more than a small one.
    void pictureBoxKeepsOnlyWhatItShows()
    {
        // The box is 80 by 80, so the stored pixmap size can be checked against it.
        host::PictureBox box;
        box.resize(80, 80);
        // A 400 by 300 picture, with a different aspect ratio from the box, so a stretch is
        // visible in the pixmap size.
        QImage big(400, 300, QImage::Format_RGB32);
        big.fill(Qt::red);
        box.setPicture(big);
        QVERIFY(box.hasPicture());
        QCOMPARE(box.pixmap().size(), QSize(80, 80)); // shown stretched
        // The shown pixmap must equal what pictures::fitted makes for the box's size, so the box
        // and the fitting code agree pixel for pixel.
        QCOMPARE(box.pixmap().toImage(),
                 QPixmap::fromImage(pictures::fitted(big, box.size())).toImage());
        big.fill(Qt::blue); // the caller's picture is not shared with the box
        // The centre pixel is still red after the caller refilled its picture blue, so the box
        // holds its own pixels.
        QCOMPARE(box.pixmap().toImage().pixelColor(40, 40), QColor(Qt::red));
        box.clearPicture();
        QVERIFY(!box.hasPicture());
    }

    // guarded wraps a handler so that an exception thrown inside it goes to the second callable as
    // an exception_ptr instead of propagating.
    void noFailureLeavesAGuardedHandler()
    {
        std::vector<QString> failures;
        int runs = 0;
        auto handler = host::guarded<int>(
            [&](int) {
                ++runs;
                throw std::logic_error("a defect");
            },
            [&](std::exception_ptr failure) { failures.push_back(host::failureText(failure)); });
        handler(1); // no exception gets out to the event loop
        QCOMPARE(runs, 1);
        // failureText words a std::logic_error as an internal error, followed by its what() text
        // and a full stop.
        QCOMPARE(failures, std::vector<QString>{"An internal error: a defect."});
    }

    // Whether a failed save is worth trying again as it is, or something must change first;
    // and which failure to open a game means there is no game there.
    void whatAFailureMeans_data()
    {
        // Problem is stored as an int because the table has no column type for the enum.
        QTest::addColumn<int>("problem");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("retry");
        QTest::addColumn<bool>("noGame");
        using P = FileError::Problem;
        const int system = int(P::System);
        // EIO counts as passing, so retrying the same save may succeed; disk full, permission and
        // read-only systems need a change first.
        QTest::newRow("an input/output error") << system << EIO << "player3.bmp" << true << false;
        QTest::newRow("the disk full") << system << ENOSPC << "players.dat" << false << false;
        QTest::newRow("permission denied") << system << EACCES << "players.dat" << false << false;
        QTest::newRow("a read-only file system")
            << system << EROFS << "players.dat" << false << false;
        // These three problems come with no errno, so 0 is passed as the error.
        QTest::newRow("read-only") << int(P::ReadOnly) << 0 << "player4.bmp" << false << false;
        QTest::newRow("another user's") << int(P::NotYours) << 0 << "player4.bmp" << false << false;
        QTest::newRow("immutable") << int(P::Immutable) << 0 << "player4.bmp" << false << false;
        // ENOENT means there is no game only for players.dat; a missing portrait is still worth
        // retrying but does not mean the game is absent.
        QTest::newRow("no players.dat") << system << ENOENT << "players.dat" << true << true;
        QTest::newRow("no portrait") << system << ENOENT << "player2.bmp" << true << false;
    }
    void whatAFailureMeans()
    {
        QFETCH(int, problem);
        QFETCH(int, error);
        QFETCH(QString, file);
        QFETCH(bool, retry);
        QFETCH(bool, noGame);
        // System rows are built with an Open action and their errno; the others with unreplaceable
        // and their problem, which ignores the error column.
        const FileError e =
            problem == int(FileError::Problem::System)
                ? FileError::system(file.toStdString(), FileAction::Open, error)
                : FileError::unreplaceable(file.toStdString(), FileError::Problem(problem));
        QCOMPARE(host::retryMayHelp(e), retry);
        QCOMPARE(host::meansNoGame(e), noGame);
    }

    // The game folder refusing the first file the editor makes there is said as such.
    void whenTheFolderCannotBeWritten_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("notWritable");
        // Only failures at a Create count: EACCES, EROFS and EPERM there mean the folder cannot be
        // written, while disk full, or EACCES at an Open, does not.
        QTest::newRow("permission denied at a create") << int(FileAction::Create) << EACCES << true;
        QTest::newRow("a read-only file system") << int(FileAction::Create) << EROFS << true;
        QTest::newRow("not permitted at a create") << int(FileAction::Create) << EPERM << true;
        QTest::newRow("the disk full") << int(FileAction::Create) << ENOSPC << false;
        QTest::newRow("permission denied at an open") << int(FileAction::Open) << EACCES << false;
    }
    void whenTheFolderCannotBeWritten()
    {
        QFETCH(int, action);
        QFETCH(int, error);
        QFETCH(bool, notWritable);
        // Each row's failure is built on the same file name, so only the action and errno vary
        // between rows.
        QCOMPARE(host::meansFolderNotWritable(
                     FileError::system(".varnoth.lock", FileAction(action), error)),
                 notWritable);
    }

    // One sentence for each shape of failure, from the data the failure carries.
    void failuresInWords_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sentence");
        // strerror's text for ENOSPC follows the verb chosen by the Replace action.
        QTest::newRow("a system error")
            << "system"
            << "players.dat: could not be replaced: No space left on device.";
        // ENODATA during a Read becomes advice about a file cut short or a folder that stopped
        // answering, not strerror's text.
        QTest::newRow("a copy that ended early")
            << "ended early"
            << "player5.bmp: could not be read whole: it ended before its end, or its folder "
               "stopped answering (a network folder?). Try again once the folder answers.";
        QTest::newRow("a missing line") << "missing"
                                        << "players.dat, line 41 (player 7's special power): "
                                           "missing (the file ends after line 40; "
                                           "it needs 48 lines).";
        QTest::newRow("a bad number")
            << "number"
            << "players.dat, line 28 (player 5's weakness): expected one of the game's unit "
               "category codes, found \"R\u00e9na\". The codes are 0: Direct Attacks; 1: Ranged "
               "Attacks; 2: Land Units; 3: Air Units; 4: Sea Units; 5: None.";
        QTest::newRow("a bad number where a special power belongs")
            << "power number"
            << "players.dat, line 11 (player 2's special power): expected one of the game's "
               "special power codes, found \"2.5\". The codes are 0: Repair units (+2); 1: Better "
               "direct attacks; 2: Better ranged attacks; 3: Damage enemy units (-1); 4: Refresh "
               "non-Infantry units, but weaken all units; 5: Kill random enemy units (1/5); 6: "
               "75% chance of attacking ranged units firing twice.";
        // A 5000-character bad value is quoted as its first 60 characters and an ellipsis.
        QTest::newRow("a long bad line, quoted in part")
            << "long"
            << "players.dat, line 3 (player 1's strength): expected one of the game's unit "
               "category codes, found \"" +
                   QString(60, 'x') +
                   "\u2026\". The codes are 0: Direct Attacks; 1: Ranged Attacks; 2: Land "
                   "Units; 3: Air Units; 4: Sea Units; 5: None.";
        QTest::newRow("a portrait missing")
            << "no portrait"
            << "player5.bmp: is not in the game folder. The game needs a portrait for each of "
               "its eight players: put a bitmap there under that name (a copy of another "
               "player's portrait will do), then open the game again.";
        // The same ENOENT at an Open as for a portrait, but on players.dat it gets strerror's
        // plain text rather than portrait advice.
        QTest::newRow("another file missing at a save")
            << "gone at save"
            << "players.dat: could not be opened: No such file or directory.";
        QTest::newRow("names that differ only by case")
            << "twins"
            << "player4.bmp: is in the game folder beside PLAYER4.BMP, Player4.Bmp, whose names "
               "differ from it only in letter case. The game, made for Windows, sees them as one "
               "file, so it is not clear which is the game's: rename or remove the others, then "
               "open the game again.";
        QTest::newRow("a line break")
            << "break"
            << "players.dat: the power name of player 3 holds a line break, which "
               "the file cannot store.";
        QTest::newRow("not a file") << "pipe"
                                    << "player2.bmp: is a named pipe, not a file.";
        // The limit passed is 16 << 20 bytes, shown as 16 MiB.
        QTest::newRow("too large")
            << "large"
            << "players.dat: is far too large for a game file (over 16 MiB).";
        QTest::newRow("read-only")
            << "readonly"
            << "player4.bmp: is read-only for you, so it cannot be replaced.";
        QTest::newRow("damaged journal")
            << "damaged"
            << ".varnoth-save.journal: is not the journal of a save of yours in this game "
               "folder (it is damaged, belongs to another user, or names other files), so "
               "Varnoth renamed nothing. Remove it, then open the game again.";
        QTest::newRow("a link out of the game folder")
            << "link out"
            << "player1.bmp: is a link that leads out of the game folder, to \"../../.ssh/"
               "id_ed25519\"; Varnoth only follows links that stay inside it. Put the file "
               "itself in the game folder.";
        QTest::newRow("a working copy's name taken in a shared folder")
            << "taken"
            << "1.bmp: belongs to user 40002, another user of this shared folder, and "
               "Varnoth needs that name for its own file while the game is open. Ask "
               "user 40002 or the folder's owner to remove it, or copy the game to a "
               "folder of your own.";
        QTest::newRow("another user's journal in a shared folder")
            << "taken journal"
            << ".varnoth-save.journal: belongs to user 40002, another user of this shared "
               "folder: it may be their save that was cut short, so some game files may be "
               "newly saved by them. Varnoth has not used it, and cannot save here while it is "
               "there. Ask user 40002 or the folder's owner to remove it, or copy the game to a "
               "folder of your own.";
        // Both sizes are passed in bytes, 700 << 20 and 640 << 20, and shown as 700 and 640 MiB.
        QTest::newRow("portraits too large together")
            << "together"
            << "player5.bmp: brings the game's portraits to 700 MiB together, more "
               "than the 640 MiB Varnoth copies for a game while it is open. The "
               "game shows its portraits at 80 by 80 pixels: make the largest of "
               "them smaller.";
        QTest::newRow("a chain of links too long")
            << "chain"
            << "players.dat: is a chain of links too long to follow; Varnoth follows "
               "at most eight short links inside the game folder. Link it to the file "
               "directly.";
        QTest::newRow("an absolute link, even to a place inside the game")
            << "absolute link"
            << "players.dat: is an absolute link, to \"/home/ann/games/war/store/players.dat\"; "
               "Varnoth follows only relative links that stay inside the game folder. Make it a "
               "relative link to the file inside the game folder, or put the file itself there.";
        QTest::newRow("another user's file in a shared folder")
            << "not yours"
            << "player3.bmp: belongs to another user in this shared folder, so you cannot "
               "replace it; its owner can save, or give it to you.";
        QTest::newRow("immutable") << "immutable"
                                   << "player4.bmp: is marked immutable, so it cannot be replaced.";
        QTest::newRow("a link where a file belongs") << "link"
                                                     << "3.bmp: is a symbolic link, not a file.";
        // An UnfinishedSave lists the saved and unsaved files by the paths given, while the cause
        // names only the last path component.
        QTest::newRow("a save that could not finish")
            << "unfinished"
            << "Saved: players.dat, player1.bmp.\nNot saved yet: art/two.bmp.\nWhat stops it: "
               "two.bmp: could not be replaced: Input/output error.";
        // The path "/p/face.bmp" is shown as "face.bmp": the folder part is dropped from the
        // sentence.
        QTest::newRow("not a picture") << "picture"
                                       << "face.bmp: not a picture that can be read.";
        QTest::newRow("an incomplete bitmap")
            << "incomplete"
            << "cut.bmp: the bitmap is incomplete (the file ends too early).";
        QTest::newRow("a folder picked as a picture") << "folder"
                                                      << "old: is a folder, not a file.";
        QTest::newRow("no memory") << "memory"
                                   << "There was not enough memory.";
    }
    void failuresInWords()
    {
        QFETCH(QString, kind);
        QFETCH(QString, sentence);
        using Reason = pictures::PictureError::Reason;
        // One thrower per kind, so each row raises a different exception type and failureText is
        // tested on what reaches it through exception_ptr.
        const std::map<QString, std::function<void()>> failures = {
            {"system", [] { throw FileError::system("players.dat", FileAction::Replace, ENOSPC); }},
            {"missing", [] { throw FileError::missingLine("/game/players.dat", 41); }},
            {"number", [] { throw FileError::badNumber("players.dat", 28, "R\xE9na"); }},
            {"power number", [] { throw FileError::badNumber("players.dat", 11, "2.5"); }},
            {"no portrait",
             [] { throw FileError::system("player5.bmp", FileAction::Open, ENOENT); }},
            {"gone at save",
             [] { throw FileError::system("players.dat", FileAction::Open, ENOENT); }},
            {"twins",
             [] { throw FileError::caseTwins("player4.bmp", "PLAYER4.BMP, Player4.Bmp"); }},
            {"long", [] { throw FileError::badNumber("players.dat", 3, std::string(5000, 'x')); }},
            {"break",
             [] { throw FileError::lineBreak("players.dat", 3, FileError::Field::PowerName); }},
            {"pipe", [] { throw FileError::notAFile("player2.bmp", FileError::Kind::Pipe); }},
            {"large", [] { throw FileError::tooLarge("players.dat", 16 << 20); }},
            {"readonly",
             [] { throw FileError::unreplaceable("player4.bmp", FileError::Problem::ReadOnly); }},
            {"link out", [] { throw FileError::linkOut("player1.bmp", "../../.ssh/id_ed25519"); }},
            {"together",
             [] {
                 throw FileError::tooLargeTogether("player5.bmp", std::uint64_t(700) << 20,
                                                   std::uint64_t(640) << 20);
             }},
            {"taken", [] { throw FileError::taken("1.bmp", 40002); }},
            {"taken journal", [] { throw FileError::taken(".varnoth-save.journal", 40002); }},
            {"chain",
             [] { throw FileError::system("players.dat", FileAction::Open, ENAMETOOLONG); }},
            {"absolute link",
             [] {
                 throw FileError::linkOut("players.dat", "/home/ann/games/war/store/players.dat");
             }},
            {"not yours",
             [] { throw FileError::unreplaceable("player3.bmp", FileError::Problem::NotYours); }},
            {"immutable",
             [] { throw FileError::unreplaceable("player4.bmp", FileError::Problem::Immutable); }},
            {"link", [] { throw FileError::notAFile("3.bmp", FileError::Kind::Link); }},
            {"unfinished",
             [] {
                 throw UnfinishedSave(FileError::system("art/two.bmp", FileAction::Replace, EIO),
                                      {"players.dat", "player1.bmp"}, {"art/two.bmp"});
             }},
            {"damaged", [] { throw FileError::damaged(".varnoth-save.journal"); }},
            {"picture", [] { throw pictures::PictureError("/p/face.bmp", Reason::NotAPicture); }},
            {"incomplete", [] { throw pictures::PictureError("cut.bmp", Reason::Incomplete); }},
            {"folder", [] { throw pictures::PictureError("/p/old", FileError::Kind::Folder); }},
            {"memory", [] { throw std::bad_alloc(); }},
            {"ended early",
             [] { throw FileError::system("player5.bmp", FileAction::Read, ENODATA); }},
        };
        // failures.at throws std::out_of_range for an unknown kind; that too lands in the catch
        // and fails the comparison.
        try {
            failures.at(kind)();
            // Reached only if the thrower returned normally.
            QFAIL("nothing thrown");
        } catch (...) {
            // std::current_exception inside the handler captures the exception in flight, whatever
            // its type, including std::bad_alloc.
            QCOMPARE(host::failureText(std::current_exception()), sentence);
        }
    }
};

// Creates the application object and runs every private slot as a test, each _data slot supplying
// the rows of its same-named test.
QTEST_MAIN(HostTest)
#include "tst_host.moc"
