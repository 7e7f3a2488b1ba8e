/*
 * Reports a fatal failure at most once: it shows the fatal message, runs the cleanup set by
 * setFatalCleanup, and asks the event loop to exit with a failure status. Application::notify
 * catches any exception that escapes an event's delivery, turns it into text with describe, and
 * reports it as fatal.
 */
#include "host/Failure.h"

#include "host/MessageBox.h"
#include "host/Texts.h"

#include <cstdlib>

namespace host {

namespace {

std::function<void()> &cleanupAction()
{
    static std::function<void()> action;
    return action;
}

bool failed = false;

} // namespace

void setFatalCleanup(std::function<void()> cleanup)
{
    cleanupAction() = std::move(cleanup);
}

bool hasFailedFatally()
{
    return failed;
}

QString describe(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("an unknown failure");
    }
}

void reportFatal(const QString &what)
{
    // A second failure is dropped, such as one raised while the message box runs its own event
    // loop or during cleanup, so the message is shown only once.
    if (failed)
        return;
    failed = true;
    try {
        showMessage(nullptr, texts::MainTitle, texts::FatalText.arg(what));
        if (cleanupAction())
            cleanupAction()();
    } catch (...) {
        // Ending is all that is left to do.
    }
    QCoreApplication::exit(EXIT_FAILURE);
}

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportFatal(describe(std::current_exception()));
        return false;
    }
}

} // namespace host
