// SIGINT and SIGTERM as a request to stop: the handler only writes a byte into a pipe, and the event
// loop turns it into stopRequested(), so the run stops at its next frame and closes its files.
#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace quorin::acquire {

class StopSignals : public QObject {
    Q_OBJECT
public:
    StopSignals(); // one at a time; the previous handlers come back with its destruction
    ~StopSignals() override;

    bool requested() const { return requested_; }

signals:
    void stopRequested();

private:
    QSocketNotifier* notifier_ = nullptr;
    bool requested_ = false;
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
};

} // namespace quorin::acquire
