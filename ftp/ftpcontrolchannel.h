#pragma once

#include "ftplinebuffer.h"
#include "ftpreply.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QObject>
#include <QTcpSocket>

// The control connection: sends command lines and delivers complete replies.
// It knows nothing of what the replies mean.
class FtpControlChannel : public QObject
{
    Q_OBJECT

public:
    explicit FtpControlChannel(QObject *parent = nullptr);

    void connectToHost(const QString &host, quint16 port);
    // An argument with CR, LF or NUL would end the command line early and
    // smuggle in a command of whoever chose the name: never sent.
    static bool isSafeArgument(const QString &argument);
    // Sends "VERB argument"; returns false and sends nothing for an unsafe argument.
    bool send(const QByteArray &verb, const QString &argument = QString());
    // Replies still owed for commands sent so far are dropped when they come,
    // so that the next command sees only its own.
    void discardOwedReplies();
    void close();

    bool isConnected() const;
    // Final replies not yet received for the commands sent so far.
    int owedReplies() const { return m_owedReplies; }
    QHostAddress peerAddress() const;

signals:
    void hostFound();
    // The first line of a reply that answers a command has arrived: the
    // server is getting on. The further lines of a reply, a preliminary reply
    // repeated for the same command, and replies owed to nobody are not
    // progress.
    void progressed();
    void replyReceived(const FtpReply &reply);
    // The connection has ended: closed by the server, a socket error, or a
    // reply we cannot read (then we close it, since nothing after it can be
    // trusted to line up with our commands).
    void closed(QAbstractSocket::SocketError error, const QString &reason);

private:
    void socketStateChanged(QAbstractSocket::SocketState state);
    void socketReadyRead();
    // Whether line, the first line of a reply, is progress (see progressed()).
    bool startsReplyWeAwait(const QByteArray &line);
    void socketError(QAbstractSocket::SocketError error);
    void fail(QAbstractSocket::SocketError error, const QString &reason);

    QTcpSocket m_socket;
    FtpLineBuffer m_lines;
    FtpReplyAssembler m_assembler;
    bool m_open = false;     // from connectToHost() until the connection ends
    int m_owedReplies = 0;   // final replies not yet received for commands sent
    int m_repliesToDrop = 0; // of those, how many nobody waits for any more
    bool m_preliminarySeen = false; // a 1xx reply came since the last command went out
};
