/*
 * Start-up timing: marks are appended to a vector in call order, and shares are summed by name in
 * a map. table() prints the gaps between marks in order, then the shares.
 */
#include "app/StartupTrace.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include <unistd.h>

namespace startupTrace {

namespace {

// Set only by begin(); before that call, every mark and share is dropped.
bool on = false;
struct Mark
{
    const char *phase;
    double at; // ms on CLOCK_MONOTONIC
};
std::vector<Mark> &marks()
{
    static std::vector<Mark> all;
    return all;
}
std::map<std::string, double> &shares()
{
    static std::map<std::string, double> all;
    return all;
}

double now(clockid_t clock)
{
    timespec ts{};
    ::clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// When the process started, on the monotonic clock: the kernel gives it in clock ticks
// since boot (field 22 of /proc/self/stat), so it is good to a tick (10 ms).
double processStart()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The name is in parentheses and may itself hold ')'. Skipping the last ')' and its space
    // starts the stream at field 3.
    const std::size_t end = text.rfind(')'); // the name may hold spaces
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    // Reads fields 3 to 22, leaving the 22nd (start time in ticks) in field. A short file leaves
    // the last field read.
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    const double sinceBoot =
        std::strtod(field.c_str(), nullptr) * 1e3 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    // With 100 ticks a second and 5000 ticks: 50000 ms after boot. If boot time now reads 60000,
    // the start lies 10000 ms back on the monotonic clock.
    return now(CLOCK_MONOTONIC) - (now(CLOCK_BOOTTIME) - sinceBoot);
}

} // namespace

void begin()
{
    on = std::getenv("VARNOTH_STARTUP_TRACE") != nullptr;
    if (!on)
        return;
    marks().push_back({"process start", processStart()});
    mark("main");
}

bool isOn()
{
    return on;
}

void mark(const char *phase)
{
    if (on)
        marks().push_back({phase, now(CLOCK_MONOTONIC)});
}

void addTo(const char *share, double milliseconds)
{
    if (on)
        shares()[share] += milliseconds;
}

std::string table()
{
    // Fewer than two marks (tracing off, or nothing marked) gives no table.
    if (marks().size() < 2)
        return {};
    const double whole = marks().back().at - marks().front().at;
    std::string text = "start-up phase                          ms   share\n";
    char line[128];
    for (std::size_t i = 1; i < marks().size(); ++i) {
        const double ms = marks()[i].at - marks()[i - 1].at;
        // Each share is of the span from process start to the last mark: 30 ms of 120 prints
        // 25.0%.
        std::snprintf(line, sizeof line, "%-34s %7.2f  %5.1f%%\n", marks()[i].phase, ms,
                      100 * ms / whole);
        text += line;
    }
    std::snprintf(line, sizeof line, "%-34s %7.2f\n", "process start to first paint", whole);
    text += line;
    // The map lists shares by name. They are parts of the phases above, not extra rows of the
    // percentages.
    for (const auto &[share, ms] : shares()) {
        std::snprintf(line, sizeof line, "  of which %-24s %7.2f\n", share.c_str(), ms);
        text += line;
    }
    return text;
}

} // namespace startupTrace
