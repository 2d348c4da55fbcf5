// Pure pieces of the transfer engine: line ends, progress scaling, listing
// names, unpacking and file times.
#include "compressedfile.h"
#include "copyftptolocal.h"
#include "entryname.h"
#include "fileunpacker.h"
#include "lineendconverter.h"
#include "peakmemory.h"
#include "progressscale.h"
#include "testfiles.h"
#include "wholefile.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <limits>

#include <zlib.h>

namespace {

// packed with another length stored in bytes 22 to 25.
QByteArray withStoredLength(QByteArray packed, quint32 length)
{
    // packed is taken by value, so the caller's array keeps its own length; the unpack rows pass
    // 1201 and 1199 against a real length of 1200.
    qToBigEndian(length, packed.data() + 22);
    return packed;
}

// A compressed file of size zero bytes, deflated as a stream: nothing of its
// size is ever held in memory.
bool writeCompressedZeros(const QString &path, quint32 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The first 22 bytes of an empty compressed file serve as the header, and the four big-endian
    // bytes written next sit where withStoredLength writes, so the file claims size bytes of
    // content.
    file.write(compressedFile(QByteArray()).left(22));
    char length[4];
    qToBigEndian(size, length);
    file.write(length, 4);
    z_stream stream = {};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK)
        return false;
    // One block of zeros is fed again and again, so the writer itself needs only these two 1 MiB
    // buffers for any size.
    QByteArray zeros(1 << 20, '\0');
    QByteArray out(1 << 20, Qt::Uninitialized);
    quint32 left = size;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        // A chunk is at most 1 MiB: for 268435456 bytes the loop feeds 256 full chunks, and the
        // last one brings left to 0, which switches deflate to Z_FINISH; with size 0 the first
        // call already finishes.
        const uInt chunk = uInt(qMin<quint32>(left, quint32(zeros.size())));
        stream.next_in = reinterpret_cast<Bytef *>(zeros.data());
        stream.avail_in = chunk;
        left -= chunk;
        // A completely filled output buffer means deflate may hold more, so it is called again
        // with the same flush mode until space remains; the outer loop ends only when Z_STREAM_END
        // comes back.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out.data());
            stream.avail_out = uInt(out.size());
            result = deflate(&stream, left == 0 ? Z_FINISH : Z_NO_FLUSH);
            file.write(out.constData(), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return file.error() == QFile::NoError;
}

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
    void unpackHoldsMemoryFlat();
    void lastModified_data();
    void lastModified();
    void wholeFileReplacesLink_data();
    void wholeFileReplacesLink();
};

void TestUnits::lineEnds_data()
{
    QTest::addColumn<QByteArray>("portion");
    QTest::addColumn<bool>("afterCr");
    QTest::addColumn<QByteArray>("written");
    // inserted counts the CRs added: "\n\n" gains two and grows from 2 to 4 bytes.
    QTest::addColumn<int>("inserted");
    QTest::newRow("bare LF gets CR") << QByteArray("a\nb") << false << QByteArray("a\r\nb") << 1;
    QTest::newRow("CR LF unchanged") << QByteArray("a\r\nb") << false << QByteArray("a\r\nb") << 0;
    QTest::newRow("LF opening a portion") << QByteArray("\nb") << false << QByteArray("\r\nb") << 1;
    // afterCr says the previous portion ended in CR, so a leading LF already has its CR and is
    // left alone.
    QTest::newRow("LF opening a portion after a CR") << QByteArray("\nb") << true << QByteArray("\nb") << 0;
    QTest::newRow("LF after LF") << QByteArray("\n\n") << false << QByteArray("\r\n\r\n") << 2;
    QTest::newRow("CR alone unchanged") << QByteArray("a\rb") << false << QByteArray("a\rb") << 0;
    QTest::newRow("empty") << QByteArray() << false << QByteArray() << 0;
    // The explicit length keeps the leading NUL, where the plain C-string constructor would stop
    // at it.
    QTest::newRow("NUL bytes kept") << QByteArray("\0\n", 2) << false << QByteArray("\0\r\n", 3) << 1;
}

void TestUnits::lineEnds()
{
    QFETCH(QByteArray, portion);
    QFETCH(bool, afterCr);
    QFETCH(QByteArray, written);
    QFETCH(int, inserted);
    const ConvertedPortion converted = convertLineEnds(portion, afterCr);
    QCOMPARE(converted.data, written);
    QCOMPARE(converted.insertedReturns, inserted);
}

void TestUnits::lineEndsAcrossPortions()
{
    // A CR LF cut between two portions stays CR LF.
    const ConvertedPortion first = convertLineEnds(QByteArray("a\r"), false);
    // afterCr is true because the first portion ended in CR; without it the second portion would
    // gain a CR and give "a\r\r\nb".
    const ConvertedPortion second = convertLineEnds(QByteArray("\nb"), true);
    QCOMPARE(first.data + second.data, QByteArray("a\r\nb"));
    QCOMPARE(first.insertedReturns + second.insertedReturns, 0);
}

