#include "tinyproxyfixture.h"

#include <QDeadlineTimer>
#include <QFile>

namespace {

const int startTimeoutMs = 10000;

} // namespace

TinyProxyFixture::~TinyProxyFixture()
{
    stop();
}

bool TinyProxyFixture::start(quint16 port)
{
    const QString configPath = m_dir.filePath(QStringLiteral("tinyproxy.conf"));
    QFile config(configPath);
    if (!m_dir.isValid() || !config.open(QIODevice::WriteOnly)) {
        m_errorString = QStringLiteral("cannot write ") + configPath;
        return false;
    }
    // LogLevel Info makes tinyproxy say when it accepts connections.
    config.write(QStringLiteral("Port %1\n"
                                "Listen 127.0.0.1\n"
                                "Allow 127.0.0.1\n"
                                "Timeout 30\n"
                                "MaxClients 20\n"
                                "LogLevel Info\n"
                                "PidFile \"%2\"\n")
                     .arg(port)
                     .arg(m_dir.filePath(QStringLiteral("tinyproxy.pid")))
                     .toUtf8());
    config.close();

    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral(TINYPROXY_PROGRAM), {QStringLiteral("-d"), QStringLiteral("-c"), configPath});
    QByteArray log;
    const QDeadlineTimer deadline(startTimeoutMs);
    while (!log.contains("Accepting connections")) {
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired()
            || !m_process.waitForReadyRead(int(deadline.remainingTime()))) {
            m_errorString = QStringLiteral("tinyproxy did not start: ") + QString::fromUtf8(log + m_process.readAll());
            stop();
            return false;
        }
        log += m_process.readAll();
    }
    return true;
}

void TinyProxyFixture::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}
