#pragma once

#include <QObject>

class QSocketNotifier;

namespace shell {

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the window's thread (the handler only
// writes to a socket pair), so a service manager, Ctrl+C or a closed terminal ends the program
// through its safe exit instead of killing runs half-way.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    // False when the socket pair could not be made (the signals then keep their defaults).
    bool installed() const { return notifier_ != nullptr; }

signals:
    void received(int signalNumber);

private:
    void readSignal();
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace shell
