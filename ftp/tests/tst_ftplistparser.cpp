/*
 * Checks parseListLine, which turns one line of a directory listing, in the Unix ls form or the
 * DOS form, into a UrlInfo whose isValid() tells whether the line named an entry. Data-driven rows
 * pair a line with the expected name, kind, link target, size and modification time, and a second
 * table lists lines that must be rejected. Every call passes the fixed today, because a line that
 * shows a time instead of a year gets the year nearest to that day. A last test parses captured
 * listings read from files and checks a few entries out of them.
 */
#include "ftplistparser.h"

#include <QFile>
#include <QTest>

namespace {

// Listings of these tests were taken on this day; year-less dates depend on it.
const QDate today(2026, 12, 17);

// isSymLink() is asked first, so an entry that is a link is named "symlink" whatever isDir() says
// about it.
QString kindName(const UrlInfo &info)
{
    return info.isSymLink() ? QStringLiteral("symlink") : info.isDir() ? QStringLiteral("dir") : QStringLiteral("file");
}

// Listing times are held as UTC: the fields as printed, in no time zone.
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0)
{
    // Fixing the zone to UTC keeps the expected values the same whatever zone the tests run in;
    // the summer-time rows below rely on this.
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

} // namespace

class TestFtpListParser : public QObject
{
    Q_OBJECT

private slots:
    void entries_data();
    void entries();
    void skipped_data();
    void skipped();
    void permissionsAndOwners();
    void nearestYear_data();
    void nearestYear();
    void realListings_data();
    void realListings();
};

