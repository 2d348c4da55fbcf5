#pragma once

#include "ftpclient.h"
#include "ftpcontrolchannel.h"
#include "ftplinebuffer.h"

#include <QObject>
#include <QString>
#include <QTimer>

class FtpDataChannel;

// The exchange with one server: runs one command at a time over the control
// channel, and over a data channel for LIST and RETR, deciding each next step
// from the server's replies. FtpClient queues the commands.
class FtpSession : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        FtpClient::Command command = FtpClient::None;
        QString argument; // host, user, directory or file
        QString password;
        quint16 port = 0;
    };

    // How long a server may take to answer ABOR or QUIT before we close the
    // connection ourselves: a command given up on ends soon, whatever the
    // idle limit.
    static constexpr int AbortOrQuitWaitMs = 2000;

    explicit FtpSession(QObject *parent = nullptr);
    ~FtpSession() override;

    FtpClient::State state() const { return m_state; }
    // 0: no limit. A change reaches a running command at once.
    void setIdleTimeout(int ms);
    int idleTimeout() const { return m_idleTimeout; }

    // Starts a command; finished() follows once for it, possibly before
    // start() returns.
    void start(const Request &request);
    // Stops a running LIST or RETR; it finishes with the error "Aborted" from
    // the event loop once the server has answered for it (ABOR), or has had
    // AbortOrQuitWaitMs to do so; then the connection is closed. Nothing
    // happens when no transfer runs.
    void abortTransfer();
    // Ends the running LIST or RETR at once with an error of the receiver.
    void failTransfer(const QString &reason);

signals:
    void stateChanged(FtpClient::State state);
    void listInfo(const UrlInfo &info);
    // Data of a RETR, with the bytes received so far and the announced total
    // (0 when the server named none).
    void dataReceived(const QByteArray &data, qint64 received, qint64 total);
    // The command has ended, with NoError or the reason it failed.
    void finished(FtpClient::Error error, const QString &errorString);

private:
    // Where the running command stands.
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
        Aborting,       // the transfer is stopped; its failure follows once the server has answered
    };

    void startConnect();
    void startLogin();
    void startTransfer();
    void startClose();
    void finish(FtpClient::Error error = FtpClient::NoError, const QString &errorString = QString());
    void restartIdleTimer();
    void startAnswerWait();
    void idleTimedOut();
    void stopTransfer(FtpClient::Error error, const QString &errorString);
    void finishAbortWhenAnswered();
    void setState(FtpClient::State state);
    bool send(const QByteArray &verb, const QString &argument = QString());
    void sendPassive();

    void controlHostFound();
    void controlReplyReceived(const FtpReply &reply);
    void controlClosed(QAbstractSocket::SocketError error, const QString &reason);
    void handleGreeting(const FtpReply &reply);
    void handleUser(const FtpReply &reply);
    void handlePassword(const FtpReply &reply);
    void handleType(const FtpReply &reply);
    void handlePassive(const FtpReply &reply);
    void handleTransferReply(const FtpReply &reply);

    void dataChannelConnected();
    void dataChannelReceived(const QByteArray &data);
    void dataChannelFinished();
    void dataChannelFailed(const QString &reason);
    void emitListing(const QByteArray &line);
    void finishTransferWhenComplete();
    void closeDataChannel();

    FtpControlChannel m_control;
    FtpDataChannel *m_data = nullptr;
    FtpClient::State m_state = FtpClient::Unconnected;
    Request m_request;
    Step m_step = Step::Idle;
    int m_serial = 0;     // counts the commands started, to recognise the running one
    QChar m_transferType; // TYPE in force on the connection; null when unknown
    int m_idleTimeout = 120000;
    QTimer m_idleTimer; // runs only while a command runs
    // Why the stopped transfer fails, once the server has answered for it.
    FtpClient::Error m_stopError = FtpClient::NoError;
    QString m_stopReason;

    // The running transfer.
    FtpLineBuffer m_listing;
    qint64 m_total = 0;
    bool m_dataFinished = false;
    bool m_transferReplied = false;
};
