// Start-up, switching players, saving, the picture chooser and closing.
#include "editor/Form1.h"

#include "chooser/Form2.h"
#include "host/CodePage.h"
#include "host/FailureText.h"
#include "host/MessageBox.h"
#include "host/PictureBox.h"
#include "host/TextBox.h"
#include "host/Texts.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>

namespace {

// A text the user did not change keeps the file's bytes exactly.
void storeText(std::string &field, const QString &shown)
{
    if (host::fromFileText(field) != shown)
        field = host::toFileText(shown);
}

QString playerList(const std::vector<int> &players)
{
    QStringList numbers;
    for (int player : players)
        numbers << QString::number(player);
    return numbers.join(QStringLiteral(", "));
}

} // namespace

void Form1::Form_Load()
{
    Roster = Files.open();
    Currentplayer = 0;
    showTextsOf(0);
    Changeplayer(0);
}

void Form1::Changeplayer(int Num)
{
    storeShownTexts();
    Currentplayer = Num;
    Label1->setText(texts::PlayerLabelPrefix() + QString::number(playerNumber(Num)));
    Label2->setText(Command1->text());
    Command1_Click();
    showTextsOf(Num);
    showPortraitOf(Num);
}

void Form1::storeShownTexts()
{
    PlayerRecord &player = Roster[Currentplayer];
    storeText(player.name, Text1->wholeText());
    storeText(player.description, Text2->wholeText());
    storeText(player.powerName, Text3->wholeText());
}

void Form1::showTextsOf(int slot)
{
    const PlayerRecord &player = Roster[slot];
    Text1->setText(host::fromFileText(player.name));
    Text2->setText(host::fromFileText(player.description));
    Text3->setText(host::fromFileText(player.powerName));
}

void Form1::showPortraitOf(int slot)
{
    const int player = playerNumber(slot);
    // A working copy that is missing, a link, or no picture shows as an empty image,
    // silently.
    try {
        const auto file = Files.portraits().readWorkingCopy(player);
        Image1->setPicture(host::readPicture(
            *file, QString::fromStdString(PortraitStore::workingCopyName(player))));
    } catch (const host::PictureError &) {
        Image1->clearPicture();
    } catch (const FileError &) {
        Image1->clearPicture();
    }
}

void Form1::Command4_Click(int Index)
{
    Changeplayer(Index);
}

void Form1::Command5_Click()
{
    Changeplayer(Currentplayer);
    SaveReport report;
    try {
        report = Files.save(Roster);
    } catch (const FileError &e) {
        // Every game file is as it was, and the edits are all still here: say so, and
        // whether trying again may help or something must be changed first.
        const QString why = host::failureText(e);
        host::showMessage(this, texts::SaveFailedTitle(),
                          host::retryMayHelp(e) ? texts::SaveFailedText().arg(why)
                                                : texts::SaveRefusedText().arg(why));
        return;
    } catch (const UnfinishedSave &e) {
        host::showMessage(this, texts::SaveUnfinishedTitle(),
                          texts::SaveUnfinishedText().arg(host::failureText(e)));
        return;
    }

    QString text = texts::SavedText();
    if (!report.keptPortraits.empty()) {
        text += QStringLiteral("\n\n") +
                texts::KeptPortraitsText(static_cast<int>(report.keptPortraits.size()))
                    .arg(playerList(report.keptPortraits));
        showPortraitOf(Currentplayer); // its working copy may be back
    }
    for (const FileError &e : report.notRemade)
        text += QStringLiteral("\n") + host::failureText(e);
    host::showMessage(this, texts::SavedTitle(), text);
}

Form2 *Form1::chooser() const
{
    return Chooser;
}

void Form1::Command6_Click()
{
    if (Chooser) {
        Chooser->raise();
        Chooser->activateWindow();
        return;
    }
    Chooser = new Form2(Files.portraits(), this, LoadPicture);
    connect(Chooser, &Form2::pictureLoaded, this,
            guard<int, const QImage &>([this](int player, const QImage &picture) {
                // The chooser read the player shown at its click, so it is still shown.
                if (player == playerNumber(Currentplayer))
                    Image1->setPicture(picture);
            }));
    connect(Chooser, &Form2::defect, this, &Form1::fail);
    Chooser->show();
}

void Form1::Form_Unload(bool &Cancel)
{
    Q_UNUSED(Cancel); // closing always goes on; unsaved changes are not asked about
    if (Chooser)
        Chooser->close(); // no picture may be written once the working copies are gone
    const std::vector<FileError> failures = Files.discard();
    if (failures.empty())
        return;
    QStringList lines;
    for (const FileError &e : failures)
        lines << host::failureText(e);
    const QString text = texts::CloseFailedText().arg(lines.join(QLatin1Char('\n')));
    if (EndingFromOutside)
        host::printMessage(text);
    else
        host::showMessage(this, texts::MainTitle(), text);
}

void Form1::endFromOutside()
{
    EndingFromOutside = true;
    close();
}

void Form1::reportDefect(std::exception_ptr failure)
{
    fail(host::failureText(failure));
}

void Form1::fail(const QString &what)
{
    if (Broken)
        return;
    Broken = true;
    if (Chooser)
        Chooser->close();
    emit defect(what);
    Files.discard();
}
