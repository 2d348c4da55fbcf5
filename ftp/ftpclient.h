#pragma once

#include "urlinfo.h"

#include <QObject>
#include <QString>

class QIODevice;

// Asynchronous FTP client. Every command is queued, returns its id at once and
// runs later from the event loop, one at a time.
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
    class Private;
    Private *d;
};
