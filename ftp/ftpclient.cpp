#include "ftpclient.h"

#include "ftpdatachannel.h"
#include "ftplistparser.h"
#include "ftplogging.h"

#include <QIODevice>
#include <QRegularExpression>
#include <QTimer>

namespace {

// Ids are unique across all clients of the process and never reused.
int nextCommandId()
{
    static int lastId = 0;
    return ++lastId;
}

// "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)", with or without the
// parentheses and the final full stop: only the six numbers count.
quint16 passivePort(const FtpReply &reply)
{
    static const QRegularExpression pattern(
        QStringLiteral("(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3})"));
    const QRegularExpressionMatch match = pattern.match(reply.text);
    if (reply.code != 227 || !match.hasMatch())
        return 0;
    const int high = match.captured(5).toInt();
    const int low = match.captured(6).toInt();
    return high > 255 || low > 255 ? 0 : quint16(high * 256 + low);
}

// "229 Entering Extended Passive Mode (|||port|)" (RFC 2428).
quint16 extendedPassivePort(const FtpReply &reply)
{
    static const QRegularExpression pattern(QStringLiteral("\\(([!-~])\\1\\1(\\d{1,5})\\1\\)"));
    const QRegularExpressionMatch match = pattern.match(reply.text);
    if (reply.code != 229 || !match.hasMatch())
        return 0;
    const int port = match.captured(2).toInt();
    return port > 65535 ? 0 : quint16(port);
}

// Many servers name the size in their 150 reply: "... (1234 bytes)".
qint64 announcedSize(const FtpReply &reply)
{
    static const QRegularExpression pattern(QStringLiteral("\\((\\d+) bytes\\)"));
    const QRegularExpressionMatch match = pattern.match(reply.text);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

} // namespace

FtpClient::FtpClient(QObject *parent)
    : QObject(parent)
{
    connect(&m_control, &FtpControlChannel::hostFound, this, &FtpClient::controlHostFound);
    connect(&m_control, &FtpControlChannel::replyReceived, this, &FtpClient::controlReplyReceived);
    connect(&m_control, &FtpControlChannel::closed, this, &FtpClient::controlClosed);
}

FtpClient::~FtpClient()
{
    delete m_data;
}

// ---- The queue ----------------------------------------------------------

int FtpClient::connectToHost(const QString &host, quint16 port)
{
    QueuedCommand command;
    command.command = ConnectToHost;
    command.argument = host;
    command.port = port;
    return enqueue(command);
}

int FtpClient::login(const QString &user, const QString &password)
{
    QueuedCommand command;
    command.command = Login;
    command.argument = user;
    command.password = password;
    return enqueue(command);
}

int FtpClient::list(const QString &dir)
{
    QueuedCommand command;
    command.command = List;
    command.argument = dir;
    return enqueue(command);
}

int FtpClient::get(const QString &file, QIODevice *device)
{
    QueuedCommand command;
    command.command = Get;
    command.argument = file;
    command.device = device;
    command.hasDevice = device != nullptr;
    return enqueue(command);
}

int FtpClient::close()
{
    QueuedCommand command;
    command.command = Close;
    return enqueue(command);
}

int FtpClient::enqueue(QueuedCommand command)
{
    command.id = nextCommandId();
    m_pending.append(command);
    // A command never runs inside the call that queues it, so the caller
    // holds its id before any signal about it. While a command runs, the
    // next one starts when it has finished.
    if (m_current.id == 0 && !m_startScheduled) {
        m_startScheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_startScheduled = false;
            if (m_current.id == 0 && !m_pending.isEmpty())
                startNext();
        });
    }
    return command.id;
}

void FtpClient::startNext()
{
    m_current = m_pending.takeFirst();
    m_error = NoError;
    m_errorString.clear();
    emit commandStarted(m_current.id);

    switch (m_current.command) {
    case ConnectToHost:
        startConnect();
        break;
    case Login:
        startLogin();
        break;
    case List:
    case Get:
        startTransfer();
        break;
    case Close:
        startClose();
        break;
    case None:
        break;
    }
}

