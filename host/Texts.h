/*
 * Each window text is a function that asks the toolkit for its translation under one shared
 * context, and gets the English source back when no installed translator holds it. Because a text
 * is looked up at each call rather than stored, it follows whatever translators are installed when
 * it is asked for, such as the English plural forms installPluralForms adds. The markers %1, %2
 * and so on are filled by callers with QString::arg, which fills the lowest-numbered marker first
 * and every occurrence of it.
 */
#pragma once

#include <QCoreApplication>
#include <QString>

// Every text the windows show, in one place. Captions of the code
// tables live with the tables in the roster; failures are worded in FailureText.
namespace texts {

// Main window.
inline QString MainTitle()
{
    // Translations are keyed by this context and the exact English source, so changing a source
    // string leaves it untranslated until the translation file is changed to match.
    return QCoreApplication::translate("Varnoth", "Varnoth");
}
inline QString StrengthButton()
{
    // No ampersand in these captions, so the toolkit gives these buttons no mnemonic from their
    // text.
    return QCoreApplication::translate("Varnoth", "Strength");
}
inline QString WeaknessButton()
{
    return QCoreApplication::translate("Varnoth", "Weakness");
}
inline QString PowerButton()
{
    return QCoreApplication::translate("Varnoth", "Power");
}
inline QString SaveButton()
{
    // ReadOnlyGameText names this caption word for word in its own text, so the two change
    // together.
    return QCoreApplication::translate("Varnoth", "Save Attributes");
}
inline QString ChangeButton()
{
    return QCoreApplication::translate("Varnoth", "Change");
}
inline QString PictureFrame()
{
    return QCoreApplication::translate("Varnoth", "Picture");
}
inline QString PlayerLabelPrefix()
{
    // Holds no marker: any number shown with it is joined after it, not filled in.
    return QCoreApplication::translate("Varnoth", "Player #");
}
inline QString SaveKeyTip()
{
    // The shortcut is only named here; this text binds no key.
    return QCoreApplication::translate("Varnoth", "Save every player and portrait (Ctrl+S)");
}
inline QString PlayerKeyTip()
{
    // %1 appears twice, and one arg call fills both, since arg replaces every occurrence of the
    // lowest marker: arg(3) gives "Show player 3 (Alt+3)".
    return QCoreApplication::translate("Varnoth", "Show player %1 (Alt+%1)");
}
// Design texts, replaced at start-up before the window is shown.
inline QString NameDesignText()
{
    // Same English as NameBoxName, but a separate text, so the two can be translated apart.
    return QCoreApplication::translate("Varnoth", "Player name");
}
inline QString DescriptionDesignText()
{
    // Same English as DescriptionBoxName apart from its first word, and translated on its own.
    return QCoreApplication::translate("Varnoth", "Player description");
}
inline QString PowerNameDesignText()
{
    // Same English as PowerNameBoxName, kept as a separate text.
    return QCoreApplication::translate("Varnoth", "Power name");
}

// Why an option cannot be chosen, as its tooltip and accessible description say (%1: its
// caption).
inline QString OptionIsStrength()
{
    // Paired with OptionIsWeakness: each words one side of the same rule, that one option cannot
    // be both strength and weakness.
    return QCoreApplication::translate(
        "Varnoth", "%1 is this player's strength, so it cannot also be their weakness");
}
inline QString OptionIsWeakness()
{
    return QCoreApplication::translate(
        "Varnoth", "%1 is this player's weakness, so it cannot also be their strength");
}

// Save.
inline QString SavedTitle()
{
    // Title and body of the message after a save that succeeded.
    return QCoreApplication::translate("Varnoth", "Saved");
}
inline QString SavedText()
{
    // Holds no marker, so it reads the same whatever was written.
    return QCoreApplication::translate("Varnoth", "Player data has been saved");
}
inline QString SaveFailedTitle()
{
    // Title shared by SaveFailedText and SaveRefusedText.
    return QCoreApplication::translate("Varnoth", "Not saved");
}
inline QString SaveFailedText()
{
    // %1 takes the failure's wording, set apart by blank lines; unlike SaveRefusedText, it asks
    // the user to try again.
    return QCoreApplication::translate(
        "Varnoth", "The player data could not be saved:\n\n%1\n\nEvery game file is either "
                   "as it was or fully saved. Your changes are still here; try again.");
}

inline QString SaveRefusedText()
{
    // For a failure that repeating cannot cure: it says so, where SaveFailedText invites another
    // try.
    return QCoreApplication::translate(
        "Varnoth", "The player data could not be saved:\n\n%1\n\nNo game file was changed, "
                   "and your changes are still here. Saving again will not help until that is "
                   "changed.");
}
// For count players (the numbers in %1); its English forms come with the program
// (host/texts_en.ts).
inline QString KeptPortraitsText(int count)
{
    // count is passed as the plural number, so the installed translation picks the form for it; %1
    // is not count but the list of player numbers, filled by the caller with arg. Without a
    // translation of this text, the English source comes back as it is, whatever count is.
    return QCoreApplication::translate(
        "Varnoth",
        "The portraits of players %1 were kept as they were: their working copies had gone "
        "missing, so the pictures loaded for them were lost. Their working copies have been "
        "made again from the portraits.",
        nullptr, count);
}
inline QString SaveUnfinishedTitle()
{
    // Title for SaveUnfinishedText.
    return QCoreApplication::translate("Varnoth", "Save not finished");
}
inline QString SaveUnfinishedText()
{
    // Unlike the other save failures, it says the save is completed later, at the next save or the
    // next opening of the game.
    return QCoreApplication::translate(
        "Varnoth", "The save could not be finished:\n\n%1\n\nOnce that is mended, the next "
                   "save, or the next time Varnoth opens this game, finishes it. Your changes "
                   "are still here.");
}

// One editor per game.
inline QString AlreadyOpenText()
{
    // %1 takes the folder. %2 follows the program's name with no space between, so it fits
    // LockHolder or LockHolderOfUser, which each begin with a space of their own.
    return QCoreApplication::translate(
        "Varnoth", "The game in %1 is already open in another Varnoth%2.\n\nClose that one "
                   "first: two editors on one game would destroy each other's work. Nothing "
                   "was changed.");
}
inline QString LockHolder()
{
    // %1 takes the process number and %2 the computer, in the caller's arg order.
    return QCoreApplication::translate("Varnoth", " (process %1 on %2)");
}
inline QString LockHolderOfUser()
{
    // %3, the user, comes first in the English, but arg fills by number, not by place: the
    // caller's first arg still lands in the process number.
    return QCoreApplication::translate("Varnoth", " of %3 (process %1 on %2)");
}
inline QString OpenUnseenText()
{
    // %1 folder, %2 user, %3 since when. Like OpenElsewhereText and unlike AlreadyOpenText, it
    // ends by inviting the user to open anyway.
    return QCoreApplication::translate(
        "Varnoth", "The game in %1 was opened by Varnoth on this computer (user %2, since %3), "
                   "whose process is gone, but its lock file is still held open: by an editor "
                   "this one cannot see (in a sandbox, say), or by another program.\n\nTwo "
                   "editors on one game would destroy each other's work. If no Varnoth has the "
                   "game open, open it anyway.");
}
inline QString LockUnreadableText()
{
    // %2, the owner of the lock file, appears twice, and one arg fills both.
    return QCoreApplication::translate(
        "Varnoth", "The game in %1 may be open in Varnoth by %2: its lock file belongs to them, "
                   "and you may not read it.\n\nAsk %2 to close the game, or to let you read "
                   "their files in this folder. Nothing was changed.");
}
inline QString LockInUseText()
{
    // Ends, like AlreadyOpenText, with nothing changed and no way to open anyway.
    return QCoreApplication::translate(
        "Varnoth", "Varnoth cannot open the game in %1: its lock file is still in use where it "
                   "was made, so Varnoth is still running there.\n\nClose that editor first. "
                   "Nothing was changed.");
}
inline QString OpenElsewhereText()
{
    // Four markers, by number: folder, computer, user, since when.
    return QCoreApplication::translate(
        "Varnoth", "The game in %1 is open in Varnoth on another computer, %2 (user %3), "
                   "since %4.\n\nTwo editors on one game would destroy each other's work. "
                   "If Varnoth is no longer running there (the computer was switched off, or "
                   "the editor ended without closing), open it anyway.");
}
inline QString OpenAnyway()
{
    // The ampersand makes O this button's mnemonic; the toolkit shows the caption without it.
    return QCoreApplication::translate("Varnoth", "&Open Anyway");
}
// At a save or a close: another editor opened the game anyway meanwhile.
inline QString TakenOverBy()
{
    // The two fillings for "held by %1" in the taken-over texts below: this one names the computer
    // (%1) and the user (%2) of the other editor.
    return QCoreApplication::translate("Varnoth", "Varnoth on %1 (user %2)");
}
inline QString TakenOverBySomeone()
{
    // The filling for when the other editor cannot be named.
    return QCoreApplication::translate("Varnoth", "another editor");
}
inline QString ReadOnlyGameText()
{
    // %1 takes the reason; it says editing goes on while saving is refused.
    return QCoreApplication::translate(
        "Varnoth", "This game cannot be saved as it is:\n\n%1\n\nYou can look at it and "
                   "edit it, but \"Save Attributes\" will not save until that is changed.");
}
// Work on the game's folder that takes long, said while it goes on.
inline QString SavingText()
{
    // %1 takes what is being saved; %2 and %3 a step and the number of steps.
    return QCoreApplication::translate("Varnoth", "Saving %1, %2 of %3");
}
inline QString OpeningText()
{
    // Same pattern as SavingText, used while a game is being opened.
    return QCoreApplication::translate("Varnoth", "Opening the game: %1, %2 of %3");
}
inline QString FolderWorkingText()
{
    // Holds no marker: it says only that work is going on.
    return QCoreApplication::translate("Varnoth", "Working in the game's folder");
}
inline QString FolderStalledText()
{
    // Tells the user that closing while waiting leaves the game either wholly saved or wholly as
    // before.
    return QCoreApplication::translate(
        "Varnoth", "The game's folder is not answering (a network folder?). Varnoth is waiting "
                   "for it; closing now leaves the game as it is: wholly saved or wholly as "
                   "before.");
}
inline QString CloseStalledText()
{
    // The closing counterpart of FolderStalledText: what is left behind goes at the next start.
    return QCoreApplication::translate(
        "Varnoth", "The game's folder is not answering: the working copies and the lock are "
                   "left as they are, and go at the next start. No game file was changed.");
}

// Drafts: the work of a session that ended unsaved, offered back at the next start.
inline QString DraftOfferTitle()
{
    // Title for DraftOfferText.
    return QCoreApplication::translate("Varnoth", "Unsaved changes");
}
inline QString DraftOfferText()
{
    // %1 takes when the changes were last made, %2 the list of them; the two buttons it names are
    // DraftRestore and DraftDiscard.
    return QCoreApplication::translate(
        "Varnoth", "Varnoth kept changes to this game that were not saved, last made %1:\n\n%2"
                   "\n\nRestore puts them back into the editor; nothing is saved until you "
                   "save. Discard removes them.");
}
inline QString DraftChangedSinceText()
{
    // An extra warning for a draft older than the game's files now.
    return QCoreApplication::translate(
        "Varnoth", "The game's files have changed since then (saved by another editor, or "
                   "copied over): restoring puts these values over them.");
}
inline QString DraftPlayerLine()
{
    // %1 takes a player number and %2 that player's kept parts, worded by the texts from DraftName
    // to DraftPicture.
    return QCoreApplication::translate("Varnoth", "Player %1: %2");
}
inline QString DraftRestore()
{
    // R and D are the mnemonics of the offer's two buttons; they must stay different within that
    // one dialog.
    return QCoreApplication::translate("Varnoth", "&Restore");
}
inline QString DraftDiscard()
{
    return QCoreApplication::translate("Varnoth", "&Discard");
}
inline QString DraftNotRestoredText()
{
    // %1 takes the pictures that could not be restored.
    return QCoreApplication::translate(
        "Varnoth", "These pictures of the kept changes could not be put back:\n\n%1");
}
// The parts of a player a draft may hold, as the offer lists them.
inline QString DraftName()
{
    // Lower case because each is set into the middle of a DraftPlayerLine.
    return QCoreApplication::translate("Varnoth", "name");
}
inline QString DraftDescription()
{
    return QCoreApplication::translate("Varnoth", "description");
}
inline QString DraftStrength()
{
    return QCoreApplication::translate("Varnoth", "strength");
}
inline QString DraftWeakness()
{
    return QCoreApplication::translate("Varnoth", "weakness");
}
inline QString DraftPower()
{
    return QCoreApplication::translate("Varnoth", "special power");
}
inline QString DraftPowerName()
{
    return QCoreApplication::translate("Varnoth", "power name");
}
inline QString DraftPicture()
{
    return QCoreApplication::translate("Varnoth", "picture");
}

inline QString SaveTakenOverText()
{
    // Used at a save: %1 takes TakenOverBy or TakenOverBySomeone.
    return QCoreApplication::translate(
        "Varnoth", "This game is now held by %1, which opened it after it was opened here. "
                   "No game file was changed.\n\nYour changes here cannot be "
                   "saved while the other editor holds the game.");
}
inline QString NotWrittenTakenOverText()
{
    // Where SaveTakenOverText speaks of a whole save, this one says only that nothing was written.
    return QCoreApplication::translate(
        "Varnoth", "Nothing was written: this game is now held by %1, which opened it after it "
                   "was opened here, and its folder is that editor's to write now.");
}
inline QString CloseTakenOverText()
{
    // Used at a close: the working copies and the lock stay where they are.
    return QCoreApplication::translate(
        "Varnoth", "This game is now held by %1, which opened it after it was opened here: "
                   "its working copies and lock were left as they are.");
}
inline QString FolderNotWritableText()
{
    // %1 takes the folder, %2 the system's reason, set in parentheses as a paragraph of its own.
    return QCoreApplication::translate(
        "Varnoth", "Varnoth cannot open the game in %1: the folder cannot be written to, and "
                   "Varnoth keeps its working copies of the portraits and its lock there while "
                   "it runs.\n\n(%2)\n\nOpen a copy of the game in a folder of yours, or ask "
                   "the folder's owner. No game file was changed.");
}
inline QString LockFailedText()
{
    // %1 takes the folder, %2 the reason the lock could not be taken.
    return QCoreApplication::translate(
        "Varnoth", "Varnoth cannot open the game in %1: it cannot take its lock there:\n\n%2"
                   "\n\nIf something other than Varnoth's own lock file is in its place, "
                   "remove it; otherwise check that the folder can be written to. No game file "
                   "was changed.");
}

// Command line and opening a game.
inline QString CommandDescription()
{
    // The line break is part of the text itself, so it is kept wherever the text is printed.
    return QCoreApplication::translate(
        "Varnoth", "Edits the eight player characters of a war game: the roster in\n"
                   "players.dat and the portraits player1.bmp to player8.bmp.");
}
inline QString FolderArgumentHelp()
{
    // Says that without an argument the starting folder is used.
    return QCoreApplication::translate(
        "Varnoth", "The game's folder. Without it, the folder Varnoth is started in.");
}
inline QString AskOptionHelp()
{
    // Names the argument GAME_FOLDER, so it reads right only beside a usage line that calls it by
    // that name.
    return QCoreApplication::translate(
        "Varnoth", "Without GAME_FOLDER, ask for the game's folder in a dialog (as the "
                   "desktop menu does).");
}
inline QString HelpOptionHelp()
{
    // Help texts for the two options that end the program once they have printed.
    return QCoreApplication::translate("Varnoth", "Show this help and end.");
}
inline QString VersionOptionHelp()
{
    return QCoreApplication::translate("Varnoth", "Show the version and end.");
}
inline QString TooManyArguments()
{
    // Given when more than one folder is named on the command line.
    return QCoreApplication::translate("Varnoth", "Only one game folder can be given.");
}
inline QString EmptyFolderArgument()
{
    // Given when the folder named is an empty string.
    return QCoreApplication::translate("Varnoth", "The game folder given is an empty name.");
}
inline QString TryHelp()
{
    // %1 is filled by the caller and quoted together with --help as a command to run.
    return QCoreApplication::translate("Varnoth", "Try '%1 --help' for more information.");
}
inline QString FolderDialogTitle()
{
    // Title of the dialog that asks for the folder.
    return QCoreApplication::translate("Varnoth", "Open a Game Folder");
}
inline QString NoSuchFolder()
{
    // NoSuchFolder, NotAFolder, FileNotFolder and FolderNotEntered each word one reason a chosen
    // path cannot be opened as a game's folder.
    return QCoreApplication::translate("Varnoth", "There is no such folder.");
}
inline QString NotAFolder()
{
    return QCoreApplication::translate("Varnoth", "It is not a folder.");
}
inline QString FileNotFolder()
{
    // %1 takes the folder that holds the file, offered as the one the user meant.
    return QCoreApplication::translate(
        "Varnoth", "It is a file, not a game's folder; the folder that holds it is %1.");
}
inline QString FolderNotEntered()
{
    // %1 takes the reason; the text adds its own full stop after it.
    return QCoreApplication::translate("Varnoth", "The folder cannot be opened: %1.");
}

// Failures.
inline QString StartFailedText()
{
    // %1 takes the folder, %2 the failure's wording.
    return QCoreApplication::translate(
        "Varnoth", "Varnoth cannot open the game in %1:\n\n%2\n\nNo game file was changed.");
}
inline QString NoGameText()
{
    // Names the same files as CommandDescription: players.dat and the eight portraits.
    return QCoreApplication::translate(
        "Varnoth", "There is no game in %1: the folder holds no players.dat.\n\nOpen the "
                   "folder that holds the game's players.dat and its portraits player1.bmp "
                   "to player8.bmp.");
}
inline QString StartUnfinishedText()
{
    // Unlike StartFailedText, it promises that the unfinished save is completed on the next
    // opening.
    return QCoreApplication::translate(
        "Varnoth", "Varnoth cannot open the game in %1: its last save could not be "
                   "finished.\n\n%2\n\nMend what stops it, then open the game again: "
                   "Varnoth finishes the save before anything else.");
}
inline QString NoDisplayText()
{
    // NoDisplayText and UnreachableDisplayText begin in lower case, as MissingPluginText and
    // UnknownPluginText do: all four word the same failure, that there is no display.
    return QCoreApplication::translate(
        "Varnoth", "no display to show the editor on (DISPLAY or WAYLAND_DISPLAY is not set)");
}
inline QString UnreachableDisplayText()
{
    return QCoreApplication::translate(
        "Varnoth", "no display to show the editor on (the window system could not be started)");
}
inline QString FatalText()
{
    // %1 takes the error's wording before the program closes.
    return QCoreApplication::translate(
        "Varnoth", "Varnoth has met an error it cannot recover from and will close:\n\n%1");
}
inline QString CloseFailedText()
{
    // %1 takes the working copies that could not be deleted.
    return QCoreApplication::translate(
        "Varnoth", "These working copies could not be deleted:\n\n%1\n\nDelete them by hand.");
}

// Picture chooser.
inline QString ChooserTitle()
{
    // Texts of the picture chooser: title and its two buttons.
    return QCoreApplication::translate("Varnoth", "Load Picture");
}
inline QString LoadButton()
{
    return QCoreApplication::translate("Varnoth", "Load");
}
inline QString CancelButton()
{
    return QCoreApplication::translate("Varnoth", "Cancel");
}
inline QString SizeHint()
{
    // The size is only advised here; nothing in this text enforces it.
    return QCoreApplication::translate(
        "Varnoth",
        "Pictures should be 80x80 pixels.  If they aren't, they will probably look pretty bad.");
}
inline QString NoFileSelected()
{
    // Points to the file list on the right and to the Load button by name, so it stays true only
    // while the dialog keeps both.
    return QCoreApplication::translate("Varnoth", "No picture is selected. Pick a file in "
                                                  "the list on the right, then click Load.");
}
inline QString LoadFailedText()
{
    // %1 takes the failure's wording.
    return QCoreApplication::translate("Varnoth", "The picture could not be loaded:\n\n%1");
}
inline QString DriveFailedText()
{
    // %1 takes the drive that could not be read.
    return QCoreApplication::translate(
        "Varnoth", "%1 cannot be read. Check that the drive is present and try again.");
}

// Accessible names of controls without a caption.
inline QString NameBoxName()
{
    // Accessible names for controls with no caption of their own.
    return QCoreApplication::translate("Varnoth", "Player name");
}
inline QString DescriptionBoxName()
{
    return QCoreApplication::translate("Varnoth", "Description");
}
inline QString PowerNameBoxName()
{
    return QCoreApplication::translate("Varnoth", "Power name");
}
// What each text box holds, as its tooltip and accessible description say (%1: its limit).
inline QString NameBoxPurpose()
{
    // %1 takes the box's limit, filled with arg; the same holds for the two purposes after it.
    return QCoreApplication::translate("Varnoth", "The player's name, up to %1 characters");
}
inline QString DescriptionBoxPurpose()
{
    return QCoreApplication::translate("Varnoth", "The player's description, up to %1 characters");
}
inline QString PowerNameBoxPurpose()
{
    return QCoreApplication::translate(
        "Varnoth", "The name of the player's special power, up to %1 characters");
}
inline QString PortraitName()
{
    // Accessible name of the portrait.
    return QCoreApplication::translate("Varnoth", "Portrait");
}
inline QString PlayerButtonName()
{
    // %1 takes the player number.
    return QCoreApplication::translate("Varnoth", "Player %1");
}
inline QString AttributesFrameName()
{
    // Accessible names of a frame and of the chooser's three lists.
    return QCoreApplication::translate("Varnoth", "Attributes");
}
inline QString DriveListName()
{
    return QCoreApplication::translate("Varnoth", "Drive");
}
inline QString FolderListName()
{
    return QCoreApplication::translate("Varnoth", "Folders");
}
inline QString FileListName()
{
    return QCoreApplication::translate("Varnoth", "Picture files");
}

// The window system, when the toolkit cannot start it for want of a plugin (%1: the
// plugin's name, %2: the Debian package that brings it).
inline QString MissingPluginText()
{
    // Starts in lower case like NoDisplayText: the same failure with its cause, here a missing
    // window-system plugin.
    return QCoreApplication::translate(
        "Varnoth", "no display to show the editor on (the toolkit's window-system plugin "
                   "\"%1\" is missing: install the package %2)");
}
inline QString UnknownPluginText()
{
    // %1 takes the requested plugin, which the toolkit does not have.
    return QCoreApplication::translate(
        "Varnoth", "no display to show the editor on (the toolkit has no window-system "
                   "plugin \"%1\")");
}

} // namespace texts