void TestFtpListParser::entries_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("target");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QDateTime>("modified");

    QTest::newRow("unix file with year") << "-rw-r--r--   1 owner    group        1234 Mar  4  2023 notes.txt"
                                         << "notes.txt" << "file" << "" << qint64(1234) << at(2023, 3, 4);
    // A time in place of a year gives the current year here, since the listed day is today itself.
    QTest::newRow("unix file with time") << "-rw-r--r--   1 owner    group          43 Dec 17 02:45 today.txt"
                                         << "today.txt" << "file" << "" << qint64(43) << at(2026, 12, 17, 2, 45);
    QTest::newRow("unix directory") << "drwxr-xr-x   2 0        0            4096 Dec 31  2024 archiv"
                                    << "archiv" << "dir" << "" << qint64(4096) << at(2024, 12, 31);
    // For a line whose mode starts with 'l', the text before " -> " is the name and the text after
    // it is the target.
    QTest::newRow("symlink under its own name")
        << "lrwxrwxrwx   1 0        0              17 Dec 17 04:45 latest.txt -> mirn_messages.txt"
        << "latest.txt" << "symlink" << "mirn_messages.txt" << qint64(17) << at(2026, 12, 17, 4, 45);
    // The arrow splits only link lines; in a plain file's line it is part of the name.
    QTest::newRow("arrow in a file name stays") << "-rw-r--r--   1 u g 5 Mar  4  2023 a -> b"
                                                << "a -> b" << "file" << "" << qint64(5) << at(2023, 3, 4);
    // The name is all text after the single blank that follows the year or time field, so blanks
    // and a year-like word inside it are kept.
    QTest::newRow("name with blanks") << "-rw-r--r--   1 0 0 10 Mar  4  2023 notes  2023 .txt"
                                      << "notes  2023 .txt" << "file" << "" << qint64(10) << at(2023, 3, 4);
    // Two blanks follow the year: the first ends the date field and the second already belongs to
    // the name.
    QTest::newRow("leading blank kept") << "-rw-r--r--   1 0 0 10 Mar  4  2023  padded"
                                        << " padded" << "file" << "" << qint64(10) << at(2023, 3, 4);
    // The date is read from its own field, not searched for, so a name that looks like a date
    // stays the name.
    QTest::newRow("date-like name") << "-rw-r--r--   1 0 0 10 Mar  4  2023 Jan 1 2020"
                                    << "Jan 1 2020" << "file" << "" << qint64(10) << at(2023, 3, 4);
    QTest::newRow("zero-padded day") << "-rw-r--r--    1 65534    65534           2 Mar 04  2023 x"
                                     << "x" << "file" << "" << qint64(2) << at(2023, 3, 4);
    // 4294979641 does not fit 32 bits, so the size has to be parsed into 64 bits.
    QTest::newRow("size over 4 GiB") << "-rw-r--r--    1 65534    65534    4294979641 Jun 30  2024 release.iso"
                                     << "release.iso" << "file" << "" << qint64(4294979641) << at(2024, 6, 30);
    // Too large to hold, still an entry: its user must know it was there.
    QTest::newRow("size of 2^63") << "-rw-r--r--   1 u g 9223372036854775808 Mar  4  2023 x" << "x" << "file" << ""
                                  << qint64(-1) << at(2023, 3, 4);
    // Like the 2^63 row above, a digit string past the qint64 range gives size -1 rather than a
    // wrapped value, and the entry stays valid.
    QTest::newRow("size beyond 64 bits") << "-rw-r--r--   1 u g 99999999999999999999 Mar  4  2023 x" << "x" << "file"
                                         << "" << qint64(-1) << at(2023, 3, 4);
    // A size of 0 is a real size, kept apart from the -1 that marks sizes that do not fit.
    QTest::newRow("zero-byte file") << "-rw-r--r--    1 ftp ftp 0 Jun 30  2024 empty"
                                    << "empty" << "file" << "" << qint64(0) << at(2024, 6, 30);
    // Only the owner stands before the size here, so the parser cannot rely on a fixed count of
    // columns ahead of the size.
    QTest::newRow("no group column") << "-rw-r--r--    1 ftp 7 Jun 30  2024 seven"
                                     << "seven" << "file" << "" << qint64(7) << at(2024, 6, 30);
    // A '+' right after the ten mode characters does not stop the mode from being read.
    QTest::newRow("acl marker after mode") << "-rw-r--r--+   1 u g 7 Jun 30  2024 acl"
                                           << "acl" << "file" << "" << qint64(7) << at(2024, 6, 30);
    // Names come back exactly as listed: a slash or a dot-dot is not removed or rejected.
    QTest::newRow("slash reported as is") << "-rw-r--r--   1 u g 5 Mar  4  2023 a/b"
                                          << "a/b" << "file" << "" << qint64(5) << at(2023, 3, 4);
    QTest::newRow("dot-dot reported as is") << "-rw-r--r--   1 u g 5 Mar  4  2023 ../x"
                                            << "../x" << "file" << "" << qint64(5) << at(2023, 3, 4);
    QTest::newRow("dot-dot directory") << "drwxr-xr-x   1 u g 5 Mar  4  2023 .."
                                       << ".." << "dir" << "" << qint64(5) << at(2023, 3, 4);
    // The tests run in a zone with summer time: this hour does not exist
    // there in local time.
    QTest::newRow("time in the hour skipped for summer time")
        << "-rw-r--r--   1 u g 5 Mar 28 02:30 gap" << "gap" << "file" << "" << qint64(5) << at(2027, 3, 28, 2, 30);
    // A late-March time seen in mid-December lies about three months ahead but nine back, so the
    // Unix row above gets the following year; this DOS line carries its year itself.
    QTest::newRow("dos time in the hour skipped for summer time")
        << "03-29-26  02:30AM                 5 gap" << "gap" << "file" << "" << qint64(5) << at(2026, 3, 29, 2, 30);
    // <DIR> in the size column marks a directory and gives size 0.
    QTest::newRow("dos directory") << "03-04-23  10:15AM       <DIR>          archiv"
                                   << "archiv" << "dir" << "" << qint64(0) << at(2023, 3, 4, 10, 15);
    // A four-digit year is read as well as a two-digit one, and 11:30PM becomes hour 23.
    QTest::newRow("dos file after noon") << "12-31-2024  11:30PM              1234 notes 2023.txt"
                                         << "notes 2023.txt" << "file" << "" << qint64(1234) << at(2024, 12, 31, 23, 30);
    // 12:05AM is five past midnight: hour 0, not 12.
    QTest::newRow("dos file at midnight") << "01-01-25  12:05AM                 7 a"
                                          << "a" << "file" << "" << qint64(7) << at(2025, 1, 1, 0, 5);
}

// Each row must give a valid entry; every field is then compared with its column.
void TestFtpListParser::entries()
{
    QFETCH(QString, line);
    const UrlInfo info = parseListLine(line, today);
    QVERIFY(info.isValid());
    QTEST(info.name(), "name");
    QTEST(kindName(info), "kind");
    QTEST(info.symLinkTarget(), "target");
    QTEST(info.size(), "size");
    QTEST(info.lastModified(), "modified");
}