void TestUnits::progressScale_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("done");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("value");
    // The rows show totals up to int max counted one step per byte, while larger totals are
    // divided so the step count fits in an int: 2^31+1 bytes by two and 5 GiB by four, with done
    // divided the same way.
    const qint64 intMax = std::numeric_limits<int>::max();
    QTest::newRow("empty") << qint64(0) << qint64(0) << 0 << 0;
    QTest::newRow("small, half") << qint64(1000) << qint64(500) << 1000 << 500;
    QTest::newRow("int max, complete") << intMax << intMax << int(intMax) << int(intMax);
    QTest::newRow("2 GiB + 1, complete") << intMax + 2 << intMax + 2 << int((intMax + 2) / 2) << int((intMax + 2) / 2);
    // One byte short is 2^31, which halves to 2^30, the same as the halved total 2^31+1, since
    // both divisions truncate.
    QTest::newRow("2 GiB + 1, one short") << intMax + 2 << intMax + 1 << int((intMax + 2) / 2) << int((intMax + 1) / 2);
    QTest::newRow("5 GiB, complete") << (qint64(5) << 30) << (qint64(5) << 30) << int(qint64(5) << 28)
                                     << int(qint64(5) << 28);
    // 5 GiB minus one divided by four truncates to 5·2^28 − 1, one step under full.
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
    // Safe names are single path components: empty and dot-only names, slash, backslash and
    // control characters are all refused.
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
    // Code point 0x85 lies in the C1 control range and is refused like the ASCII controls and DEL
    // above.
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
    // Eight bytes from offset 30 lie past the 22-byte header and the stored length in bytes 22 to
    // 25, so the file still looks marked but its block no longer unpacks.
    badBlock.replace(30, 8, "garbage!");

    // resultName drops a .cpr suffix; originalRemains says whether the downloaded file survives
    // under its own name.
    QTest::newRow("marked .cpr") << "report.pdf.cpr" << packed << "report.pdf" << plain << false;
    // Marked data without the suffix unpack in place, so the result path equals the input path.
    QTest::newRow("marked, plain name") << "report.pdf" << packed << "report.pdf" << plain << false;
    QTest::newRow("marked, empty data") << "e.cpr" << compressedFile(QByteArray()) << "e" << QByteArray() << false;
    // Unmarked data keep their name and bytes even with the .cpr suffix.
    QTest::newRow("plain .cpr") << "plain.cpr" << plain << "plain.cpr" << plain << true;
    QTest::newRow("under 22 bytes") << "tiny.cpr" << packed.left(21) << "tiny.cpr" << packed.left(21) << true;
    QTest::newRow("bad block stays as it arrived") << "bad.cpr" << badBlock << "bad.cpr" << badBlock << true;
    QTest::newRow("header without block") << "head.cpr" << packed.left(22) << "head.cpr" << packed.left(22)
                                          << true;
    QTest::newRow("stored length without stream") << "bare.cpr" << packed.left(26) << "bare.cpr"
                                                  << packed.left(26) << true;
    // The data unpack to 1,200 bytes.
    QTest::newRow("stored length one more") << "more.cpr" << withStoredLength(packed, 1201) << "more.cpr"
                                            << withStoredLength(packed, 1201) << true;
    // A stored length that differs in either direction leaves the file as it arrived.
    QTest::newRow("stored length one less") << "less.cpr" << withStoredLength(packed, 1199) << "less.cpr"
                                            << withStoredLength(packed, 1199) << true;
    QTest::newRow("stream cut short") << "cut.cpr" << packed.chopped(4) << "cut.cpr" << packed.chopped(4) << true;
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
    // unpackCompressedFile returns the path the content ends up at: the unpacked name on success,
    // the original path otherwise.
    QCOMPARE(unpackCompressedFile(path), dir.filePath(resultName));
    QCOMPARE(readFile(dir.filePath(resultName)), resultContent);
    // After a successful unpack the original exists only when the result has the same name, as in
    // the "marked, plain name" row.
    QCOMPARE(QFileInfo::exists(path), originalRemains || path == dir.filePath(resultName));
    // Exactly one file, hidden ones included, is left in every row, so no partial or temporary
    // output remains.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestUnits::unpackKeepsDownloadWhenTargetCannotBeWritten()
{
    QTemporaryDir dir;
    const QByteArray packed = compressedFile("data");
    const QString path = dir.filePath("blocked.cpr");
    QVERIFY(writeFile(path, packed));
    QVERIFY(QDir(dir.path()).mkdir("blocked")); // a directory holds the target name
    // A directory holds the target name, so the file cannot be put there; the original path comes
    // back with its bytes unchanged.
    QCOMPARE(unpackCompressedFile(path), path);
    QCOMPARE(readFile(path), packed);
}

