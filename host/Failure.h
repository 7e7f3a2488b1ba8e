#pragma once

#include <QApplication>

#include <exception>
#include <functional>

namespace host {

// Wraps a handler taking Args so that no failure inside it goes further than onFailure:
// no exception ever crosses back into the event loop.
template <typename... Args, typename Handler, typename OnFailure>
auto guarded(Handler handler, OnFailure onFailure)
{
    return [handler = std::move(handler), onFailure = std::move(onFailure)](Args... args) {
        try {
            handler(args...);
        } catch (...) {
            onFailure(std::current_exception());
        }
    };
}

// The application, with a net under every event delivery: a failure that escapes a
// handler goes to onFailure.
class Application : public QApplication
{
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    std::function<void(std::exception_ptr)> onFailure;
};

} // namespace host
