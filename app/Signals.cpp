#include "app/Signals.h"

#include "host/FolderWorker.h"

#include <QSocketNotifier>

#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace {

int pipeEnds[2] = {-1, -1};
constexpr int Handled[] = {SIGTERM, SIGHUP, SIGINT};

void onSignal(int number)
{
    const unsigned char byte = static_cast<unsigned char>(number);
    // Only async-signal-safe calls here; a full pipe means an end is already on its way.
    [[maybe_unused]] const auto written = ::write(pipeEnds[0], &byte, 1);
    // Within a second, whatever waits on the folder (host::endWithin).
    host::endAfter(host::EndWait);
}

} // namespace

EndRequests::EndRequests(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0)
        return; // the signals then end the program as they would without us
    notifier_ = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    host::endWithin(std::chrono::milliseconds(0)); // the end's handler in place, nothing armed
    connect(notifier_, &QSocketNotifier::activated, this, &EndRequests::receive);
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : Handled)
        ::sigaction(number, &action, nullptr);
}

EndRequests::~EndRequests()
{
    if (!notifier_)
        return;
    for (int number : Handled)
        std::signal(number, SIG_DFL);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void EndRequests::receive()
{
    unsigned char byte = 0;
    while (::read(pipeEnds[1], &byte, 1) == 1)
        emit requested(byte);
}
