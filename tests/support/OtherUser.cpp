/*
 * Runs a function in a forked child, either as the runner or with the given user's ids dropped for
 * good, and returns what it said. Two pipes connect them. The child sends one "P" per pause and
 * waits for a resume byte, then sends "A" followed by its answer. The parent runs meanwhile at
 * each pause, then reads the answer until the child closes its end.
 */
#include "OtherUser.h"

#include <exception>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void writeAll(int fd, const std::string &bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

std::string runAs(const User *user, const std::function<std::string(const Pause &)> &body,
                  const std::function<void()> &meanwhile)
{
    // answer: child to parent, the answer after one byte per pause; resume: parent to child.
    int answer[2], resume[2];
    // Failures come back as "child failed: ..." strings rather than exceptions.
    if (::pipe(answer) != 0 || ::pipe(resume) != 0)
        return "child failed: no pipe";
    const pid_t child = ::fork();
    if (child < 0)
        return "child failed: no fork";
    if (child == 0) {
        ::close(answer[0]);
        ::close(resume[1]);
        const Pause pause = [&] {
            writeAll(answer[1], "P");
            char byte;
            [[maybe_unused]] const auto n = ::read(resume[0], &byte, 1);
        };
        std::string said = "A";
        // Groups and gid must change before uid, because once uid is dropped the child can no
        // longer change them.
        if (user && (::setgroups(user->groups.size(), user->groups.data()) != 0 ||
                     ::setresgid(user->gid, user->gid, user->gid) != 0 ||
                     ::setresuid(user->uid, user->uid, user->uid) != 0)) {
            said += "child failed: could not become the user";
        } else {
            try {
                said += body(pause);
            } catch (const std::exception &e) {
                said += std::string("child failed: ") + e.what();
            } catch (...) {
                said += "child failed: an exception";
            }
        }
        writeAll(answer[1], said);
        ::_exit(0); // nothing of the parent's (QtTest's, the temporary folders') runs here
    }
    ::close(answer[1]);
    ::close(resume[0]);
    std::string said;
    char byte;
    // The first byte that is not 'P', normally the 'A', ends the loop and is left out of the
    // answer.
    while (::read(answer[0], &byte, 1) == 1 && byte == 'P') {
        if (meanwhile)
            meanwhile();
        writeAll(resume[1], "R");
    }
    char buffer[4096];
    // End of file arrives when the child exits, because the parent has already closed its own copy
    // of the write end.
    for (ssize_t n; (n = ::read(answer[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    ::close(answer[0]);
    ::close(resume[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // An empty answer is valid only if the 'A' arrived; otherwise the child died before it could
    // answer.
    if (!WIFEXITED(status) || (said.empty() && byte != 'A'))
        return "child failed: it died";
    return said;
}
