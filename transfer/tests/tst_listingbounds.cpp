// Listings without end, in breadth: the job stops listing after 1,000,000
// entries in all, fetches what it has and stays within its memory.
#include "copyftptolocal.h"
#include "ftptestserver.h"
#include "jobfixture.h"
#include "peakmemory.h"
#include "testfiles.h"

#include <QDir>
#include <QPointer>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <malloc.h>

namespace {

QByteArray listLine(char type, const QByteArray &name)
{
    return QByteArray(1, type) + "rw-r--r--   1 owner    group    1 Jan 05 12:00 " + name + "\r\n";
}

const qint64 memoryBound = qint64(256) << 20;

} // namespace

class TestListingBounds : public QObject
{
    Q_OBJECT

private slots:
    void endsAfterAMillionEntries_data();
    void endsAfterAMillionEntries();
};

void TestListingBounds::endsAfterAMillionEntries_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("wanted");
    QTest::addColumn<int>("lists");
    QTest::addColumn<QString>("total");
    QTest::addColumn<int>("treeSize");
    QTest::addColumn<int>("notFetchedLines");

    // /pub lists d, t and mirn_messages.txt; the listing of d gives the
    // other 999,997 entries taken, then one more.
    QTest::newRow("endless listing of files") << "files" << QStringList{"d"} << 2 << "999997" << 1 << 0;
    QTest::newRow("one name listed again and again")
        << "repeated" << QStringList{"mirn_messages.txt"} << 1 << "1" << 1 << 0;
    // 3 + 10,000 + 98 x 10,000 entries; the 99th folder's 9,998th is one
    // too many. Only the folders listed are created: "t" and 99 below it.
    QTest::newRow("every folder holds the same 10,000 folders") << "tree" << QStringList{"t"} << 101 << "0" << 100 << 0;
    QTest::newRow("names refused without end") << "refused" << QStringList{"d"} << 2 << "0" << 1 << 101;
}

void TestListingBounds::endsAfterAMillionEntries()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, wanted);
    QFETCH(int, lists);
    QFETCH(QString, total);
    QFETCH(int, treeSize);
    QFETCH(int, notFetchedLines);

    QTemporaryDir dir;
    const QString root = dir.filePath("root");
    const QString local = dir.filePath("local");
    QVERIFY(QDir().mkpath(root + "/pub/d") && QDir().mkpath(root + "/pub/t") && QDir().mkpath(local));
    QVERIFY(writeFile(root + "/pub/mirn_messages.txt", "1"));
    const QString listing = dir.filePath("listing");
    QString mode;
    if (kind == "files") {
        QVERIFY(writeFile(listing, listLine('-', "f{n}")));
        mode = "endless-listing:/pub/d=" + listing;
    } else if (kind == "repeated") {
        QVERIFY(writeFile(listing, listLine('-', "mirn_messages.txt")));
        mode = "endless-listing:/pub=" + listing;
    } else if (kind == "refused") {
        QVERIFY(writeFile(listing, listLine('-', "back\\slash{n}")));
        mode = "endless-listing:/pub/d=" + listing;
    } else {
        QByteArray folders;
        for (int i = 0; i < 10000; ++i)
            folders += listLine('d', "d" + QByteArray::number(i));
        QVERIFY(writeFile(listing, folders));
        mode = "listing-tree:/pub/t=" + listing;
    }
    FtpTestServer server;
    server.addMode(mode);
    QVERIFY2(server.start(root), qPrintable(server.errorString()));

    QTextEdit log;
    QProgressBar totalBar;
    auto *job = new CopyFtpToLocal({server.host(), QString::number(server.port()), server.user(), server.password()},
                                   "/pub", wanted, local, &log, &totalBar, nullptr, nullptr, nullptr, nullptr);
    JobRecorder recorder(job);
    // Fetching 999,999 files is not the point: the first transfer ends it.
    QPointer<CopyFtpToLocal> guard(job);
    if (kind == "files") {
        connect(&server, &FtpTestServer::commandReceived, job, [&](const QString &command) {
            if (command.startsWith("RETR") && guard)
                guard->cancel();
        });
    }
    // Memory an earlier row freed goes back to the system first, so the
    // peak is this row's.
    malloc_trim(0);
    const bool peakReset = resetPeakMemory();
    job->start();
    QVERIFY(recorder.waitForEnd(300000));
    const qint64 peak = peakMemory();

    QCOMPARE(server.commands().filter(QRegularExpression("^LIST ")).size(), lists);
    // The tree's LISTs end by themselves; the endless ones are stopped.
    QCOMPARE(server.commands().contains("ABOR"), kind != "tree");
    QCOMPARE(treeOf(local).size(), treeSize);
    const QString h = server.host();
    const QStringList lines = logLines(log);
    QVERIFY(lines.contains(h + " Auflistung nach 1000000 Einträgen beendet, der Rest wird nicht geladen"));
    QVERIFY2(lines.contains(h + " Gesamtgrösse aller Dateien für Download: " + total + " Bytes"),
             qPrintable(lines.mid(0, 12).join('\n')));
    QCOMPARE(lines.filter(QRegularExpression("Nicht geladen|Weitere Einträge")).size(), notFetchedLines);
    QCOMPARE(lines.last(), h + " Download unvollständig beendet");
    if (kind == "repeated")
        QCOMPARE(readFile(local + "/mirn_messages.txt"), QByteArray("1"));

    if (!peakMemoryTellsProgramSize)
        QSKIP("The sanitizer's own memory hides the job's peak");
    QVERIFY(peakReset);
    QVERIFY2(peak < memoryBound, qPrintable(QString::number(peak)));
}

QTEST_MAIN(TestListingBounds)
#include "tst_listingbounds.moc"
