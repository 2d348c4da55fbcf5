#include "ftpcontrolchannel.h"

#include "ftplogging.h"

FtpControlChannel::FtpControlChannel(QObject *parent)
    : QObject(parent)
{
    connect(&m_socket, &QAbstractSocket::stateChanged, this, &FtpControlChannel::socketStateChanged);
    connect(&m_socket, &QIODevice::readyRead, this, &FtpControlChannel::socketReadyRead);
    connect(&m_socket, &QAbstractSocket::errorOccurred, this, &FtpControlChannel::socketError);
}

void FtpControlChannel::connectToHost(const QString &host, quint16 port)
{
    m_lines = FtpLineBuffer();
    m_assembler = FtpReplyAssembler();
    m_owedReplies = 0;
    m_repliesToDrop = 0;
    m_preliminarySeen = false;
    m_open = true;
    // The greeting is the reply to the connect.
    ++m_owedReplies;
    m_socket.connectToHost(host, port);
}

bool FtpControlChannel::isSafeArgument(const QString &argument)
{
    return !argument.contains(QLatin1Char('\r')) && !argument.contains(QLatin1Char('\n'))
           && !argument.contains(QChar(0));
}

bool FtpControlChannel::send(const QByteArray &verb, const QString &argument)
{
    if (!isSafeArgument(argument))
        return false;
    QByteArray line = verb;
    if (!argument.isEmpty())
        line += ' ' + argument.toUtf8();
    qCDebug(lcFtp) << "->" << (verb == "PASS" ? QByteArray("PASS ****") : line);
    m_socket.write(line + "\r\n");
    ++m_owedReplies;
    m_preliminarySeen = false;
    return true;
}

void FtpControlChannel::discardOwedReplies()
{
    m_repliesToDrop = m_owedReplies;
}

void FtpControlChannel::close()
{
    m_open = false;
    m_socket.abort();
}

bool FtpControlChannel::isConnected() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

QHostAddress FtpControlChannel::peerAddress() const
{
    return m_socket.peerAddress();
}

void FtpControlChannel::socketStateChanged(QAbstractSocket::SocketState state)
{
    if (state == QAbstractSocket::ConnectingState)
        emit hostFound();
}

void FtpControlChannel::socketReadyRead()
{
    m_lines.append(m_socket.readAll());
    QByteArray line;
    while (m_open && m_lines.takeLine(&line)) {
        if (!m_assembler.isInsideReply() && startsReplyWeAwait(line))
            emit progressed();
        switch (m_assembler.addLine(line)) {
        case FtpReplyAssembler::Incomplete:
            break;
        case FtpReplyAssembler::Malformed:
            fail(QAbstractSocket::UnknownSocketError, tr("Unreadable reply from the server"));
            return;
        case FtpReplyAssembler::Complete: {
            const FtpReply reply = m_assembler.reply();
            qCDebug(lcFtp) << "<-" << reply.code << reply.text;
            // Each command gets exactly one final reply, after any 1xx ones:
            // counting final replies tells whose reply this is. A 221 only
            // ever answers QUIT, so it is never taken for the reply owed to
            // another command (one the server ignored, such as ABOR).
            const bool goodbye = reply.code == 221;
            const bool dropped = m_repliesToDrop > 0 && !goodbye;
            if (reply.kind() != FtpReply::Preliminary && !goodbye) {
                m_owedReplies = qMax(0, m_owedReplies - 1);
                m_repliesToDrop = qMax(0, m_repliesToDrop - 1);
            }
            if (!dropped)
                emit replyReceived(reply);
            break;
        }
        }
    }
    if (m_open && m_lines.overflowed())
        fail(QAbstractSocket::UnknownSocketError, tr("Reply line from the server too long"));
}

bool FtpControlChannel::startsReplyWeAwait(const QByteArray &line)
{
    if (m_owedReplies == 0 || line.startsWith("221"))
        return false;
    if (!line.startsWith('1'))
        return true;
    // One preliminary reply per command tells that it is under way; more of
    // them only fill the wait.
    const bool first = !m_preliminarySeen;
    m_preliminarySeen = true;
    return first;
}

void FtpControlChannel::socketError(QAbstractSocket::SocketError error)
{
    // A server that closes the connection often sends a last reply (221 to
    // QUIT, 421 when it gives up) just before: read it first.
    if (error == QAbstractSocket::RemoteHostClosedError && m_socket.bytesAvailable() > 0)
        socketReadyRead();
    fail(error, m_socket.errorString());
}

void FtpControlChannel::fail(QAbstractSocket::SocketError error, const QString &reason)
{
    if (!m_open)
        return;
    m_open = false;
    qCDebug(lcFtp) << "control connection ended:" << reason;
    m_socket.abort();
    emit closed(error, reason);
}
