#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

// A failure a user can act on: which file, what was being done, and why.
// Its message reads like "players.dat: could not be written: No space left on device".
class FileError : public std::runtime_error
{
public:
    explicit FileError(const std::string &message) : std::runtime_error(message) {}

    // From the C library's errno value of the failed call.
    static FileError fromErrno(const std::filesystem::path &file, const std::string &action,
                               int error);
    static FileError withReason(const std::filesystem::path &file, const std::string &action,
                                const std::string &reason);
};