void TestUnits::unpackHoldsMemoryFlat()
{
    // 256 MiB of zeros, packed into a few hundred KiB, unpack without the
    // process holding them: its peak stays within 64 MiB of where it was.
    QTemporaryDir dir;
    const QString path = dir.filePath("zeros.cpr");
    QVERIFY(writeCompressedZeros(path, 268435456));
    // The packed file stays under 1 MiB, far below the 64 MiB of allowed growth, so reading it
    // whole could not account for that growth.
    QVERIFY(QFileInfo(path).size() < 1048576);

    // Without a reset the peak could come from earlier work in the process, which would make the
    // comparison say nothing.
    if (!resetPeakMemory())
        QSKIP("The peak memory of the process cannot be reset here");
    // Growth is the peak after unpacking minus the resident size measured just after the reset;
    // 67108864 bytes is the 64 MiB limit.
    const qint64 before = residentMemory();
    QCOMPARE(unpackCompressedFile(path), dir.filePath("zeros"));
    const qint64 peak = peakMemory();

    QCOMPARE(QFileInfo(dir.filePath("zeros")).size(), qint64(268435456));
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(before > 0 && peak > 0);
    QVERIFY2(peak - before < 67108864, qPrintable(QStringLiteral("peak grew by %1 bytes").arg(peak - before)));
}

void TestUnits::lastModified_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDateTime>("remote");
    // The 500 milliseconds must be dropped: the expected time below is built from hour, minute and
    // second only.
    QTest::newRow("milliseconds dropped") << "a.txt" << QDateTime(QDate(2024, 3, 5), QTime(14, 3, 27, 500));
    QTest::newRow("umlauts in the path") << QStringLiteral("Übersicht ä.txt")
                                         << QDateTime(QDate(2019, 12, 31), QTime(23, 59, 59));
    // A time after 2038 needs more than a signed 32-bit count of seconds since 1970.
    QTest::newRow("after 2038") << "late.txt" << QDateTime(QDate(2040, 6, 1), QTime(8, 0, 1));
}

void TestUnits::lastModified()
{
    QFETCH(QString, name);
    QFETCH(QDateTime, remote);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(writeFile(path, "x"));
    // The read time taken before is compared afterwards, so setting the modification time must
    // leave the access time alone.
    const QDateTime accessedBefore = QFileInfo(path).lastRead();

    CopyFtpToLocal::setLastModified(path, remote);

    const QFileInfo info(path);
    QCOMPARE(info.lastModified(), QDateTime(remote.date(), QTime(remote.time().hour(), remote.time().minute(),
                                                                 remote.time().second())));
    QCOMPARE(info.lastRead(), accessedBefore);
}

void TestUnits::wholeFileReplacesLink_data()
{
    QTest::addColumn<QString>("linkTarget");
    QTest::addColumn<bool>("commit");
    QTest::newRow("link to a file outside") << "../outside/victim.txt" << true;
    QTest::newRow("dangling link") << "../outside/none.txt" << true;
    // With a folder behind the link, the commit must still replace the link and write nothing into
    // the folder.
    QTest::newRow("link to a folder outside") << "../outside" << true;
    // Cancelling after writing makes commitWhole fail and leaves the link as it was, still
    // pointing at its target.
    QTest::newRow("written, then cancelled: the link stays") << "../outside/victim.txt" << false;
}

void TestUnits::wholeFileReplacesLink()
{
    // A plain QSaveFile would write beside the link's target and replace it.
    QFETCH(QString, linkTarget);
    QFETCH(bool, commit);
    QTemporaryDir dir;
    const QString outside = dir.filePath("outside");
    const QString local = dir.filePath("local");
    QVERIFY(QDir().mkpath(outside) && QDir().mkpath(local));
    QVERIFY(writeFile(outside + "/victim.txt", "victim"));
    // The link's relative target is resolved from the local folder, so "../outside" reaches the
    // sibling folder.
    QVERIFY(QFile::link(linkTarget, local + "/f.txt"));

    WholeFile file(local + "/f.txt");
    QVERIFY(file.open(QIODevice::WriteOnly));
    // While a link stands at the name, fileName reports the link's path, not the free name the
    // data is written under.
    QCOMPARE(file.fileName(), local + "/f.txt");
    QCOMPARE(file.write("new"), qint64(3));
    if (commit) {
        QVERIFY(commitWhole(file));
    } else {
        file.cancelWriting();
        QVERIFY(!commitWhole(file));
    }

    // In every row the outside folder keeps only victim.txt with its old content: nothing was
    // written through or beside the link there.
    QCOMPARE(treeOf(outside), QStringList{"victim.txt"});
    QCOMPARE(readFile(outside + "/victim.txt"), QByteArray("victim"));
    // Only f.txt remains in local, so the free name used for writing is gone after both commit and
    // cancel.
    QCOMPARE(treeOf(local), QStringList{"f.txt"});
    const QFileInfo target(local + "/f.txt");
    QCOMPARE(target.isSymLink(), !commit);
    if (commit)
        QCOMPARE(readFile(target.filePath()), QByteArray("new"));
    else
        QCOMPARE(target.symLinkTarget(), QFileInfo(local + '/' + linkTarget).absoluteFilePath());
}

// QTEST_GUILESS_MAIN runs these tests without a GUI application, as none of them create widgets.
QTEST_GUILESS_MAIN(TestUnits)
#include "tst_units.moc"
