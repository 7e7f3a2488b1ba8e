// Start-up, switching players, saving, the picture chooser and closing.
#include "editor/Form1.h"

#include "chooser/Form2.h"
#include "editor/DraftKeeper.h"
#include "editor/DraftOffer.h"
#include "folder/GameLock.h"
#include "host/FailureText.h"
#include "host/FolderWorker.h"
#include "host/MessageBox.h"
#include "host/PictureBox.h"
#include "host/TextBox.h"
#include "host/Texts.h"
#include "pictures/Formats.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>

namespace {

// How long a close waits for the folder before it leaves the working copies be.
constexpr std::chrono::milliseconds CloseWait{700};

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
    editing_.open();
    try {
        showTextsOf(0);
        Changeplayer(0);
        if (drafts_)
            drafts_->startFrom(editing_.saved(), editing_.fingerprint());
    } catch (...) {
        try {
            editing_.discard(); // a start-up that fails leaves no working copy behind
        } catch (const GameLock::TakenOver &) {
            // Another editor's by now: left to it.
        }
        throw;
    }
}

void Form1::Changeplayer(int Num)
{
    editing_.storeTexts({Text1->wholeText(), Text2->wholeText(), Text3->wholeText()});
    editing_.switchTo(Num);
    Label1->setText(texts::PlayerLabelPrefix() + QString::number(playerNumber(Num)));
    Label2->setText(Command1->text());
    Command1_Click();
    showTextsOf(Num);
    showPortraitOf(Num);
}

void Form1::showTextsOf(int slot)
{
    const ShownTexts shown = editing_.textsOf(slot);
    Text1->setText(shown.name);
    Text2->setText(shown.description);
    Text3->setText(shown.powerName);
}

void Form1::showPortraitOf(int slot)
{
    const int player = playerNumber(slot);
    const QString portrait = QString::fromStdString(editing_.portraits().portraitFile(player));
    decoder_->cancel(portraitJob_); // another player's, no longer wanted
    portraitJob_ = 0;
    // The picture arrives from the decoder: the window never waits for it, but for the
    // length of a frame at a switch, which an ordinary portrait takes.
    Image1->clearPicture();
    try {
        // Opened and its first bytes looked at on the folder's thread.
        const auto file = worker_->run([this, player, &portrait] {
            auto opened = editing_.portraits().readWorkingCopy(player);
            pictures::checkBeforeDecoding(opened->descriptor(), portrait);
            return opened;
        });
        portraitJob_ = decoder_->start(
            {pictures::PictureDecoder::Kind::ForBox, file->descriptor(), -1, Image1->size(),
             portrait, pictures::PortraitDeadline},
            [this, player, portrait](const pictures::PictureDecoder::Outcome &outcome) {
                if (player != playerNumber(Currentplayer))
                    return;
                portraitJob_ = 0;
                if (outcome.failure)
                    notShown(portrait, *outcome.failure);
                else
                    Image1->setPicture(outcome.shown);
            });
        if (painted_)
            decoder_->settle(portraitJob_, std::chrono::milliseconds(16));
    } catch (const pictures::PictureError &e) {
        notShown(portrait, e);
    } catch (const FileError &e) {
        notShown(portrait, e);
    }
}

template <typename Failure> void Form1::notShown(const QString &portrait, const Failure &why)
{
    // Where the user looks (the box's tooltip, and what a screen reader says of it), and on
    // standard error, once.
    const QString text = host::notShownText(portrait, why);
    Image1->clearPicture(text);
    host::printMessage(text);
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
        report = editing_.save();
    } catch (const FileError &e) {
        // Every game file is as it was, and the edits are all still here: say so, and
        // whether trying again may help or something must be changed first.
        const QString why = host::failureText(e);
        host::showWarning(this, texts::SaveFailedTitle(),
                          host::retryMayHelp(e) ? texts::SaveFailedText().arg(why)
                                                : texts::SaveRefusedText().arg(why));
        return;
    } catch (const UnfinishedSave &e) {
        host::showWarning(this, texts::SaveUnfinishedTitle(),
                          texts::SaveUnfinishedText().arg(host::failureText(e)));
        return;
    } catch (const GameLock::TakenOver &e) {
        host::showWarning(this, texts::SaveFailedTitle(),
                          texts::SaveTakenOverText().arg(host::newHolder(e.holder)));
        return;
    }

    // Nothing is unsaved now: the draft goes.
    if (drafts_)
        drafts_->saved(editing_.saved(), editing_.fingerprint());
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
    return chooser_;
}

