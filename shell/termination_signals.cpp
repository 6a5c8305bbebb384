/*
 * Turns SIGTERM, SIGINT and SIGHUP into the received Qt signal. The handler writes the signal
 * number as one byte into one end of a nonblocking socket pair. A QSocketNotifier on the other end
 * wakes the event loop, where readSignal drains the bytes. The pair is file-static and shared by
 * all instances, and the destructor returns the three signals to their default action.
 */
#include "shell/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace shell {

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int number) {
    // errno is saved and restored because write may change it under the code the signal
    // interrupted.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A failed write, e.g. on a full buffer, is ignored and the byte is lost.
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[0], &byte, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    // The pair is made only once and a later instance reuses it. If socketpair fails, the
    // constructor returns with no notifier and installs no handlers.
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) return;
    notifier_ = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing.
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaction(number, &action, nullptr);
}

void TerminationSignals::readSignal() {
    // The socket is nonblocking, so the loop ends when no byte remains instead of waiting.
    unsigned char byte = 0;
    while (::read(signalPipe[1], &byte, 1) == 1) emit received(byte);
}

}  // namespace shell
