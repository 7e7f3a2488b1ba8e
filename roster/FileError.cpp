/*
 * Builds FileError messages of the form "file: action: reason", with the reason taken from the
 * system's text for an errno value.
 */
#include "roster/FileError.h"

#include <system_error>

FileError FileError::fromErrno(const std::filesystem::path &file, const std::string &action,
                               int error)
{
    // An errno of 0 has no system text, so "unknown error" is used.
    const std::string reason =
        error != 0 ? std::generic_category().message(error) : std::string("unknown error");
    return withReason(file, action, reason);
}

FileError FileError::withReason(const std::filesystem::path &file, const std::string &action,
                                const std::string &reason)
{
    return FileError(file.string() + ": " + action + ": " + reason);
}
