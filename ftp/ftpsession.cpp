#include "ftpsession.h"

#include "ftpdatachannel.h"
#include "ftplistparser.h"
#include "ftplogging.h"

FtpSession::FtpSession(QObject *parent)
    : QObject(parent)
{
    connect(&m_control, &FtpControlChannel::hostFound, this, &FtpSession::controlHostFound);
    connect(&m_control, &FtpControlChannel::replyReceived, this, &FtpSession::controlReplyReceived);
    connect(&m_control, &FtpControlChannel::closed, this, &FtpSession::controlClosed);
    // The first line of each reply shows that the server is getting on with
    // the command; chatter in between does not.
    connect(&m_control, &FtpControlChannel::progressed, this, [this] {
        if (m_step != Step::Idle)
            restartIdleTimer();
    });
    m_idleTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, &FtpSession::idleTimedOut);
}

FtpSession::~FtpSession()
{
    delete m_data;
}

void FtpSession::start(const Request &request)
{
    m_request = request;
    ++m_serial;
    restartIdleTimer();
    switch (request.command) {
    case FtpClient::ConnectToHost:
        startConnect();
        break;
    case FtpClient::Login:
        startLogin();
        break;
    case FtpClient::List:
    case FtpClient::Get:
        startTransfer();
        break;
    case FtpClient::Close:
        startClose();
        break;
    case FtpClient::None:
        finish();
        break;
    }
}

void FtpSession::finish(FtpClient::Error error, const QString &errorString)
{
    if (error != FtpClient::NoError && m_step == Step::Transfer && !m_transferReplied && m_control.isConnected()) {
        // The server still owes the end of the transfer: stop it there first.
        stopTransfer(error, errorString);
        return;
    }
    if (error != FtpClient::NoError)
        qCDebug(lcFtp) << "command failed:" << errorString;
    closeDataChannel();
    // Replies the server still owes for this command must not be taken for
    // replies to the next one.
    m_control.discardOwedReplies();
    m_step = Step::Idle;
    // A client with nothing to do waits for its user, not for the server.
    m_idleTimer.stop();
    emit finished(error, errorString);
}

void FtpSession::setIdleTimeout(int ms)
{
    m_idleTimeout = qMax(0, ms);
    if (m_step != Step::Idle)
        restartIdleTimer();
}

void FtpSession::restartIdleTimer()
{
    // The wait for the answer to ABOR or QUIT is not drawn out by what
    // arrives meanwhile.
    if (m_step == Step::Aborting || m_step == Step::Quit)
        return;
    if (m_idleTimeout > 0)
        m_idleTimer.start(m_idleTimeout);
    else
        m_idleTimer.stop();
}

void FtpSession::startAnswerWait()
{
    m_idleTimer.start(m_idleTimeout > 0 ? qMin(m_idleTimeout, AbortOrQuitWaitMs) : AbortOrQuitWaitMs);
}

void FtpSession::idleTimedOut()
{
    // A server that has gone silent may never answer again, and we cannot
    // tell a late reply from one to our next command: give the connection up.
    closeDataChannel();
    m_control.close();
    setState(FtpClient::Unconnected);
    switch (m_step) {
    case Step::Quit:
        qCDebug(lcFtp) << "no answer to QUIT: connection closed";
        finish();
        break;
    case Step::Aborting:
        qCDebug(lcFtp) << "no answer for the stopped transfer: connection closed";
        finish(m_stopError, m_stopReason);
        break;
    default:
        qCDebug(lcFtp) << "no reply or data for" << m_idleTimeout << "ms";
        finish(FtpClient::UnknownError,
               tr("Timed out: no reply or data from the server for %1 ms").arg(m_idleTimeout));
        break;
    }
}

void FtpSession::setState(FtpClient::State state)
{
    if (state == m_state)
        return;
    qCDebug(lcFtp) << "state" << m_state << "->" << state;
    m_state = state;
    emit stateChanged(state);
}

bool FtpSession::send(const QByteArray &verb, const QString &argument)
{
    if (!m_control.send(verb, argument)) {
        finish(FtpClient::UnknownError, tr("Command argument holds a line break"));
        return false;
    }
    return true;
}

