#pragma once

#include "urlinfo.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class FtpSession;
class QIODevice;

// Asynchronous FTP client. Every command is queued, returns its id at once and
// runs later from the event loop, one at a time (FtpSession speaks with the
// server). A run of commands ends with done(); a failed command drops the
// commands queued behind it, but not those its receivers queue on hearing
// of the failure.
class FtpClient : public QObject
{
    Q_OBJECT

public:
    enum State { Unconnected, HostLookup, Connecting, Connected, LoggedIn, Closing };
    Q_ENUM(State)
    enum Error { NoError, UnknownError, HostNotFound, ConnectionRefused, NotConnected };
    Q_ENUM(Error)
    enum Command { None, ConnectToHost, Login, Close, List, Get };
    Q_ENUM(Command)

    explicit FtpClient(QObject *parent = nullptr);
    ~FtpClient() override;

    int connectToHost(const QString &host, quint16 port = 21);
    int login(const QString &user, const QString &password);
    int list(const QString &dir = QString());
    int get(const QString &file, QIODevice *device = nullptr);
    int close();
    void abort();

    // A running command that receives neither data nor a new reply for ms
    // milliseconds fails, and the connection is closed; 0 means no limit.
    // Further lines of one reply and a repeated preliminary reply are no
    // progress: a whole reply must come within the limit.
    void setIdleTimeout(int ms);
    int idleTimeout() const;

    State state() const;
    Error error() const;
    QString errorString() const;
    int currentId() const;
    Command currentCommand() const;
    bool hasPendingCommands() const;
    void clearPendingCommands();

    qint64 bytesAvailable() const;
    qint64 read(char *data, qint64 maxlen);
    QByteArray readAll();

signals:
    void stateChanged(int state);
    void listInfo(const UrlInfo &info);
    void readyRead();
    void dataTransferProgress(qint64 done, qint64 total);
    void commandStarted(int id);
    void commandFinished(int id, bool error);
    void done(bool error);

private:
    struct QueuedCommand
    {
        int id = 0;
        Command command = None;
        QString argument; // host, user, directory or file
        QString password;
        quint16 port = 0;
        QPointer<QIODevice> device;
        bool hasDevice = false; // a device was given (it may since have gone)
    };

    int enqueue(QueuedCommand command);
    void startNext();
    void startCommand();
    void sessionFinished(Error error, const QString &errorString);
    void sessionDataReceived(const QByteArray &data, qint64 received, qint64 total);

    std::unique_ptr<FtpSession> m_session;
    Error m_error = NoError;
    QString m_errorString;
    QList<QueuedCommand> m_pending;
    QueuedCommand m_current; // id 0 while no command runs
    bool m_startScheduled = false;
    bool m_starting = false;   // inside startCommand()
    bool m_startAgain = false; // the command failed at once and another waits
    QByteArray m_buffer; // data of a get without device, until read
};