void FtpClient::succeed()
{
    endCommand(false);
}

void FtpClient::fail(Error error, const QString &text)
{
    qCDebug(lcFtp) << "command" << m_current.id << "failed:" << text;
    m_error = error;
    m_errorString = text;
    // Commands queued behind a failed one are dropped without a signal;
    // those that receivers queue while they hear of the failure still run.
    m_pending.clear();
    endCommand(true);
}

void FtpClient::endCommand(bool failed)
{
    closeDataChannel();
    // Replies the server still owes for this command must not be taken
    // for replies to the next one.
    m_control.discardOwedReplies();
    m_step = Step::Idle;

    const QPointer<FtpClient> alive(this);
    emit commandFinished(m_current.id, failed);
    if (!alive)
        return;
    m_current = QueuedCommand();
    if (!m_pending.isEmpty()) {
        startNext();
        return;
    }
    emit done(failed);
}

void FtpClient::setState(State state)
{
    if (state == m_state)
        return;
    qCDebug(lcFtp) << "state" << m_state << "->" << state;
    m_state = state;
    emit stateChanged(state);
}

bool FtpClient::send(const QByteArray &verb, const QString &argument)
{
    if (!m_control.send(verb, argument)) {
        fail(UnknownError, tr("Command argument holds a line break"));
        return false;
    }
    return true;
}

// ---- Commands -------------------------------------------------------------

void FtpClient::startConnect()
{
    if (m_state != Unconnected) {
        fail(UnknownError, tr("Already connected"));
        return;
    }
    m_step = Step::Greeting;
    setState(HostLookup);
    m_control.connectToHost(m_current.argument, m_current.port);
}

void FtpClient::startLogin()
{
    if (m_state != Connected && m_state != LoggedIn) {
        fail(NotConnected, tr("Not connected"));
        return;
    }
    // Check the password before USER goes out, so that a refused password
    // leaves nothing half done on the server.
    if (!FtpControlChannel::isSafeArgument(m_current.password)) {
        fail(UnknownError, tr("Command argument holds a line break"));
        return;
    }
    if (send("USER", m_current.argument))
        m_step = Step::User;
}

void FtpClient::startTransfer()
{
    if (m_state != Connected && m_state != LoggedIn) {
        fail(NotConnected, tr("Not connected"));
        return;
    }
    if (!FtpControlChannel::isSafeArgument(m_current.argument)) {
        fail(UnknownError, tr("Command argument holds a line break"));
        return;
    }
    if (m_current.command == Get) {
        if (m_current.hasDevice && (!m_current.device || !m_current.device->isWritable())) {
            fail(UnknownError, tr("The target device is not open for writing"));
            return;
        }
        m_buffer.clear();
    }
    m_listing = FtpLineBuffer();
    m_total = 0;
    m_dataFinished = false;
    m_transferReplied = false;
    // Listings are text, files are fetched byte for byte.
    if (send("TYPE", m_current.command == List ? QStringLiteral("A") : QStringLiteral("I")))
        m_step = Step::Type;
}

void FtpClient::startClose()
{
    if (m_state == Unconnected) {
        fail(NotConnected, tr("Not connected"));
        return;
    }
    setState(Closing);
    if (send("QUIT"))
        m_step = Step::Quit;
}

void FtpClient::abort()
{
    m_pending.clear();
    if (m_current.command != List && m_current.command != Get)
        return;
    if (m_step == Step::Aborting || m_step == Step::Idle)
        return;
    // Closing the data connection ends the transfer on the server too (it
    // answers 426 or 226, which endCommand() sets aside). The failure is
    // reported from the event loop, since abort() may be called from inside
    // one of our own signals.
    closeDataChannel();
    m_step = Step::Aborting;
    const int id = m_current.id;
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            if (m_current.id == id && m_step == Step::Aborting)
                fail(UnknownError, tr("Aborted"));
        },
        Qt::QueuedConnection);
}

// ---- Replies ----------------------------------------------------------------

