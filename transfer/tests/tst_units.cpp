// Pure pieces of the transfer engine: line ends, progress scaling, listing
// names, unpacking and file times.
#include "compressedfile.h"
#include "copyftptolocal.h"
#include "entryname.h"
#include "fileunpacker.h"
#include "lineendconverter.h"
#include "progressscale.h"
#include "testfiles.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

namespace {

} // namespace

class TestUnits : public QObject
{
    Q_OBJECT

private slots:
    void lineEnds_data();
    void lineEnds();
    void lineEndsAcrossPortions();
    void progressScale_data();
    void progressScale();
    void entryNames_data();
    void entryNames();
    void unpack_data();
    void unpack();
    void unpackKeepsDownloadWhenTargetCannotBeWritten();
    void lastModified_data();
    void lastModified();
};

void TestUnits::lineEnds_data()
{
    QTest::addColumn<QByteArray>("portion");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<int>("inserted");
    QTest::newRow("bare LF gets CR") << QByteArray("a\nb") << QByteArray("a\r\nb") << 1;
    QTest::newRow("CR LF unchanged") << QByteArray("a\r\nb") << QByteArray("a\r\nb") << 0;
    QTest::newRow("LF opening a portion") << QByteArray("\nb") << QByteArray("\r\nb") << 1;
    QTest::newRow("LF after LF") << QByteArray("\n\n") << QByteArray("\r\n\r\n") << 2;
    QTest::newRow("CR alone unchanged") << QByteArray("a\rb") << QByteArray("a\rb") << 0;
    QTest::newRow("empty") << QByteArray() << QByteArray() << 0;
    QTest::newRow("NUL bytes kept") << QByteArray("\0\n", 2) << QByteArray("\0\r\n", 3) << 1;
}

void TestUnits::lineEnds()
{
    QFETCH(QByteArray, portion);
    QFETCH(QByteArray, written);
    QFETCH(int, inserted);
    const ConvertedPortion converted = convertLineEnds(portion);
    QCOMPARE(converted.data, written);
    QCOMPARE(converted.insertedReturns, inserted);
}

void TestUnits::lineEndsAcrossPortions()
{
    // Each portion looks back only within itself: CR | LF becomes CR CR LF.
    const ConvertedPortion first = convertLineEnds(QByteArray("a\r"));
    const ConvertedPortion second = convertLineEnds(QByteArray("\nb"));
    QCOMPARE(first.data + second.data, QByteArray("a\r\r\nb"));
    QCOMPARE(first.insertedReturns + second.insertedReturns, 1);
}

void TestUnits::progressScale_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("done");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("value");
    const qint64 intMax = std::numeric_limits<int>::max();
    QTest::newRow("empty") << qint64(0) << qint64(0) << 0 << 0;
    QTest::newRow("small, half") << qint64(1000) << qint64(500) << 1000 << 500;
    QTest::newRow("int max, complete") << intMax << intMax << int(intMax) << int(intMax);
    QTest::newRow("2 GiB + 1, complete") << intMax + 2 << intMax + 2 << int((intMax + 2) / 2) << int((intMax + 2) / 2);
    QTest::newRow("2 GiB + 1, one short") << intMax + 2 << intMax + 1 << int((intMax + 2) / 2) << int((intMax + 1) / 2);
    QTest::newRow("5 GiB, complete") << (qint64(5) << 30) << (qint64(5) << 30) << int(qint64(5) << 28)
                                     << int(qint64(5) << 28);
    QTest::newRow("5 GiB, one short") << (qint64(5) << 30) << (qint64(5) << 30) - 1 << int(qint64(5) << 28)
                                      << int(qint64(5) << 28) - 1;
}

void TestUnits::progressScale()
{
    QFETCH(qint64, total);
    QFETCH(qint64, done);
    QFETCH(int, steps);
    QFETCH(int, value);
    QCOMPARE(progressSteps(total), steps);
    QCOMPARE(progressValue(done, total), value);
}

