/*
 * Applies the save rules to a FileStatus gathered elsewhere, checking in a fixed order, so each
 * refusal names the first problem found.
 */
#include "folder/ReplaceRule.h"

std::optional<FileError> replaceRefusal(const std::filesystem::path &name, const FileStatus &status,
                                        unsigned user)
{
    using Problem = FileError::Problem;
    // Checked before existence: a link leading out is refused even where nothing is at its end.
    if (status.leadsOut)
        return FileError::linkOut(name, status.pointsTo);
    if (!status.exists)
        return std::nullopt;
    if (!status.regular)
        return FileError::notAFile(name, status.kind);
    if (status.mountPoint)
        return FileError::unreplaceable(name, Problem::MountPoint);
    if (status.immutable)
        return FileError::unreplaceable(name, Problem::Immutable);
    if (status.appendOnly)
        return FileError::unreplaceable(name, Problem::AppendOnly);
    // The write bits are checked besides writable, so a file with mode 0444 is refused even where
    // the status calls it writable.
    if (!status.writable || (status.metadata.mode & 0222) == 0)
        return FileError::unreplaceable(name, Problem::ReadOnly);
    // Unlike takenRefusal, user 0 gets no exemption from the sticky rule here.
    if (status.inStickyFolder && status.metadata.owner != user && status.folderOwner != user)
        return FileError::unreplaceable(name, Problem::NotYours);
    return std::nullopt;
}

std::optional<FileError> takenRefusal(const std::filesystem::path &name, const FileStatus &status,
                                      unsigned user)
{
    // The name's own entry counts, a link too (the editor's own names are never followed);
    // root may replace anything, the kernel's sticky rule is for everyone else.
    if (status.entryExists && status.entryInStickyFolder && user != 0 &&
        status.entryOwner != user && status.entryFolderOwner != user)
        return FileError::taken(name, status.entryOwner);
    return std::nullopt;
}
