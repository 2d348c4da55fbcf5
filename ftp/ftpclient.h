#pragma once

#include "ftpcontrolchannel.h"
#include "ftplinebuffer.h"
#include "urlinfo.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class FtpDataChannel;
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
    // Where the running command stands in its exchange with the server.
    enum class Step {
        Idle,           // no command running
        Greeting,       // connecting; the server's greeting ends the connect
        User,           // USER sent
        Password,       // PASS sent
        Type,           // TYPE sent before a transfer
        Passive,        // PASV or EPSV sent
        DataConnecting, // connecting the data channel
        Transfer,       // LIST or RETR sent: data and the final reply awaited
        Quit,           // QUIT sent
        Aborting,       // abort() stopped the transfer; the failure is being reported
    };

    struct QueuedCommand
    {
        int id = 0;
        Command command = None;
        QString argument;    // host, user, directory or file
        QString password;
        quint16 port = 0;
        QPointer<QIODevice> device;
        bool hasDevice = false; // a device was given (it may since have gone)
    };

    int enqueue(QueuedCommand command);
    void startNext();
    void startConnect();
    void startLogin();
    void startTransfer();
    void startClose();
    void succeed();
    void fail(Error error, const QString &text);
    void endCommand(bool failed);
    void setState(State state);
    bool send(const QByteArray &verb, const QString &argument = QString());

    void controlHostFound();
    void controlReplyReceived(const FtpReply &reply);
    void controlClosed(QAbstractSocket::SocketError error, const QString &reason);
    void handleGreeting(const FtpReply &reply);
    void handleUser(const FtpReply &reply);
    void handlePassword(const FtpReply &reply);
    void handleType(const FtpReply &reply);
    void handlePassive(const FtpReply &reply);
    void handleTransferReply(const FtpReply &reply);

    void dataConnected();
    void dataReceived(const QByteArray &data);
    void dataFinished();
    void dataFailed(const QString &reason);
    void emitListing(const QByteArray &line);
    void finishTransferWhenComplete();
    void closeDataChannel();

    FtpControlChannel m_control;
    FtpDataChannel *m_data = nullptr;
    State m_state = Unconnected;
    Error m_error = NoError;
    QString m_errorString;

    QList<QueuedCommand> m_pending;
    QueuedCommand m_current;
    Step m_step = Step::Idle;
    bool m_startScheduled = false;

    // The running transfer.
    FtpLineBuffer m_listing;
    QByteArray m_buffer; // data of a get without device, until read
    qint64 m_total = 0;
    bool m_dataFinished = false;
    bool m_transferReplied = false;
};
