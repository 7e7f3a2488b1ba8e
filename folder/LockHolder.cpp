/*
 * Builds, writes and reads the text that says who holds the game lock, and judges a lock that was
 * found. LockSite::here gathers this process's identity: host, machine and boot ids, user, pid and
 * its start, the time and a random token. encodeLockHolder writes it as a heading and key=value
 * lines, decodeLockHolder parses it back and refuses anything malformed, and judgeLock decides
 * from the decoded holder, the flock seen and runsHere's answer whether the lock is held here,
 * elsewhere, unseen or free.
 */
#include "folder/LockHolder.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <sstream>

#include <pwd.h>
#include <signal.h>
#include <sys/random.h>
#include <unistd.h>

namespace {

constexpr std::string_view Heading = "Varnoth lock";
constexpr std::size_t FieldLimit = 64;

// A value fit to show the user: 1 to 64 bytes and no control byte; bytes of 0x80 and above pass,
// so UTF-8 names are kept.
bool isShowable(std::string_view value)
{
    if (value.empty() || value.size() > FieldLimit)
        return false;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

// The whole text must be the number: from_chars refuses "", " 5" and "+5", "12x" stops short of
// the end, and "-3" parses but is refused as negative.
template <typename Number> std::optional<Number> numberIn(std::string_view text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

// An empty string where the file cannot be opened or read.
std::string firstLineOf(const char *file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Field 22 of /proc/PID/stat: the process's start in clock ticks since boot. The command
// name before it may hold spaces and parentheses, so fields are counted after the last ')'.
long long processStartOf(long pid)
{
    const std::string stat = firstLineOf(("/proc/" + std::to_string(pid) + "/stat").c_str());
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    // Counting starts at 3 because the pid and the bracketed command name are fields 1 and 2: in
    // "7 (a b) S 1 ...", the "S" after the last ')' is field 3. A missing or unreadable start
    // gives 0.
    for (int number = 3; fields >> field; ++number) {
        if (number == 22)
            return numberIn<long long>(field).value_or(0);
    }
    return 0;
}

std::string randomToken()
{
    static const char digits[] = "0123456789abcdef";
    std::uint64_t value = 0;
    if (::getrandom(&value, sizeof value, 0) != sizeof value)
        value = std::random_device{}();
    std::string token;
    // Sixteen lowercase hex digits, the lowest four bits of value first.
    for (int i = 0; i < 16; ++i, value >>= 4)
        token += digits[value & 0xF];
    return token;
}

bool runsHere(long pid, long long processStart)
{
    // kill(-1) would ask about every process; a start unknown proves nothing; this very
    // process is no other editor (a lock naming it was planted, or is its own).
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max() || processStart <= 0 ||
        pid == ::getpid())
        return false;
    // Signal 0 only asks whether the process exists; EPERM means it exists but belongs to another
    // user, so it still counts as running.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    // A process id is used again once its process is gone: the start tells them apart.
    return processStartOf(pid) == processStart;
}

} // namespace

std::string thisMachine()
{
    for (const char *file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        const std::string line = firstLineOf(file);
        if (isShowable(line))
            return line;
    }
    return {};
}

std::string encodeLockHolder(const LockHolder &holder)
{
    // Each field ends in '\n', so the text always ends in one, as decodeLockHolder requires.
    std::string text(Heading);
    text += "\nhost=" + holder.host + "\nmachine=" + holder.machine + "\nboot=" + holder.boot +
            "\nuser=" + holder.user + "\npid=" + std::to_string(holder.pid) +
            "\nprocess-start=" + std::to_string(holder.processStart) +
            "\nsince=" + std::to_string(holder.since) + "\ntoken=" + holder.token + "\n";
    return text;
}

std::optional<LockHolder> decodeLockHolder(std::string_view text)
{
    if (!text.starts_with(Heading) || !text.ends_with('\n'))
        return std::nullopt;
    std::map<std::string, std::string, std::less<>> fields;
    std::size_t at = Heading.size();
    // The heading must be followed directly by a newline: "Varnoth lockX" is refused.
    if (text.substr(at, 1) != "\n")
        return std::nullopt;
    ++at;
    while (at < text.size()) {
        // The text ends in '\n', so a newline is always found here and end never runs past the
        // text.
        const std::size_t end = text.find('\n', at);
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        // A key given twice keeps its first value, since emplace does not overwrite.
        fields.emplace(std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
    }
    const auto field = [&](std::string_view key) -> std::string {
        const auto found = fields.find(key);
        return found == fields.end() ? std::string() : found->second;
    };
    LockHolder holder;
    holder.host = field("host");
    holder.machine = field("machine");
    holder.boot = field("boot");
    holder.user = field("user");
    holder.token = field("token");
    const auto pid = numberIn<long>(field("pid"));
    const auto start = numberIn<long long>(field("process-start"));
    const auto since = numberIn<std::int64_t>(field("since"));
    // host, user and token must be showable; boot and machine may be absent but not malformed; pid
    // must be a nonzero non-negative number, and process-start and since must parse.
    if (!isShowable(holder.host) || !isShowable(holder.user) || !isShowable(holder.token) ||
        (!holder.boot.empty() && !isShowable(holder.boot)) ||
        (!holder.machine.empty() && !isShowable(holder.machine)) || !pid || *pid == 0 || !start ||
        !since)
        return std::nullopt;
    holder.pid = *pid;
    holder.processStart = *start;
    holder.since = *since;
    return holder;
}

LockSite LockSite::here()
{
    LockSite site;
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    site.self.host = host;
    site.self.boot = firstLineOf("/proc/sys/kernel/random/boot_id");
    site.self.machine = thisMachine();
    const uid_t uid = ::geteuid();
    const struct passwd *account = ::getpwuid(uid);
    site.self.user =
        account && isShowable(account->pw_name) ? account->pw_name : std::to_string(uid);
    site.self.pid = ::getpid();
    site.self.processStart = processStartOf(::getpid());
    site.self.since = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
    site.self.token = randomToken();
    if (!isShowable(site.self.host))
        site.self.host = "unnamed";
    site.isRunning = runsHere;
    return site;
}

LockState judgeLock(const std::optional<LockHolder> &found, const LockHolder &self,
                    FileLockSeen fileLock, bool running)
{
    // No readable holder: only a flock held by another process keeps the lock; otherwise it is
    // free.
    if (!found)
        return fileLock == FileLockSeen::Held ? LockState::HeldUnseen : LockState::Free;
    // The computer by its installation's identity where both say it: a host name is shared,
    // and this one may have been renamed.
    const bool machinesKnown = !found->machine.empty() && !self.machine.empty();
    const bool thisComputer =
        machinesKnown ? found->machine == self.machine : found->host == self.host;
    if (!thisComputer)
        return LockState::HeldElsewhere;
    if (found->boot != self.boot)
        // Started again since: every editor of before ended. Without the identity, a
        // namesake cannot be told from this computer: asked about.
        return machinesKnown ? LockState::Free : LockState::HeldElsewhere;
    if (running)
        return LockState::HeldHere;
    return fileLock == FileLockSeen::Held ? LockState::HeldUnseen : LockState::Free;
}
