// A file over 2 GiB completes: sizes, counts, bars and display are 64-bit.
#include "copyftptolocal.h"
#include "ftptestserver.h"
#include "jobfixture.h"

#include <QDir>
#include <QFile>
#include <QLCDNumber>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

class TestLargeFile : public QObject
{
    Q_OBJECT

private slots:
    void over2GiB();
};

// The file is created sparse with QFile::resize at (1 << 31) + 4099 = 2147487747 bytes, which is
// 4100 more than the largest int (2147483647), so any size, count or offset held in 32 bits on the
// way through the job would wrap and the final size check would fail.
void TestLargeFile::over2GiB()
{
    QTemporaryDir dir;
    const QString root = dir.filePath("root");
    const QString local = dir.filePath("local");
    QVERIFY(QDir().mkpath(root) && QDir().mkpath(local));

    // Sparse on the server side; marked at both ends so a lost or shifted
    // portion shows.
    const qint64 size = (qint64(1) << 31) + 4099;
    {
        QFile big(root + "/big.bin");
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(size));
        QVERIFY(big.seek(0) && big.write("head") == 4);
        QVERIFY(big.seek(size - 4) && big.write("tail") == 4);
    }
    FtpTestServer server;
    QVERIFY2(server.start(root), qPrintable(server.errorString()));

    QWidget panel;
    QTextEdit log;
    QProgressBar totalBar, fileBar;
    auto *display = new QLCDNumber(&panel);
    auto *job = new CopyFtpToLocal({server.host(), QString::number(server.port()), server.user(), server.password()},
                                   "/", {"big.bin"}, local, &log, &totalBar, &fileBar, nullptr, nullptr, display);
    JobRecorder recorder(job);
    int fileBarMaximum = 0;
    // The slot records a value only when it equals the bar's current maximum and is above zero, so
    // a non-zero result proves the per-file bar reached full at least once during the transfer.
    connect(&fileBar, &QProgressBar::valueChanged, this, [&](int value) {
        if (value == fileBar.maximum() && value > 0)
            fileBarMaximum = value;
    });
    job->start();
    // The limit is 600000 ms, ten minutes, to leave room for moving over 2 GiB through the local
    // test server.
    QVERIFY(recorder.waitForEnd(600000));

    const QString path = local + "/big.bin";
    QFile copy(path);
    QCOMPARE(copy.size(), size);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.read(4), QByteArray("head"));
    QVERIFY(copy.seek(size - 4));
    QCOMPARE(copy.read(4), QByteArray("tail"));
    copy.close();
    QVERIFY(QFile::remove(path)); // 2 GiB of real bytes: gone at once

    // The expected events come in a fixed order (file, info, finished, then "ready 0"), and both
    // size fields must print the full 64-bit value 2147487747.
    QCOMPARE(recorder.events, (QStringList{QStringLiteral("file %1 %2").arg(path).arg(size),
                                           QStringLiteral("info %1 %2").arg(path).arg(size), "finished",
                                           "ready 0"}));
    QVERIFY(totalBar.maximum() > 0);
    QCOMPARE(totalBar.value(), totalBar.maximum());
    QVERIFY(fileBarMaximum > 0);
    const QStringList lines = logLines(log);
    // The total-size log line must carry the exact byte count, so this also catches a display that
    // cuts the number to int.
    QVERIFY(lines.contains(server.host() + QStringLiteral(" Gesamtgrösse aller Dateien für Download: %1 Bytes").arg(size)));
    QVERIFY(lines.contains(server.host() + QStringLiteral(" Download der Datei: %1 abgeschlossen").arg(path)));
    QCOMPARE(lines.last(), server.host() + QStringLiteral(" Download erfolgreich beendet"));
}

QTEST_MAIN(TestLargeFile)
#include "tst_largefile.moc"
