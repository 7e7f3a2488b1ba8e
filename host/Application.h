#pragma once

#include <QApplication>

#include <exception>
#include <functional>

namespace host {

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