void TestFtpListParser::skipped_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("empty") << "";
    // The summary line of ls has no mode field and yields no entry.
    QTest::newRow("total") << "total 12";
    QTest::newRow("blanks") << "     ";
    QTest::newRow("prose") << "this is not a listing line at all, is it?";
    QTest::newRow("mode only") << "-rw-r--r--";
    QTest::newRow("no name") << "-rw-r--r--   1 u g 5 Mar  4  2023";
    // A blank after the year with nothing after it is no name; an empty name is refused.
    QTest::newRow("no name after blank") << "-rw-r--r--   1 u g 5 Mar  4  2023 ";
    QTest::newRow("bad month") << "-rw-r--r--   1 u g 5 Foo  4  2023 x";
    // Day and time are checked as calendar values, not only as digits.
    QTest::newRow("bad day") << "-rw-r--r--   1 u g 5 Feb 30  2023 x";
    QTest::newRow("bad time") << "-rw-r--r--   1 u g 5 Feb  3 25:99 x";
    QTest::newRow("size not a number") << "-rw-r--r--   1 u g 5x Mar  4  2023 x";
    // Pipe and device lines are rejected even though the rest of the line is well formed.
    QTest::newRow("named pipe") << "prw-r--r--   1 u g 0 Mar  4  2023 fifo";
    QTest::newRow("device") << "crw-r--r--   1 u g 0 Mar  4  2023 tty";
    QTest::newRow("dos bad date") << "13-45-23  10:15AM       <DIR>          x";
    // In the twelve-hour DOS form 13 is no valid hour.
    QTest::newRow("dos bad hour") << "03-04-23  13:15PM       <DIR>          x";
    QTest::newRow("dos bad minute") << "03-04-23  10:75AM       <DIR>          x";
    QTest::newRow("dos no name") << "03-04-23  10:15AM       <DIR>";
    QTest::newRow("binary") << QString::fromLatin1("\x01\x02\xff-rw\t\t 1 2 3");
    // A NUL rejects the line wherever it stands, in the name or in an earlier field such as the
    // owner.
    QTest::newRow("NUL in the name") << QStringLiteral("-rw-r--r--   1 u g 5 Mar  4  2023 a") + QChar(0) + "b";
    QTest::newRow("NUL before the name") << QStringLiteral("-rw-r--r--   1 u") + QChar(0) + " g 5 Mar  4  2023 ab";
    QTest::newRow("dos NUL in the name") << QStringLiteral("03-04-23  10:15AM  5 a") + QChar(0) + "b";
    // By the blank rule above, the text before the arrow is an empty name, so the line is refused.
    QTest::newRow("symlink without a name") << "lrwxrwxrwx   1 u g 5 Mar  4  2023  -> target";
}

void TestFtpListParser::skipped()
{
    QFETCH(QString, line);
    // An invalid UrlInfo is how the parser reports a line to skip.
    QVERIFY(!parseListLine(line, today).isValid());
}

void TestFtpListParser::permissionsAndOwners()
{
    // An owner containing @ is kept whole as text.
    const UrlInfo info = parseListLine(
        QStringLiteral("-rwsr-S--T   1 bulletin@example.org nogroup 43 Dec 17 02:45 x"), today);
    QVERIFY(info.isValid());
    // The lowercase s in the owner triplet means set-id with execute, so ExeOwner is set; the
    // capital S in the group triplet has no execute, leaving ReadGroup; the capital T leaves
    // others nothing. The set-id and sticky bits are not in the mask.
    QCOMPARE(info.permissions(), UrlInfo::ReadOwner | UrlInfo::WriteOwner | UrlInfo::ExeOwner | UrlInfo::ReadGroup);
    QCOMPARE(info.owner(), QStringLiteral("bulletin@example.org"));
    QCOMPARE(info.group(), QStringLiteral("nogroup"));

    // Lowercase t still means execute for others, so all nine bits give 0777 while the sticky bit
    // is left out.
    const UrlInfo numeric = parseListLine(QStringLiteral("drwxrwxrwt   2 0 65534 4096 Dec 31  2024 tmp"), today);
    QCOMPARE(numeric.permissions(), 0777);
    QCOMPARE(numeric.owner(), QStringLiteral("0"));
    QCOMPARE(numeric.group(), QStringLiteral("65534"));
}

