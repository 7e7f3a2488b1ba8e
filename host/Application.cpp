/*
 * Catches every exception escaping an event's delivery: onFailure gets it when set, else the event
 * loop exits with EXIT_FAILURE.
 */
#include "host/Application.h"

#include <cstdlib>

namespace host {

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (onFailure)
            onFailure(std::current_exception());
        else
            QCoreApplication::exit(EXIT_FAILURE);
        // The failed event counts as unhandled.
        return false;
    }
}

} // namespace host
