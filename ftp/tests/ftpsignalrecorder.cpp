/*
 * Turns each signal of one FtpClient into a short line appended to a single list, in arrival
 * order. Listed entries are kept apart, and done signals are counted so a test can wait for them.
 */
#include "ftpsignalrecorder.h"

#include <QTest>

// Parented to the client, so the recorder is destroyed with it.
FtpSignalRecorder::FtpSignalRecorder(FtpClient *client)
    : QObject(client)
{
    connect(client, &FtpClient::stateChanged, this,
            [this](int state) { m_events << QStringLiteral("state %1").arg(state); });
    connect(client, &FtpClient::commandStarted, this,
            [this](int id) { m_events << QStringLiteral("started %1").arg(id); });
    connect(client, &FtpClient::commandFinished, this, [this](int id, bool error) {
        m_events << QStringLiteral("finished %1 %2").arg(id).arg(error ? "error" : "ok");
    });
    connect(client, &FtpClient::done, this, [this](bool error) {
        m_events << QStringLiteral("done %1").arg(error ? "error" : "ok");
        ++m_doneCount;
    });
    connect(client, &FtpClient::listInfo, this, [this](const UrlInfo &info) { m_entries << info; });
}

QStringList FtpSignalRecorder::commandEvents() const
{
    QStringList events;
    for (const QString &event : m_events) {
        if (!event.startsWith(QLatin1String("state")))
            events << event;
    }
    return events;
}

// qWaitFor spins the event loop, so queued commands run meanwhile; it returns false if fewer than
// count done signals have come, cumulatively, within timeoutMs.
bool FtpSignalRecorder::waitForDone(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return m_doneCount >= count; }, timeoutMs);
}