// Each row gives a month and day with a time, so the parser must pick the year nearest to the
// row's today.
void TestFtpListParser::nearestYear_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("monthDay");
    QTest::addColumn<QDate>("date");
    QTest::newRow("same day") << QDate(2026, 12, 17) << "Dec 17" << QDate(2026, 12, 17);
    // A day a few days ahead stays in the current year instead of going back a year.
    QTest::newRow("slightly future") << QDate(2026, 12, 17) << "Dec 20" << QDate(2026, 12, 20);
    QTest::newRow("earlier this year") << QDate(2026, 12, 17) << "Jul  1" << QDate(2026, 7, 1);
    // A late-December day seen in early January is days back but almost a year ahead, so it gets
    // the previous year.
    QTest::newRow("december seen in january") << QDate(2027, 1, 2) << "Dec 30" << QDate(2026, 12, 30);
    QTest::newRow("january seen in december") << QDate(2026, 12, 30) << "Jan  2" << QDate(2027, 1, 2);
    // The leap day lands in the nearest year in which it exists.
    QTest::newRow("leap day") << QDate(2029, 1, 10) << "Feb 29" << QDate(2028, 2, 29);
}

void TestFtpListParser::nearestYear()
{
    QFETCH(QDate, today);
    QFETCH(QString, monthDay);
    // A time where the year would be is what makes the parser infer the year.
    const UrlInfo info = parseListLine(QStringLiteral("-rw-r--r-- 1 u g 1 %1 10:00 x").arg(monthDay), today);
    QVERIFY(info.isValid());
    QTEST(info.lastModified().date(), "date");
}

void TestFtpListParser::realListings_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QDateTime>("archivDate");
    QTest::addColumn<QDateTime>("recentDate");
    // Pure-FTPd lists in the server's local time, the others in UTC.
    QTest::newRow("vsftpd") << "vsftpd.list" << at(2024, 12, 31) << at(2026, 12, 17, 2, 45);
    QTest::newRow("proftpd") << "proftpd.list" << at(2024, 12, 31) << at(2026, 12, 17, 2, 45);
    QTest::newRow("pure-ftpd") << "pure-ftpd.list" << at(2025, 1, 1) << at(2026, 12, 17, 3, 45);
}

void TestFtpListParser::realListings()
{
    QFETCH(QString, file);
    // FTP_TEST_DATA must name the directory of captured listings; the file name goes into the
    // failure message when it cannot be opened.
    QFile listing(qEnvironmentVariable("FTP_TEST_DATA") + QLatin1Char('/') + file);
    QVERIFY2(listing.open(QIODevice::ReadOnly), qPrintable(listing.fileName()));

    QMap<QString, UrlInfo> entries;
    // Splitting on LF and then chopping a trailing CR accepts both CR LF and bare LF line ends.
    for (QByteArray line : listing.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Summary and other non-entry lines come back invalid and stay out of the map.
        const UrlInfo info = parseListLine(QString::fromUtf8(line), today);
        if (info.isValid())
            entries.insert(info.name(), info);
    }

    // QMap keys come sorted, so the expected list is in QString order, not in listing order.
    QCOMPARE(entries.keys(),
             QStringList({"archiv", "latest.txt", "mirn_messages.txt", "mirn_messages.txt.bak", "notes 2023.txt",
                          "old_mirn_messages.txt", "release.iso", QString::fromUtf8("\xc3\x9c" "bersicht.txt")}));
    QVERIFY(entries["archiv"].isDir());
    QTEST(entries["archiv"].lastModified(), "archivDate");
    QVERIFY(entries["latest.txt"].isSymLink());
    // The link must be neither file nor dir, so its kind comes from its own mode letter and not
    // from what it points to.
    QVERIFY(!entries["latest.txt"].isFile() && !entries["latest.txt"].isDir());
    QCOMPARE(entries["latest.txt"].symLinkTarget(), QStringLiteral("mirn_messages.txt"));
    QTEST(entries["mirn_messages.txt"].lastModified(), "recentDate");
    QVERIFY(entries["notes 2023.txt"].isFile());
    QCOMPARE(entries["notes 2023.txt"].size(), qint64(10));
    QCOMPARE(entries["notes 2023.txt"].lastModified(), at(2023, 3, 4));
    QCOMPARE(entries["release.iso"].size(), qint64(4294979641));
    QCOMPARE(entries[QString::fromUtf8("\xc3\x9c" "bersicht.txt")].lastModified(), at(2024, 6, 30));
}

QTEST_GUILESS_MAIN(TestFtpListParser)
#include "tst_ftplistparser.moc"
