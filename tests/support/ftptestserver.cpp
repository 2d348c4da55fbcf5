/*
 * Wraps a FixtureProcess running ftpserver.py and builds its command line from the user, password,
 * requested port and modes set beforehand. The real port comes from the "PORT <n>" line the script
 * prints once it is ready. Every later line starting with "CMD " is recorded in order and
 * announced through commandReceived, and waitForCommand runs the event loop until one of them
 * matches.
 */
#include "ftptestserver.h"

#include <QTest>

FtpTestServer::FtpTestServer(QObject* parent)
    : QObject(parent)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Makes Python write UTF-8 whatever the locale, matching the fromUtf8 decoding in
    // FixtureProcess.
    environment.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    m_server.process().setProcessEnvironment(environment);
    connect(&m_server, &FixtureProcess::lineReceived, this, &FtpTestServer::serverLineReceived);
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
    // Reset so that a failed start leaves port() at 0 and no commands from an earlier run carry
    // over.
    m_port = 0;
    m_commands.clear();
    const QStringList arguments = QStringList{QStringLiteral(FTPSERVER_SCRIPT),
                                              QStringLiteral("--home"), rootDir,
                                              QStringLiteral("--user"), m_user,
                                              QStringLiteral("--password"), m_password,
                                              QStringLiteral("--port"), QString::number(m_requestedPort)}
        + m_modes;
    // Standard input stays open: the server ends when it closes, so it dies with us.
    const auto reportsPort = [this](const QString& line) {
        if (!line.startsWith(QLatin1String("PORT ")))
            return false;
        // "PORT 2121" gives 2121: mid(5) skips "PORT ".
        m_port = quint16(line.mid(5).toUInt());
        return true;
    };
    return m_server.start(QStringLiteral(FTPSERVER_PYTHON), arguments, reportsPort);
}

void FtpTestServer::stop()
{
    m_server.stop();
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
    // qWaitFor processes events, which is how new lines arrive; each check scans all recorded
    // commands, so one received before the call counts too.
    return QTest::qWaitFor(received, timeoutMs);
}

void FtpTestServer::serverLineReceived(const QString& line)
{
    if (!line.startsWith(QLatin1String("CMD ")))
        return;
    // "CMD RETR a.txt" is stored as "RETR a.txt".
    m_commands << line.mid(4);
    emit commandReceived(m_commands.last());
}