// ---- Commands -------------------------------------------------------------

void FtpSession::startConnect()
{
    if (m_state != FtpClient::Unconnected) {
        finish(FtpClient::UnknownError, tr("Already connected"));
        return;
    }
    m_step = Step::Greeting;
    m_transferType = QChar();
    setState(FtpClient::HostLookup);
    m_control.connectToHost(m_request.argument, m_request.port);
}

void FtpSession::startLogin()
{
    if (m_state != FtpClient::Connected && m_state != FtpClient::LoggedIn) {
        finish(FtpClient::NotConnected, tr("Not connected"));
        return;
    }
    // The password is checked before USER goes out: a login that cannot
    // finish sends nothing at all.
    if (!FtpControlChannel::isSafeArgument(m_request.password)) {
        finish(FtpClient::UnknownError, tr("Command argument holds a line break"));
        return;
    }
    // A new user may start with the server's default type.
    m_transferType = QChar();
    if (send("USER", m_request.argument))
        m_step = Step::User;
}

void FtpSession::startTransfer()
{
    if (m_state != FtpClient::Connected && m_state != FtpClient::LoggedIn) {
        finish(FtpClient::NotConnected, tr("Not connected"));
        return;
    }
    if (!FtpControlChannel::isSafeArgument(m_request.argument)) {
        finish(FtpClient::UnknownError, tr("Command argument holds a line break"));
        return;
    }
    m_listing = FtpLineBuffer();
    m_total = 0;
    m_dataFinished = false;
    m_transferReplied = false;
    // Listings are text, files are fetched byte for byte. The type holds for
    // the session, so a run of gets or of lists sends it once.
    const QChar type = m_request.command == FtpClient::List ? QLatin1Char('A') : QLatin1Char('I');
    if (type == m_transferType) {
        sendPassive();
    } else if (send("TYPE", type)) {
        m_step = Step::Type;
    }
}

void FtpSession::startClose()
{
    if (m_state == FtpClient::Unconnected) {
        finish(FtpClient::NotConnected, tr("Not connected"));
        return;
    }
    setState(FtpClient::Closing);
    if (send("QUIT")) {
        m_step = Step::Quit;
        startAnswerWait();
    }
}

void FtpSession::abortTransfer()
{
    const bool transferring = m_step == Step::Type || m_step == Step::Passive
                              || m_step == Step::DataConnecting || m_step == Step::Transfer;
    if (transferring)
        stopTransfer(FtpClient::UnknownError, tr("Aborted"));
}

void FtpSession::failTransfer(const QString &reason)
{
    if (m_step == Step::DataConnecting || m_step == Step::Transfer)
        finish(FtpClient::UnknownError, reason);
}

void FtpSession::stopTransfer(FtpClient::Error error, const QString &errorString)
{
    // A server need not answer a LIST or RETR whose data connection we close
    // (some never do), which would leave us unable to tell its replies from
    // those to our next command. ABOR makes it end the transfer and answer
    // both (426 and 226, or 226 and 225 when it had just finished). The
    // command ends once every reply owed is in, so that the next one starts
    // in step with the server, or after AbortOrQuitWaitMs with the connection
    // closed.
    if (m_step == Step::Transfer && !m_transferReplied && m_control.isConnected())
        m_control.send("ABOR");
    closeDataChannel();
    m_step = Step::Aborting;
    m_stopError = error;
    m_stopReason = errorString;
    startAnswerWait();
    // From the event loop: we may be inside one of our own signals.
    const int serial = m_serial;
    QMetaObject::invokeMethod(
        this,
        [this, serial] {
            if (m_serial == serial)
                finishAbortWhenAnswered();
        },
        Qt::QueuedConnection);
}

void FtpSession::finishAbortWhenAnswered()
{
    if (m_step == Step::Aborting && m_control.owedReplies() == 0)
        finish(m_stopError, m_stopReason);
}

// ---- Replies ----------------------------------------------------------------

void FtpSession::controlHostFound()
{
    if (m_step == Step::Greeting)
        setState(FtpClient::Connecting);
}

