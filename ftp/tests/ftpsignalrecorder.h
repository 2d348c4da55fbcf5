#pragma once

#include "ftpclient.h"

#include <QList>
#include <QObject>
#include <QStringList>

// Writes down what a client signals, in order, as short lines
// ("started 3", "finished 3 error", "done ok", "state 4"), so that a test
// can compare the whole run with what it expects.
class FtpSignalRecorder : public QObject
{
    Q_OBJECT

public:
    explicit FtpSignalRecorder(FtpClient *client);

    QStringList events() const { return m_events; }
    // Events without the state changes.
    QStringList commandEvents() const;
    QList<UrlInfo> entries() const { return m_entries; }
    int doneCount() const { return m_doneCount; }
    // Runs the event loop until done(bool) has come count times.
    bool waitForDone(int count = 1, int timeoutMs = 20000);

private:
    QStringList m_events;
    QList<UrlInfo> m_entries;
    int m_doneCount = 0;
};
