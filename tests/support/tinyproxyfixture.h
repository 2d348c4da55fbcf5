#pragma once

#include "fixtureprocess.h"

#include <QString>
#include <QTemporaryDir>

// A real HTTP proxy for tests: tinyproxy on 127.0.0.1 with its own
// configuration in a temporary folder. It adds a Via header to every request
// it forwards. The proxy ends with this object.
class TinyProxyFixture
{
public:
    TinyProxyFixture() = default;
    ~TinyProxyFixture();
    TinyProxyFixture(const TinyProxyFixture&) = delete;
    TinyProxyFixture& operator=(const TinyProxyFixture&) = delete;

    // Waits until the proxy accepts connections; on false, errorString() says why.
    bool start(quint16 port);
    void stop();

    QString errorString() const { return m_errorString; }

private:
    QTemporaryDir m_dir;
    FixtureProcess m_proxy{QStringLiteral("tinyproxy")};
    QString m_errorString;
};