void TestUnits::entryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << QStringLiteral("a.txt") << true;
    QTest::newRow("blanks and umlauts") << QStringLiteral(" Größe 1.txt") << true;
    QTest::newRow("dots inside") << QStringLiteral("..a..") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("dot") << QStringLiteral(".") << false;
    QTest::newRow("dot dot") << QStringLiteral("..") << false;
    QTest::newRow("parent path") << QStringLiteral("../x") << false;
    QTest::newRow("slash") << QStringLiteral("a/b") << false;
    QTest::newRow("absolute") << QStringLiteral("/etc") << false;
    QTest::newRow("backslash parent") << QStringLiteral("..\\x") << false;
    QTest::newRow("newline") << QStringLiteral("a\nb") << false;
    QTest::newRow("carriage return") << QStringLiteral("a\r") << false;
    QTest::newRow("tab") << QStringLiteral("a\tb") << false;
    QTest::newRow("delete") << QStringLiteral("a\x7f") << false;
    QTest::newRow("C1 control") << QString(QStringLiteral("a") + QChar(0x85)) << false;
}

void TestUnits::entryNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(isSafeEntryName(name), safe);
}

void TestUnits::unpack_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("resultName");
    QTest::addColumn<QByteArray>("resultContent");
    QTest::addColumn<bool>("originalRemains");

    const QByteArray plain = QByteArray("report body\n").repeated(100);
    const QByteArray packed = compressedFile(plain);
    QByteArray badBlock = packed;
    badBlock.replace(30, 8, "garbage!");

    QTest::newRow("marked .cpr") << "report.pdf.cpr" << packed << "report.pdf" << plain << false;
    QTest::newRow("marked, plain name") << "report.pdf" << packed << "report.pdf" << plain << false;
    QTest::newRow("marked, empty data") << "e.cpr" << compressedFile(QByteArray()) << "e" << QByteArray() << false;
    QTest::newRow("plain .cpr") << "plain.cpr" << plain << "plain.cpr" << plain << true;
    QTest::newRow("under 22 bytes") << "tiny.cpr" << packed.left(21) << "tiny.cpr" << packed.left(21) << true;
    QTest::newRow("bad block stays as it arrived") << "bad.cpr" << badBlock << "bad.cpr" << badBlock << true;
    QTest::newRow("header without block") << "head.cpr" << packed.left(22) << "head.cpr" << packed.left(22)
                                          << true;
}

void TestUnits::unpack()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, resultName);
    QFETCH(QByteArray, resultContent);
    QFETCH(bool, originalRemains);

    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(writeFile(path, content));
    QCOMPARE(unpackCompressedFile(path), dir.filePath(resultName));
    QCOMPARE(readFile(dir.filePath(resultName)), resultContent);
    QCOMPARE(QFileInfo::exists(path), originalRemains || path == dir.filePath(resultName));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestUnits::unpackKeepsDownloadWhenTargetCannotBeWritten()
{
    QTemporaryDir dir;
    const QByteArray packed = compressedFile("data");
    const QString path = dir.filePath("blocked.cpr");
    QVERIFY(writeFile(path, packed));
    QVERIFY(QDir(dir.path()).mkdir("blocked")); // a directory holds the target name
    QCOMPARE(unpackCompressedFile(path), path);
    QCOMPARE(readFile(path), packed);
}

void TestUnits::lastModified_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDateTime>("remote");
    QTest::newRow("milliseconds dropped") << "a.txt" << QDateTime(QDate(2024, 3, 5), QTime(14, 3, 27, 500));
    QTest::newRow("umlauts in the path") << QStringLiteral("Übersicht ä.txt")
                                         << QDateTime(QDate(2019, 12, 31), QTime(23, 59, 59));
    QTest::newRow("after 2038") << "late.txt" << QDateTime(QDate(2040, 6, 1), QTime(8, 0, 1));
}

void TestUnits::lastModified()
{
    QFETCH(QString, name);
    QFETCH(QDateTime, remote);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(writeFile(path, "x"));
    const QDateTime accessedBefore = QFileInfo(path).lastRead();

    CopyFtpToLocal::setLastModified(path, remote);

    const QFileInfo info(path);
    QCOMPARE(info.lastModified(), QDateTime(remote.date(), QTime(remote.time().hour(), remote.time().minute(),
                                                                 remote.time().second())));
    QCOMPARE(info.lastRead(), accessedBefore);
}

QTEST_GUILESS_MAIN(TestUnits)
#include "tst_units.moc"
