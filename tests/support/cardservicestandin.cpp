#include "cardservicestandin.h"

#include <QDeadlineTimer>
#include <QFile>

CardServiceStandIn::~CardServiceStandIn()
{
    stop();
}

bool CardServiceStandIn::start(quint16 port)
{
    if (!m_replies.isValid()) {
        m_errorString = QStringLiteral("no temporary folder for the replies");
        return false;
    }
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(CARD_SERVICE_PYTHON),
                    {QStringLiteral(CARD_SERVICE_SCRIPT), QStringLiteral("--port"), QString::number(port),
                     QStringLiteral("--replies"), m_replies.path()});
    QByteArray greeting;
    while (!greeting.contains('\n')) {
        if (!m_process.waitForReadyRead(10000)) {
            m_errorString = QStringLiteral("the card service stand-in did not start: ") + m_process.errorString();
            stop();
            return false;
        }
        greeting += m_process.readAll();
    }
    if (!greeting.startsWith("ready ")) {
        m_errorString = QStringLiteral("unexpected greeting: ") + QString::fromUtf8(greeting);
        stop();
        return false;
    }
    return true;
}

void CardServiceStandIn::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

void CardServiceStandIn::setReply(const QString& number, const QByteArray& body)
{
    QFile file(m_replies.filePath(number + QStringLiteral(".xml")));
    if (file.open(QIODevice::WriteOnly))
        file.write(body);
}

void CardServiceStandIn::readLog()
{
    // Also what is in the pipe but not yet read by QProcess.
    while (m_process.waitForReadyRead(0)) {
    }
    m_pending += m_process.readAll();
    int end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        m_requests << QString::fromUtf8(m_pending.left(end));
        m_pending.remove(0, end + 1);
    }
}

QStringList CardServiceStandIn::requests()
{
    readLog();
    return m_requests;
}

bool CardServiceStandIn::waitForRequests(int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    readLog();
    while (m_requests.size() < count) {
        if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime())))
            return false;
        readLog();
    }
    return true;
}

void CardServiceStandIn::clearRequests()
{
    readLog();
    m_requests.clear();
}
