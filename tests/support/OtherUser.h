#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// Someone other than the test runner: CI runs as root, so a second user, or the user
// running the editor in a shared folder, is a forked child that drops to an unprivileged
// uid for good. Numeric ids need no entry in /etc/passwd.
struct User
{
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups; // supplementary groups
};

inline const User Player{40001, 40001, {}};   // runs the editor
inline const User Stranger{40002, 40002, {}}; // shares the folder

bool runningAsRoot();

// Runs body in a forked child as user (or as the runner, for nullptr) and gives back what
// it returned; "child failed: ..." when it could not run or died. When body calls the
// pause it is given, the child waits while the parent runs meanwhile (as the runner): what
// someone else does while the editor runs.
using Pause = std::function<void()>;
std::string runAs(const User *user, const std::function<std::string(const Pause &)> &body,
                  const std::function<void()> &meanwhile = {});
