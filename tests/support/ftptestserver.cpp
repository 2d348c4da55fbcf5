#include "ftptestserver.h"

#include <QDeadlineTimer>
#include <QTest>

FtpTestServer::FtpTestServer(QObject* parent)
    : QObject(parent)
{
    // Warnings and tracebacks of the server belong in the test's output.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    m_process.setProcessEnvironment(environment);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &FtpTestServer::readOutput);
}

FtpTestServer::~FtpTestServer()
{
    stop();
}

void FtpTestServer::setUser(const QString& user, const QString& password)
{
    m_user = user;
    m_password = password;
}

void FtpTestServer::setPort(quint16 port)
{
    m_requestedPort = port;
}

void FtpTestServer::addMode(const QString& mode)
{
    m_modes << mode;
}

bool FtpTestServer::start(const QString& rootDir)
{
    m_port = 0;
    m_commands.clear();
    m_errorString.clear();
    const QStringList arguments = QStringList{QStringLiteral(FTPSERVER_SCRIPT),
                                              QStringLiteral("--home"), rootDir,
                                              QStringLiteral("--user"), m_user,
                                              QStringLiteral("--password"), m_password,
                                              QStringLiteral("--port"), QString::number(m_requestedPort)}
        + m_modes;
    // Standard input stays open: the server ends when it closes, so it dies with us.
    m_process.start(QStringLiteral(FTPSERVER_PYTHON), arguments);
    if (!m_process.waitForStarted()) {
        m_errorString = QStringLiteral("cannot run %1: %2").arg(QStringLiteral(FTPSERVER_PYTHON), m_process.errorString());
        return false;
    }
    const QDeadlineTimer deadline(10000);
    while (m_port == 0 && m_process.state() == QProcess::Running && !deadline.hasExpired())
        m_process.waitForReadyRead(int(deadline.remainingTime()));
    if (m_port == 0) {
        m_errorString = m_process.state() == QProcess::Running
            ? QStringLiteral("the FTP server did not report its port within 10 s")
            : QStringLiteral("the FTP server ended at start (exit code %1)").arg(m_process.exitCode());
        stop();
        return false;
    }
    return true;
}

void FtpTestServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool FtpTestServer::waitForCommand(const QString& prefix, int timeoutMs)
{
    const auto received = [&] {
        for (const QString& command : qAsConst(m_commands)) {
            if (command.startsWith(prefix))
                return true;
        }
        return false;
    };
    return QTest::qWaitFor(received, timeoutMs);
}

void FtpTestServer::readOutput()
{
    while (m_process.canReadLine()) {
        QString line = QString::fromUtf8(m_process.readLine());
        line.chop(1); // the newline; a command keeps its own blanks
        if (m_port == 0 && line.startsWith(QLatin1String("PORT "))) {
            m_port = quint16(line.mid(5).toUInt());
        } else if (line.startsWith(QLatin1String("CMD "))) {
            m_commands << line.mid(4);
            emit commandReceived(m_commands.last());
        }
    }
}
