#pragma once

#include "editor/Editing.h"
#include "editor/PageRule.h"
#include "folder/FileOps.h"
#include "host/Guarded.h"
#include "pictures/Decoder.h"
#include "roster/DraftStore.h"
#include "roster/PlayerRoster.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <exception>
#include <memory>
#include <optional>

class QGroupBox;
class QLabel;
class QPushButton;
class DraftKeeper;
class Form2;

namespace host {
class FolderWorker;
class OptionGroup;
class PictureBox;
class TextBox;
} // namespace host

// The main window: one player's name, description, attributes and portrait at a time,
// the eight player buttons, and saving. Its controls keep their design names, as their
// object names; the handlers are named after the control and the event they answer.
class Form1 : public QWidget
{
    Q_OBJECT

public:
    // All file operations go through ops, in the game's folder; the chooser reads the
    // pictures the user picks with loadPicture (none: the picture decoder, as portraits).
    // hooks: what opening the game reports as it goes (the start-up trace), and the
    // lock's check before anything changes the game for good. drafts: where the unsaved
    // work is kept, and an earlier session's found (none: nowhere).
    // worker: the game folder's thread, where every step on the folder runs (none: one of
    // the window's own).
    explicit Form1(FileOps &ops, pictures::PictureLoader loadPicture = {}, GameHooks hooks = {},
                   std::optional<DraftPlace> drafts = std::nullopt,
                   host::FolderWorker *worker = nullptr);
    ~Form1() override;

    // Start-up, players, save, picture, close: EditorController.cpp.
    void Form_Load();
    void Form_Unload(bool &Cancel);
    void Changeplayer(int Num);
    void Command4_Click(int Index);
    void Command5_Click();
    void Command6_Click();

    // Attribute pages: AttributePages.cpp.
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Nameoptions(int T);
    void Option1_Click(int Index);

    const PlayerRoster &roster() const { return editing_.roster(); }
    PageCode currentPage() const { return editing_.page(); }
    // The open picture chooser, if any.
    Form2 *chooser() const;

    // A failure nobody expected (a defect): the chooser closes, the working copies go,
    // and defect() tells whoever ends the program. Handlers do nothing more after it.
    void reportDefect(std::exception_ptr failure);
    // Closes as the close button does, for an end asked from outside (a logout, a signal):
    // a working copy that cannot be deleted is told on standard error, since no one may be
    // there to answer a message box.
    void endFromOutside();

signals:
    void defect(const QString &what);
    // The window is closing: the program ends.
    void ending();
    // The window was painted for the first time (its frame is not out yet: what can wait
    // for it goes on through the event loop).
    void firstPainted();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void setKeyboardOrder();
    void wireEvents();
    void showPage(PageCode page, const QPushButton *button);
    void showTextsOf(int slot);
    void showPortraitOf(int slot);
    // The portrait box empty, saying why: portrait is the file the user knows.
    template <typename Failure> void notShown(const QString &portrait, const Failure &why);
    void fail(const QString &what);
    void tidyUp();
    void noticeReadOnlyGame();
    // Drafts: EditorController.cpp.
    PlayerRoster workAsItStands() const;
    void offerDraft();
    void restoreDraft(const Draft &draft);
    // A handler as the events run it: not after a defect, and never letting one out.
    template <typename... Args, typename Handler> auto guard(Handler handler)
    {
        return host::guarded<Args...>(
            [this, handler = std::move(handler)](Args... args) {
                if (!broken_)
                    handler(args...);
            },
            [this](std::exception_ptr failure) { reportDefect(failure); });
    }

    // Layout and events: Form1.cpp.
    QPushButton *Command1;                           // "Strength"
    QPushButton *Command2;                           // "Weakness"
    QPushButton *Command3;                           // "Power"
    std::array<QPushButton *, PlayerCount> Command4; // "1" to "8"
    QPushButton *Command5;                           // "Save Attributes"
    QPushButton *Command6;                           // "Change"
    host::TextBox *Text1;                            // name
    host::TextBox *Text2;                            // description
    host::TextBox *Text3;                            // power name
    QLabel *Label1;                                  // "Player #N"
    QLabel *Label2;                                  // the page shown
    QGroupBox *Frame1;                               // the attribute page
    QGroupBox *Frame2;                               // "Picture"
    host::OptionGroup *Option1;
    host::PictureBox *Image1;

    std::unique_ptr<host::FolderWorker> ownWorker_; // where none was given
    host::FolderWorker *worker_;
    Editing editing_;                     // the roster, the page shown, the game's files
    std::unique_ptr<DraftKeeper> drafts_; // none where drafts are not kept
    pictures::PictureLoader loadPicture_;
    pictures::PictureDecoder *decoder_; // every portrait and picked picture, apart
    quint64 portraitJob_ = 0;           // the portrait on its way to the box
    QPointer<Form2> chooser_;
    bool broken_ = false;
    bool endingFromOutside_ = false;
    bool painted_ = false;
    bool tidied_ = false;
};