void FtpClient::controlHostFound()
{
    if (m_step == Step::Greeting)
        setState(Connecting);
}

void FtpClient::controlReplyReceived(const FtpReply &reply)
{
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
            setState(Unconnected);
            succeed();
        }
        break;
    case Step::Idle:
    case Step::DataConnecting:
    case Step::Aborting:
        // Nothing awaits a reply here (a server may, for example, announce
        // with 421 that it is about to close the connection).
        break;
    }
}

void FtpClient::handleGreeting(const FtpReply &reply)
{
    switch (reply.kind()) {
    case FtpReply::Preliminary: // 120: ready in a while
        return;
    case FtpReply::Completion:
        setState(Connected);
        succeed();
        return;
    default:
        // A server that refuses us in its greeting has not let us in.
        m_control.close();
        setState(Unconnected);
        fail(UnknownError, reply.text);
        return;
    }
}

void FtpClient::handleUser(const FtpReply &reply)
{
    if (reply.kind() == FtpReply::Preliminary)
        return;
    if (reply.kind() == FtpReply::Completion) {
        setState(LoggedIn);
        succeed();
    } else if (reply.code == 331) {
        if (send("PASS", m_current.password))
            m_step = Step::Password;
    } else {
        // Includes 332: we have no account to send.
        fail(UnknownError, reply.text);
    }
}

void FtpClient::handlePassword(const FtpReply &reply)
{
    if (reply.kind() == FtpReply::Preliminary)
        return;
    if (reply.kind() == FtpReply::Completion) {
        setState(LoggedIn);
        succeed();
    } else {
        fail(UnknownError, reply.text);
    }
}

void FtpClient::handleType(const FtpReply &reply)
{
    if (reply.kind() == FtpReply::Preliminary)
        return;
    if (reply.kind() != FtpReply::Completion) {
        fail(UnknownError, reply.text);
        return;
    }
    // EPSV where PASV cannot express the address (IPv6, RFC 2428).
    const QHostAddress peer = m_control.peerAddress();
    bool mappedIPv4 = false;
    peer.toIPv4Address(&mappedIPv4);
    const bool extended = peer.protocol() == QAbstractSocket::IPv6Protocol && !mappedIPv4;
    if (send(extended ? "EPSV" : "PASV"))
        m_step = Step::Passive;
}

void FtpClient::handlePassive(const FtpReply &reply)
{
    if (reply.kind() == FtpReply::Preliminary)
        return;
    if (reply.isFailure()) {
        fail(UnknownError, reply.text);
        return;
    }
    const quint16 port = reply.code == 229 ? extendedPassivePort(reply) : passivePort(reply);
    if (port == 0) {
        fail(UnknownError, tr("Unreadable passive mode reply: %1").arg(reply.text));
        return;
    }
    // The data connection goes to the host of the control connection, never
    // to the address in the PASV reply: otherwise a server could make us
    // connect to any other host (FTP bounce), and one behind NAT often names
    // an address we cannot reach anyway.
    m_step = Step::DataConnecting;
    m_data = new FtpDataChannel(this);
    connect(m_data, &FtpDataChannel::connected, this, &FtpClient::dataConnected);
    connect(m_data, &FtpDataChannel::received, this, &FtpClient::dataReceived);
    connect(m_data, &FtpDataChannel::finished, this, &FtpClient::dataFinished);
    connect(m_data, &FtpDataChannel::failed, this, &FtpClient::dataFailed);
    m_data->connectToHost(m_control.peerAddress(), port);
}

void FtpClient::handleTransferReply(const FtpReply &reply)
{
    switch (reply.kind()) {
    case FtpReply::Preliminary: // 150 or 125: the data are on their way
        if (m_current.command == Get)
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
        fail(UnknownError, reply.text);
        return;
    }
}

