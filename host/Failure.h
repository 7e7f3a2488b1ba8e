#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

namespace host {

// The last net for failures nobody expected: a message box names the failure, the
// cleanup runs (the working copies are removed), and the program ends with a non-zero
// status. No exception ever crosses back into the event loop.
void reportFatal(const QString &what);
void setFatalCleanup(std::function<void()> cleanup);
// True once reportFatal has run; handlers do nothing more after that.
bool hasFailedFatally();
// The text of any exception, for messages.
QString describe(std::exception_ptr failure);

// Wraps a handler taking Args so that a failure inside it ends in reportFatal.
template <typename... Args, typename Handler> auto guarded(Handler handler)
{
    return [handler = std::move(handler)](Args... args) {
        if (hasFailedFatally())
            return;
        try {
            handler(args...);
        } catch (...) {
            reportFatal(describe(std::current_exception()));
        }
    };
}

// The application, with a net under every event delivery.
class Application : public QApplication
{
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace host