void FtpSession::controlReplyReceived(const FtpReply &reply)
{
    // A server that says goodbye answers nothing but QUIT with it: the close
    // that follows ends whatever else runs.
    if (reply.code == 221 && m_step != Step::Quit)
        return;
    switch (m_step) {
    case Step::Greeting:
        handleGreeting(reply);
        break;
    case Step::User:
        handleUser(reply);
        break;
    case Step::Password:
        handlePassword(reply);
        break;
    case Step::Type:
        handleType(reply);
        break;
    case Step::Passive:
        handlePassive(reply);
        break;
    case Step::Transfer:
        handleTransferReply(reply);
        break;
    case Step::Quit:
        // Whatever the server answers to QUIT, we are done with it.
        if (reply.kind() != FtpReply::Preliminary) {
            m_control.close();
            setState(FtpClient::Unconnected);
            finish();
        }
        break;
    case Step::Aborting:
        finishAbortWhenAnswered();
        break;
    case Step::Idle:
    case Step::DataConnecting:
        // Nothing awaits a reply here (a server may, for example, announce
        // with 421 that it is about to close the connection).
        break;
    }
}

void FtpSession::handleGreeting(const FtpReply &reply)
{
    switch (reply.kind()) {
    case FtpReply::Preliminary: // 120: ready in a while
        return;
    case FtpReply::Completion:
        setState(FtpClient::Connected);
        finish();
        return;
    default:
        // A server that refuses us in its greeting has not let us in.
        m_control.close();
        setState(FtpClient::Unconnected);
        finish(FtpClient::UnknownError, reply.text);
        return;
    }
}

void FtpSession::handleUser(const FtpReply &reply)
{
    if (reply.kind() == FtpReply::Preliminary)
        return;
    if (reply.kind() == FtpReply::Completion) {
        setState(FtpClient::LoggedIn);
        finish();
    } else if (reply.code == 331) {
        if (send("PASS", m_request.password))
            m_step = Step::Password;
    } else {
        // Includes 332: we have no account to send.
        finish(FtpClient::UnknownError, reply.text);
    }
}

void FtpSession::handlePassword(const FtpReply &reply)
{
    if (reply.kind() == FtpReply::Preliminary)
        return;
    if (reply.kind() == FtpReply::Completion) {
        setState(FtpClient::LoggedIn);
        finish();
    } else {
        finish(FtpClient::UnknownError, reply.text);
    }
}

void FtpSession::handleType(const FtpReply &reply)
{
    if (reply.kind() == FtpReply::Preliminary)
        return;
    if (reply.kind() != FtpReply::Completion) {
        finish(FtpClient::UnknownError, reply.text);
        return;
    }
    m_transferType = m_request.command == FtpClient::List ? QLatin1Char('A') : QLatin1Char('I');
    sendPassive();
}

void FtpSession::sendPassive()
{
    // EPSV where PASV cannot express the address (IPv6, RFC 2428).
    const QHostAddress peer = m_control.peerAddress();
    bool mappedIPv4 = false;
    peer.toIPv4Address(&mappedIPv4);
    const bool extended = peer.protocol() == QAbstractSocket::IPv6Protocol && !mappedIPv4;
    if (send(extended ? "EPSV" : "PASV"))
        m_step = Step::Passive;
}

void FtpSession::handlePassive(const FtpReply &reply)
{
    if (reply.kind() == FtpReply::Preliminary)
        return;
    if (reply.isFailure()) {
        finish(FtpClient::UnknownError, reply.text);
        return;
    }
    const quint16 port = passiveDataPort(reply);
    if (port == 0) {
        finish(FtpClient::UnknownError, tr("Unreadable passive mode reply: %1").arg(reply.text));
        return;
    }
    // The data connection goes to the host of the control connection, never
    // to the address in the PASV reply: otherwise a server could make us
    // connect to any other host (FTP bounce), and one behind NAT often names
    // an address we cannot reach anyway.
    m_step = Step::DataConnecting;
    m_data = new FtpDataChannel(this);
    connect(m_data, &FtpDataChannel::connected, this, &FtpSession::dataChannelConnected);
    connect(m_data, &FtpDataChannel::received, this, &FtpSession::dataChannelReceived);
    connect(m_data, &FtpDataChannel::finished, this, &FtpSession::dataChannelFinished);
    connect(m_data, &FtpDataChannel::failed, this, &FtpSession::dataChannelFailed);
    m_data->connectToHost(m_control.peerAddress(), port);
}

