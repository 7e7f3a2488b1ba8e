// Start-up, switching players, saving, the picture chooser and closing.
#include "editor/Form1.h"

#include "chooser/Form2.h"
#include "host/CodePage.h"
#include "host/MessageBox.h"
#include "host/Picture.h"
#include "host/PictureBox.h"
#include "host/TextBox.h"
#include "host/Texts.h"
#include "roster/FileError.h"
#include "roster/RosterFile.h"

#include <QLabel>
#include <QPushButton>

namespace {

QString pathText(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

// A text the user did not change keeps the file's bytes exactly.
void storeText(std::string &field, const QString &shown)
{
    if (host::fromFileText(field) != shown)
        field = host::toFileText(shown);
}

} // namespace

void Form1::Form_Load()
{
    removeLeftoverTemporaries(Ops, {}); // from an editor that was killed while saving
    int made = 0;
    try {
        RosterFile::read(Ops, RosterFile::FileName, Roster, [&](int slot) {
            Portraits.openWorkingCopy(playerNumber(slot));
            made = playerNumber(slot);
        });
    } catch (...) {
        // Leave the folder as it was found: no working copy of ours stays behind.
        try {
            Portraits.discardFirst(made);
        } catch (const FileError &) {
        }
        throw;
    }
    Currentplayer = 0;
    showTextsOf(0);
    Changeplayer(0);
}

void Form1::Changeplayer(int Num)
{
    storeShownTexts();
    Currentplayer = Num;
    Label1->setText(texts::PlayerLabelPrefix + QString::number(playerNumber(Num)));
    Label2->setText(Command1->text());
    Command1_Click();
    showTextsOf(Num);
    showPortraitOf(Num);
}

void Form1::storeShownTexts()
{
    PlayerRecord &player = Roster[Currentplayer];
    storeText(player.name, Text1->text());
    storeText(player.description, Text2->text());
    storeText(player.powerName, Text3->text());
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
    // A working copy that is missing or no picture shows as an empty image, silently.
    try {
        Image1->setPicture(
            host::loadPicture(pathText(Portraits.workingCopyPath(playerNumber(slot)))));
    } catch (const host::PictureError &) {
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
    try {
        RosterFile::write(Ops, RosterFile::FileName, Roster,
                          [this](int slot) { Portraits.commit(playerNumber(slot)); });
    } catch (const FileError &e) {
        // Every file is whole, old or new, and the edits are all still here: say so and
        // let the user try again.
        host::showMessage(this, texts::SaveFailedTitle,
                          texts::SaveFailedText.arg(QString::fromLocal8Bit(e.what())));
        return;
    }
    host::showMessage(this, texts::SavedTitle, texts::SavedText);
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
    Chooser = new Form2(*this);
    Chooser->show();
}

void Form1::Form_Unload(bool &Cancel)
{
    Q_UNUSED(Cancel); // closing always goes on; unsaved changes are not asked about
    if (Chooser)
        Chooser->close(); // no picture may be written once the working copies are gone
    try {
        Portraits.discardAll();
    } catch (const FileError &e) {
        host::showMessage(this, texts::MainTitle,
                          texts::CloseFailedText.arg(QString::fromLocal8Bit(e.what())));
    }
}
