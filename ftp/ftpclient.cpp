#include "ftpclient.h"

#include "ftpsession.h"

#include <QIODevice>
#include <QTimer>

#include <cstring>

namespace {

// Ids are unique across all clients of the process and never reused.
int nextCommandId()
{
    static int lastId = 0;
    return ++lastId;
}

} // namespace

FtpClient::FtpClient(QObject *parent)
    : QObject(parent)
    , m_session(std::make_unique<FtpSession>())
{
    connect(m_session.get(), &FtpSession::stateChanged, this, [this](State state) { emit stateChanged(state); });
    connect(m_session.get(), &FtpSession::listInfo, this, &FtpClient::listInfo);
    connect(m_session.get(), &FtpSession::dataReceived, this, &FtpClient::sessionDataReceived);
    connect(m_session.get(), &FtpSession::finished, this, &FtpClient::sessionFinished);
}

FtpClient::~FtpClient() = default;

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

void FtpClient::abort()
{
    m_pending.clear();
    if (m_current.command == List || m_current.command == Get)
        m_session->abortTransfer();
}

void FtpClient::setIdleTimeout(int ms)
{
    m_session->setIdleTimeout(ms);
}

int FtpClient::idleTimeout() const
{
    return m_session->idleTimeout();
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
    // A command that fails at once finishes inside startCommand(), and a
    // receiver of that may queue the next one: it starts from this loop, not
    // one call level deeper, so that a long run of such failures (every get
    // after a lost connection) cannot exhaust the stack.
    const QPointer<FtpClient> alive(this);
    do {
        m_startAgain = false;
        m_starting = true;
        startCommand();
        if (!alive)
            return;
        m_starting = false;
    } while (m_startAgain);
}

void FtpClient::startCommand()
{
    m_current = m_pending.takeFirst();
    m_error = NoError;
    m_errorString.clear();
    emit commandStarted(m_current.id);

    if (m_current.command == Get) {
        if (m_current.hasDevice && (!m_current.device || !m_current.device->isWritable())) {
            sessionFinished(UnknownError, tr("The target device is not open for writing"));
            return;
        }
        m_buffer.clear();
    }
    FtpSession::Request request;
    request.command = m_current.command;
    request.argument = m_current.argument;
    request.password = m_current.password;
    request.port = m_current.port;
    m_session->start(request);
}

void FtpClient::sessionFinished(Error error, const QString &errorString)
{
    const bool failed = error != NoError;
    if (failed) {
        m_error = error;
        m_errorString = errorString;
        // Commands queued behind a failed one are dropped without a signal;
        // those that receivers queue while they hear of the failure still run.
        m_pending.clear();
    }

    const QPointer<FtpClient> alive(this);
    emit commandFinished(m_current.id, failed);
    if (!alive)
        return;
    m_current = QueuedCommand();
    if (!m_pending.isEmpty()) {
        if (m_starting)
            m_startAgain = true;
        else
            startNext();
        return;
    }
    emit done(failed);
}

void FtpClient::sessionDataReceived(const QByteArray &data, qint64 received, qint64 total)
{
    if (m_current.hasDevice) {
        if (!m_current.device || m_current.device->write(data) != data.size()) {
            m_session->failTransfer(m_current.device ? m_current.device->errorString()
                                                     : tr("The target device is gone"));
            return;
        }
    } else {
        m_buffer.append(data);
    }
    const int id = m_current.id;
    emit dataTransferProgress(received, total);
    if (!m_current.hasDevice && m_current.id == id)
        emit readyRead();
}

FtpClient::State FtpClient::state() const
{
    return m_session->state();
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
    std::memcpy(data, m_buffer.constData(), size_t(count));
    m_buffer.remove(0, int(count));
    return count;
}

QByteArray FtpClient::readAll()
{
    QByteArray data;
    data.swap(m_buffer);
    return data;
}