void FtpSession::handleTransferReply(const FtpReply &reply)
{
    switch (reply.kind()) {
    case FtpReply::Preliminary: // 150 or 125: the data are on their way
        if (m_request.command == FtpClient::Get)
            m_total = announcedSize(reply);
        return;
    case FtpReply::Completion:
        // A 226 may overtake the data: the server sends it once it has
        // written the last byte, and our data socket may not have delivered
        // all of them yet. The transfer ends when both have arrived.
        m_transferReplied = true;
        finishTransferWhenComplete();
        return;
    default:
        // The server has ended the transfer itself: nothing to abort.
        m_transferReplied = true;
        finish(FtpClient::UnknownError, reply.text);
        return;
    }
}

void FtpSession::controlClosed(QAbstractSocket::SocketError error, const QString &reason)
{
    closeDataChannel();
    const Step step = m_step;
    setState(FtpClient::Unconnected);
    if (step == Step::Idle) {
        return;
    } else if (step == Step::Quit) {
        finish();
    } else if (step == Step::Greeting && error == QAbstractSocket::HostNotFoundError) {
        finish(FtpClient::HostNotFound, reason);
    } else if (step == Step::Greeting && error == QAbstractSocket::ConnectionRefusedError) {
        finish(FtpClient::ConnectionRefused, reason);
    } else {
        finish(FtpClient::UnknownError,
               error == QAbstractSocket::RemoteHostClosedError ? tr("Connection closed by the server") : reason);
    }
}

// ---- Data connection ------------------------------------------------------

void FtpSession::dataChannelConnected()
{
    if (m_step != Step::DataConnecting)
        return;
    if (send(m_request.command == FtpClient::List ? "LIST" : "RETR", m_request.argument))
        m_step = Step::Transfer;
}

void FtpSession::dataChannelReceived(const QByteArray &data)
{
    restartIdleTimer();
    if (m_request.command == FtpClient::Get) {
        emit dataReceived(data, m_data->bytesReceived(), m_total);
        return;
    }
    m_listing.append(data);
    QByteArray line;
    const int serial = m_serial;
    // A receiver of listInfo may stop the listing or start the next command.
    while (m_serial == serial && m_data && m_listing.takeLine(&line))
        emitListing(line);
    if (m_serial == serial && m_data && m_listing.overflowed())
        finish(FtpClient::UnknownError, tr("Listing line too long"));
}

void FtpSession::emitListing(const QByteArray &line)
{
    // Servers send file names as UTF-8 (RFC 2640); so do we in RETR.
    // The whole line, NUL bytes included (fromUtf8(QByteArray) stops at the
    // first), so that the parser sees what the server sent.
    const UrlInfo info = parseListLine(QString::fromUtf8(line.constData(), line.size()));
    if (info.isValid())
        emit listInfo(info);
}

void FtpSession::dataChannelFinished()
{
    const int serial = m_serial;
    if (m_request.command == FtpClient::List && m_step == Step::Transfer) {
        const QByteArray rest = m_listing.takeRest();
        if (!rest.isEmpty())
            emitListing(rest);
        if (m_serial == serial && m_listing.overflowed()) {
            finish(FtpClient::UnknownError, tr("Listing line too long"));
            return;
        }
    }
    if (m_serial != serial)
        return;
    m_dataFinished = true;
    finishTransferWhenComplete();
}

void FtpSession::dataChannelFailed(const QString &reason)
{
    if (m_step == Step::DataConnecting || m_step == Step::Transfer)
        finish(FtpClient::UnknownError, tr("Data connection failed: %1").arg(reason));
}

void FtpSession::finishTransferWhenComplete()
{
    if (m_step == Step::Transfer && m_dataFinished && m_transferReplied)
        finish();
}

void FtpSession::closeDataChannel()
{
    if (!m_data)
        return;
    m_data->close();
    // Later: we may be inside one of its signals.
    m_data->deleteLater();
    m_data = nullptr;
}