void Form1::Command6_Click()
{
    if (chooser_) {
        // Wherever it is: minimised, behind the main window, on another workspace.
        chooser_->setWindowState((chooser_->windowState() & ~Qt::WindowMinimized) |
                                 Qt::WindowActive);
        chooser_->show();
        chooser_->raise();
        chooser_->activateWindow();
        return;
    }
    // A killed editor's leftovers go first, if the window has not yet had the moment: the
    // sweep must never meet the temporary a Load is writing.
    tidyUp();
    // The chooser reads the player shown at its Load: if the user switched players
    // meanwhile, the picture is the new player's.
    chooser_ = new Form2(
        editing_.portraits(), *worker_, [] { return playerNumber(Currentplayer); }, this,
        loadPicture_ ? loadPicture_ : pictures::decoderLoader(*decoder_, [this](auto open) {
            return worker_->run(std::move(open));
        }));
    connect(chooser_, &Form2::pictureLoaded, this,
            guard<int, const QImage &>([this](int player, const QImage &picture) {
                // The chooser read the player shown at its click, so it is still shown.
                if (player == playerNumber(Currentplayer))
                    Image1->setPicture(picture);
                // The new working copy, kept in the draft as it is now.
                if (drafts_) {
                    try {
                        drafts_->picked(player, editing_.readWorkingCopy(player));
                    } catch (const FileError &) {
                        // Gone already: nothing to keep.
                    }
                }
            }));
    connect(chooser_, &Form2::defect, this, &Form1::fail);
    chooser_->show();
}

void Form1::Form_Unload(bool &Cancel)
{
    Q_UNUSED(Cancel); // closing always goes on; unsaved changes are not asked about
    emit ending();
    if (chooser_)
        chooser_->close(); // no picture may be written once the working copies are gone
    // What is unsaved stays in the draft, for the next start to offer back.
    if (drafts_)
        drafts_->flush();
    tidyUp(); // if the window closed before it was ever painted
    // A close ends within a second, whatever the folder does: the copies it could not
    // remove in time are the next start's to sweep.
    QString text;
    const std::optional<Editing::Discarded> discarded = editing_.discardWithin(CloseWait);
    if (!discarded) {
        text = texts::CloseStalledText();
    } else if (discarded->takenOver) {
        try {
            std::rethrow_exception(discarded->takenOver);
        } catch (const GameLock::TakenOver &e) {
            text = texts::CloseTakenOverText().arg(
                host::newHolder(e.holder)); // nothing of ours to remove
        }
    } else if (discarded->failures.empty()) {
        return;
    } else {
        text = texts::CloseFailedText().arg(host::failureText(discarded->failures));
    }
    // On standard error in any case: a signal may end the box before anyone has read it.
    host::printMessage(text);
    if (!endingFromOutside_)
        host::showWarning(this, texts::MainTitle(), text);
}

void Form1::endFromOutside()
{
    endingFromOutside_ = true;
    close();
}

void Form1::reportDefect(std::exception_ptr failure)
{
    fail(host::failureText(failure));
}

void Form1::fail(const QString &what)
{
    if (broken_)
        return;
    broken_ = true;
    if (chooser_)
        chooser_->close();
    if (drafts_)
        drafts_->flush();
    emit defect(what);
    try {
        editing_.discard();
    } catch (const GameLock::TakenOver &) {
        // The working copies are the other editor's now: they stay.
    }
}

PlayerRoster Form1::workAsItStands() const
{
    return editing_.rosterWith({Text1->wholeText(), Text2->wholeText(), Text3->wholeText()});
}

void Form1::offerDraft()
{
    if (!drafts_)
        return;
    // Looked up once the window is up, and asked without holding anything up: the user may
    // want the game as it is on the disk.
    const std::optional<Draft> draft = drafts_->earlier();
    drafts_->tidy(); // other games' drafts, left long ago
    if (!draft)
        return;
    host::offerChoice(this, QStringLiteral("DraftOffer"), texts::DraftOfferTitle(),
                      draftOffer(*draft, editing_.fingerprint()),
                      {texts::DraftRestore(), texts::DraftDiscard()},
                      guard<int>([this, draft = *draft](int choice) {
                          if (choice == 0)
                              restoreDraft(draft);
                          else
                              drafts_->discarded();
                      }));
}

void Form1::restoreDraft(const Draft &draft)
{
    // As if typed and picked: the roster takes the texts and codes, the working copies the
    // pictures; nothing is saved until the user saves.
    editing_.storeTexts({Text1->wholeText(), Text2->wholeText(), Text3->wholeText()});
    editing_.restore(draft);
    std::vector<FileError> notRestored;
    for (int player = 1; player <= PlayerCount; ++player) {
        const std::optional<DraftPicture> &picture =
            draft.players[static_cast<std::size_t>(player - 1)].picture;
        if (!picture)
            continue;
        try {
            editing_.storeWorkingCopy(player, drafts_->pictureBytes(*picture));
        } catch (const FileError &e) {
            notRestored.push_back(e);
        } catch (const GameLock::TakenOver &e) {
            // The draft's pictures stay in the draft; nothing goes into the other's copies.
            host::showWarning(this, texts::MainTitle(),
                              texts::NotWrittenTakenOverText().arg(host::newHolder(e.holder)));
            break;
        }
    }
    drafts_->restored();
    // What was put back, shown: the boxes first, which the switch keeps.
    showTextsOf(Currentplayer);
    Changeplayer(Currentplayer);
    if (!notRestored.empty())
        host::showWarning(this, texts::MainTitle(),
                          texts::DraftNotRestoredText().arg(host::failureText(notRestored)));
}
