/*
 * Runs tinyproxy on loopback from a configuration written into the object's temporary directory.
 * start() writes that file, merges the process's output channels and waits through FixtureProcess
 * for the log line that announces accepted connections. A failure at either step leaves its reason
 * in m_errorString.
 */
#include "tinyproxyfixture.h"

#include <QFile>

TinyProxyFixture::~TinyProxyFixture()
{
    stop();
}

bool TinyProxyFixture::start(quint16 port)
{
    const QString configPath = m_dir.filePath(QStringLiteral("tinyproxy.conf"));
    QFile config(configPath);
    // An invalid temporary directory is reported the same way as a config file that cannot be
    // opened.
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
    // The file is closed before the proxy starts, so the whole configuration is written out when
    // it is read.
    config.close();

    // Its log, on whichever channel it writes, goes into the error string.
    m_proxy.process().setProcessChannelMode(QProcess::MergedChannels);
    const auto accepts = [](const QString& line) { return line.contains(QLatin1String("Accepting connections")); };
    if (!m_proxy.start(QStringLiteral(TINYPROXY_PROGRAM), {QStringLiteral("-d"), QStringLiteral("-c"), configPath},
                       accepts)) {
        m_errorString = m_proxy.errorString();
        return false;
    }
    return true;
}

void TinyProxyFixture::stop()
{
    m_proxy.stop();
}
