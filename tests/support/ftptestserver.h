#pragma once

#include "fixtureprocess.h"

#include <QObject>
#include <QStringList>

// A real FTP server for tests: pyftpdlib (ftpserver.py) on 127.0.0.1 with one
// read-only user and a temporary root. It records every command it receives.
// Modes (see ftpserver.py) make it behave like quirky or hostile servers.
// The server ends with this object, and also when the test process dies.
class FtpTestServer : public QObject
{
    Q_OBJECT
public:
    explicit FtpTestServer(QObject* parent = nullptr);
    ~FtpTestServer() override;

    // Before start().
    void setUser(const QString& user, const QString& password);
    void setPort(quint16 port); // 0 (the default): a free port
    void addMode(const QString& mode); // e.g. "pasv-no-dot", "short:/big.bin=100"

    // Waits until the server listens; on false, errorString() says why.
    bool start(const QString& rootDir);
    void stop();

    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_port; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    QString errorString() const { return m_server.errorString(); }

    // Command lines received so far, in order ("USER tester", "PASS ****", "RETR a.txt").
    QStringList commands() const { return m_commands; }
    // Runs the event loop until a received command starts with prefix.
    bool waitForCommand(const QString& prefix, int timeoutMs = 5000);

signals:
    void commandReceived(const QString& command);

private:
    void serverLineReceived(const QString& line);

    FixtureProcess m_server{QStringLiteral("the FTP server")};
    QString m_user = QStringLiteral("tester");
    QString m_password = QStringLiteral("secret");
    quint16 m_requestedPort = 0;
    quint16 m_port = 0;
    QStringList m_modes;
    QStringList m_commands;
};