void FtpClient::controlClosed(QAbstractSocket::SocketError error, const QString &reason)
{
    closeDataChannel();
    const Step step = m_step;
    setState(Unconnected);
    if (m_current.id == 0 || step == Step::Idle)
        return;
    if (step == Step::Quit) {
        succeed();
    } else if (step == Step::Greeting && error == QAbstractSocket::HostNotFoundError) {
        fail(HostNotFound, reason);
    } else if (step == Step::Greeting && error == QAbstractSocket::ConnectionRefusedError) {
        fail(ConnectionRefused, reason);
    } else {
        fail(UnknownError, error == QAbstractSocket::RemoteHostClosedError
                               ? tr("Connection closed by the server") : reason);
    }
}

// ---- Data connection ------------------------------------------------------

void FtpClient::dataConnected()
{
    if (m_step != Step::DataConnecting)
        return;
    const bool listing = m_current.command == List;
    if (send(listing ? "LIST" : "RETR", m_current.argument))
        m_step = Step::Transfer;
}

void FtpClient::dataReceived(const QByteArray &data)
{
    if (m_current.command == List) {
        m_listing.append(data);
        QByteArray line;
        const int id = m_current.id;
        while (m_current.id == id && m_data && m_listing.takeLine(&line))
            emitListing(line);
        if (m_current.id == id && m_listing.overflowed())
            fail(UnknownError, tr("Listing line too long"));
        return;
    }

    if (m_current.hasDevice) {
        if (!m_current.device || m_current.device->write(data) != data.size()) {
            fail(UnknownError, m_current.device ? m_current.device->errorString()
                                                : tr("The target device is gone"));
            return;
        }
    } else {
        m_buffer.append(data);
    }
    const int id = m_current.id;
    const qint64 received = m_data->bytesReceived();
    emit dataTransferProgress(received, m_total);
    if (!m_current.hasDevice && m_current.id == id)
        emit readyRead();
}

void FtpClient::emitListing(const QByteArray &line)
{
    // Servers send file names as UTF-8 (RFC 2640); so do we in RETR.
    const UrlInfo info = parseListLine(QString::fromUtf8(line));
    if (info.isValid())
        emit listInfo(info);
}

void FtpClient::dataFinished()
{
    if (m_current.command == List && (m_step == Step::Transfer || m_step == Step::DataConnecting)) {
        const QByteArray rest = m_listing.takeRest();
        if (!rest.isEmpty())
            emitListing(rest);
    }
    m_dataFinished = true;
    finishTransferWhenComplete();
}

void FtpClient::dataFailed(const QString &reason)
{
    if (m_step == Step::DataConnecting || m_step == Step::Transfer)
        fail(UnknownError, tr("Data connection failed: %1").arg(reason));
}

void FtpClient::finishTransferWhenComplete()
{
    if (m_step == Step::Transfer && m_dataFinished && m_transferReplied)
        succeed();
}

void FtpClient::closeDataChannel()
{
    if (!m_data)
        return;
    m_data->close();
    // Later: we may be inside one of its signals.
    m_data->deleteLater();
    m_data = nullptr;
}

// ---- State and data -------------------------------------------------------

FtpClient::State FtpClient::state() const
{
    return m_state;
}

FtpClient::Error FtpClient::error() const
{
    return m_error;
}

QString FtpClient::errorString() const
{
    return m_errorString;
}

int FtpClient::currentId() const
{
    return m_current.id;
}

FtpClient::Command FtpClient::currentCommand() const
{
    return m_current.command;
}

bool FtpClient::hasPendingCommands() const
{
    return !m_pending.isEmpty();
}

void FtpClient::clearPendingCommands()
{
    m_pending.clear();
}

qint64 FtpClient::bytesAvailable() const
{
    return m_buffer.size();
}

qint64 FtpClient::read(char *data, qint64 maxlen)
{
    const qint64 count = qMin(maxlen, qint64(m_buffer.size()));
    if (count <= 0)
        return 0;
    memcpy(data, m_buffer.constData(), size_t(count));
    m_buffer.remove(0, int(count));
    return count;
}

QByteArray FtpClient::readAll()
{
    QByteArray data;
    data.swap(m_buffer);
    return data;
}
