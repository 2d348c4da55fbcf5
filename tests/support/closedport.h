#pragma once

#include <QString>

// Holds a loopback TCP port without listening on it: a connection to
// 127.0.0.1 on that port is refused at once, and no server can take the port
// while this object lives. A test that needs "nobody answers on the fixed
// port" makes that certain with it.
class ClosedPort
{
public:
    explicit ClosedPort(quint16 port);
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    // False when the port could not be taken, with errorString() saying why
    // (typically a server that listens there).
    bool isHeld() const { return m_socket >= 0; }
    QString errorString() const { return m_error; }

private:
    int m_socket = -1;
    QString m_error;
};
