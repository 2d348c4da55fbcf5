#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>

class CopyFtpToLocal;
class QTextEdit;

// Records what a download job tells the world: its signals in order, and
// whether it is gone.
class JobRecorder : public QObject
{
    Q_OBJECT

public:
    explicit JobRecorder(CopyFtpToLocal *job);

    // Runs the event loop until the job has deleted itself.
    bool waitForEnd(int timeoutMs = 30000);

    QPointer<CopyFtpToLocal> job;
    // "file <path> <size>", "info <path> <size>" (size "dir" for directories),
    // "canceled", "finished", "ready <index>"
    QStringList events;
    QList<QDateTime> fileDates;
};

// The log view's lines as plain text.
QStringList logLines(const QTextEdit &log);
