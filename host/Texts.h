#pragma once

#include <QString>

// Every text the windows show, in one place. Captions of the code tables live with the
// tables in the roster.
namespace texts {

// Main window.
inline const QString MainTitle = QStringLiteral("Varnoth");
inline const QString StrengthButton = QStringLiteral("Strength");
inline const QString WeaknessButton = QStringLiteral("Weakness");
inline const QString PowerButton = QStringLiteral("Power");
inline const QString SaveButton = QStringLiteral("Save Attributes");
inline const QString ChangeButton = QStringLiteral("Change");
inline const QString PictureFrame = QStringLiteral("Picture");
inline const QString PlayerLabelPrefix = QStringLiteral("Player #");
// Design texts, replaced at start-up before the window is shown.
inline const QString NameDesignText = QStringLiteral("Player name");
inline const QString DescriptionDesignText = QStringLiteral("Player description");
inline const QString PowerNameDesignText = QStringLiteral("Power name");

// Save.
inline const QString SavedTitle = QStringLiteral("Saved");
inline const QString SavedText = QStringLiteral("Player data has been saved");
inline const QString SaveFailedTitle = QStringLiteral("Not saved");
inline const QString SaveFailedText =
    QStringLiteral("The player data could not be saved:\n\n%1\n\nEvery game file is either "
                   "as it was or fully saved. Your changes are still here; try again.");

// Failures.
inline const QString StartFailedText =
    QStringLiteral("Varnoth cannot start:\n\n%1\n\nNo game file was changed.");
inline const QString FatalText =
    QStringLiteral("Varnoth has met an error it cannot recover from and will close:\n\n%1");
inline const QString CloseFailedText = QStringLiteral("%1\n\nDelete them by hand.");

// Picture chooser.
inline const QString ChooserTitle = QStringLiteral("Load Picture");
inline const QString LoadButton = QStringLiteral("Load");
inline const QString CancelButton = QStringLiteral("Cancel");
inline const QString SizeHint = QStringLiteral(
    "Pictures should be 80x80 pixels.  If they aren't, they will probably look pretty bad.");
inline const QString NoFileSelected = QStringLiteral("No picture is selected. Pick a file in "
                                                     "the list on the right, then click Load.");
inline const QString LoadFailedText = QStringLiteral("The picture could not be loaded:\n\n%1");
inline const QString DriveFailedText =
    QStringLiteral("%1 cannot be read. Check that the drive is present and try again.");

// Accessible names of controls without a caption.
inline const QString NameBoxName = QStringLiteral("Player name");
inline const QString DescriptionBoxName = QStringLiteral("Description");
inline const QString PowerNameBoxName = QStringLiteral("Power name");
inline const QString PortraitName = QStringLiteral("Portrait");
inline const QString PlayerButtonName = QStringLiteral("Player %1");
inline const QString AttributesFrameName = QStringLiteral("Attributes");
inline const QString DriveListName = QStringLiteral("Drive");
inline const QString FolderListName = QStringLiteral("Folders");
inline const QString FileListName = QStringLiteral("Picture files");

} // namespace texts
