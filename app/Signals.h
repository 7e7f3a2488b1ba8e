#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGHUP and SIGINT (a desktop logout, a closed terminal, Ctrl+C) as a Qt signal
// from the event loop: the handler only writes a byte into a socket pair, and a notifier
// reads it, so no Qt call ever runs inside the signal handler.
class EndRequests : public QObject
{
    Q_OBJECT

public:
    explicit EndRequests(QObject *parent = nullptr);
    ~EndRequests() override;

signals:
    void requested(int signal);

private:
    void receive();

    QSocketNotifier *notifier_ = nullptr;
};
