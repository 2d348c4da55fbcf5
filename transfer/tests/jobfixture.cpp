/*
 * JobRecorder turns a CopyFtpToLocal's signals into text lines in the order they arrive. It holds
 * the job through a QPointer, which becomes null once the job is deleted, and waitForEnd() runs
 * the event loop until that happens. logLines() splits the log view's plain text at line breaks.
 */
#include "jobfixture.h"

#include "copyftptolocal.h"

#include <QFileInfo>
#include <QTextEdit>
#include <QtTest>

JobRecorder::JobRecorder(CopyFtpToLocal *watched)
    : job(watched)
{
    connect(job, qOverload<QString, unsigned long, QDateTime>(&CopyFtpToLocal::fileDownloaded), this,
            [this](const QString &path, unsigned long size, const QDateTime &date) {
                events << QStringLiteral("file %1 %2").arg(path).arg(size);
                fileDates << date;
            });
    // A directory's size depends on the file system: directories show "dir".
    connect(job, qOverload<QFileInfo *>(&CopyFtpToLocal::fileDownloaded), this, [this](QFileInfo *info) {
        if (info->isDir()) {
            // Assumes that the last event is the "file" event of this same directory and swaps its
            // last word for "dir"; for example, "file docs 4096" becomes "file docs dir".
            events.last() = events.last().section(QLatin1Char(' '), 0, -2) + QStringLiteral(" dir");
            events << QStringLiteral("info %1 dir").arg(info->filePath());
        } else {
            events << QStringLiteral("info %1 %2").arg(info->filePath()).arg(info->size());
        }
    });
    connect(job, &CopyFtpToLocal::downloadCanceled, this, [this] { events << QStringLiteral("canceled"); });
    connect(job, &CopyFtpToLocal::downloadFinished, this, [this] { events << QStringLiteral("finished"); });
    connect(job, &CopyFtpToLocal::readyForNextJob, this,
            [this](int index) { events << QStringLiteral("ready %1").arg(index); });
}

bool JobRecorder::waitForEnd(int timeoutMs)
{
    return QTest::qWaitFor([this] { return job.isNull(); }, timeoutMs);
}

QStringList logLines(const QTextEdit &log)
{
    const QString text = log.toPlainText();
    // An empty log gives no lines at all rather than one empty line.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

