/*
 * Tests FtpTestServer with curl and with a blocking hand-written client. initTestCase lays out a
 * root holding a small file and a 128 KiB one, and puts a canned listing and another file beside
 * that root. Each modes row enables server modes, logs in and opens a passive data connection. It
 * then sends one command and checks the greeting length, the PASV reply, the data received, the
 * transfer time and the final reply. Last, it checks that the server recorded the command.
 */
#include "ftptestserver.h"
#include "testfiles.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A plain, blocking FTP dialogue: the server runs in its own process.
class Dialogue
{
public:
    // Gives up after 5 s without a connection.
    bool connectTo(const FtpTestServer& server)
    {
        m_control.connectToHost(server.host(), server.port());
        return m_control.waitForConnected(5000);
    }

    // One complete reply, one string per line; empty when the server closed the connection.
    QStringList reply()
    {
        // A reply whose first line has "NNN-" reads on until a line starting "NNN "; for example
        // "226-Done" continues to "226 Transfer complete".
        QStringList lines{readLine()};
        if (lines.first().size() > 3 && lines.first().at(3) == QLatin1Char('-')) {
            const QString last = lines.first().left(3) + QLatin1Char(' ');
            // An empty line from a timeout or a closed connection also ends the loop.
            while (!lines.last().isEmpty() && !lines.last().startsWith(last))
                lines << readLine();
        }
        // Removing empty strings turns a closed connection into an empty list, and drops the empty
        // line a timeout adds.
        lines.removeAll(QString());
        return lines;
    }

    QStringList command(const QByteArray& line)
    {
        // FTP commands end with CR LF.
        m_control.write(line + "\r\n");
        return reply();
    }

private:
    QString readLine()
    {
        // Each wait allows 10 s for more data, and a silent server yields an empty string.
        while (!m_control.canReadLine()) {
            if (!m_control.waitForReadyRead(10000))
                return QString();
        }
        return QString::fromUtf8(m_control.readLine()).trimmed();
    }

    QTcpSocket m_control;
};

// Reads until the server closes the data connection or 10 s pass without data, then takes what
// stayed buffered after the close.
QByteArray readToEnd(QTcpSocket& socket)
{
    QByteArray received;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10000))
        received += socket.readAll();
    return received + socket.readAll();
}

} // namespace

class TestFtpServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void servesFileAndRecordsCommands();
    void refusesWrongPassword();
    void modes_data();
    void modes();

private:
    QTemporaryDir m_dir;
    QString m_root;
    // 128 * 1024 = 131072 bytes, the size the "short file listed with full size" row looks for.
    const QByteArray m_big = pattern(128 * 1024);
    // Two listing lines whose names point above and below their directory.
    const QByteArray m_canned = "-rw-r--r-- 1 ftp ftp 5 Jan 01 2020 ../x\r\n"
                                "-rw-r--r-- 1 ftp ftp 5 Jan 01 2020 a/b\r\n";
};

void TestFtpServer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_root = m_dir.filePath(QStringLiteral("root"));
    QVERIFY(QDir().mkpath(m_root));
    QVERIFY(writeFile(m_root + QStringLiteral("/hello.txt"), "hello\n"));
    QVERIFY(writeFile(m_root + QStringLiteral("/big.bin"), m_big));
    // Written outside the root, so the server can reach them only through the modes that name them
    // by full path.
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("canned.txt")), m_canned));
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("evil.txt")), "evil\n"));
}

void TestFtpServer::servesFileAndRecordsCommands()
{
    FtpTestServer server;
    QVERIFY2(server.start(m_root), qPrintable(server.errorString()));
    QVERIFY(server.port() != 0);

    QProcess curl;
    // --disable-epsv makes curl use PASV, which the command log is then checked for.
    curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--disable-epsv"),
                                        QStringLiteral("ftp://%1:%2@%3:%4/hello.txt")
                                            .arg(server.user(), server.password(), server.host())
                                            .arg(server.port())});
    QVERIFY(curl.waitForFinished(10000));
    QCOMPARE(curl.readAllStandardError(), QByteArray());
    QCOMPARE(curl.readAllStandardOutput(), QByteArray("hello\n"));

    // Waiting for QUIT ensures the log holds the whole session before it is read.
    QVERIFY(server.waitForCommand(QStringLiteral("QUIT")));
    const QStringList commands = server.commands();
    // The password is recorded masked as "****".
    QCOMPARE(commands.mid(0, 2), (QStringList{QStringLiteral("USER tester"), QStringLiteral("PASS ****")}));
    QVERIFY(commands.contains(QStringLiteral("PASV")));
    // RETR must come after PASV; a missing RETR gives -1 and fails.
    QVERIFY(commands.indexOf(QStringLiteral("RETR hello.txt")) > commands.indexOf(QStringLiteral("PASV")));
}

void TestFtpServer::refusesWrongPassword()
{
    FtpTestServer server;
    server.setUser(QStringLiteral("someone"), QStringLiteral("right"));
    QVERIFY2(server.start(m_root), qPrintable(server.errorString()));
    Dialogue ftp;
    QVERIFY(ftp.connectTo(server));
    QVERIFY(ftp.reply().value(0).startsWith(QLatin1String("220 ")));
    QVERIFY(ftp.command("USER someone").value(0).startsWith(QLatin1String("331 ")));
    QVERIFY(ftp.command("PASS wrong").value(0).startsWith(QLatin1String("530 ")));
}

void TestFtpServer::modes_data()
{
    QTest::addColumn<QStringList>("modes");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("greetingLines");
    QTest::addColumn<QString>("pasvReply"); // a pattern
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("exactData"); // else data must contain it
    QTest::addColumn<QString>("finalReply"); // a pattern over the joined lines; empty: connection closed
    QTest::addColumn<int>("minimumMs");

    // Matches a PASV reply that ends in ")" followed by a full stop.
    const QString dot = QStringLiteral("\\)\\.$");
    const QString complete = QStringLiteral("^226 [^\\n]*$");
    const QString multi226 = QStringLiteral("^226-[^\\n]*\\n226 [^\\n]*$");
    const QString canned = m_dir.filePath(QStringLiteral("canned.txt"));
    const QString evil = m_dir.filePath(QStringLiteral("evil.txt"));

    QTest::newRow("plain") << QStringList() << QByteArray("RETR hello.txt") << 1 << dot
                           << QByteArray("hello\n") << true << complete << 0;
    // The multi-line greeting has 7 lines, all read as a single reply.
    QTest::newRow("multi-line greeting") << QStringList{"multiline-greeting"} << QByteArray("RETR hello.txt") << 7
                                         << dot << QByteArray("hello\n") << true << complete << 0;
    QTest::newRow("multi-line 226 after RETR") << QStringList{"multiline-226"} << QByteArray("RETR hello.txt") << 1
                                               << dot << QByteArray("hello\n") << true << multi226 << 0;
    QTest::newRow("multi-line 226 after LIST") << QStringList{"multiline-226"} << QByteArray("LIST /") << 1 << dot
                                               << QByteArray(" hello.txt\r\n") << false << multi226 << 0;
    QTest::newRow("PASV reply without full stop") << QStringList{"pasv-no-dot"} << QByteArray("RETR hello.txt") << 1
                                                  << QStringLiteral("\\)$") << QByteArray("hello\n") << true
                                                  << complete << 0;
    QTest::newRow("PASV reply naming another address")
        << QStringList{"pasv-address:127.0.0.2"} << QByteArray("RETR hello.txt") << 1
        << QStringLiteral("\\(127,0,0,2,\\d+,\\d+\\)") << QByteArray("hello\n") << true << complete << 0;
    // Only the first half, 65536 bytes, arrives, and the control connection closes, so no final
    // reply is expected.
    QTest::newRow("connection dropped during RETR")
        << QStringList{"drop-during-retr:/big.bin"} << QByteArray("RETR big.bin") << 1 << dot
        << m_big.left(m_big.size() / 2) << true << QString() << 0;
    // The file is cut to 1000 bytes in transfer, while LIST still shows its full 131072 bytes.
    QTest::newRow("file served short") << QStringList{"short:big.bin=1000"} << QByteArray("RETR /big.bin") << 1
                                       << dot << m_big.left(1000) << true << complete << 0;
    QTest::newRow("short file listed with full size") << QStringList{"short:big.bin=1000"} << QByteArray("LIST")
                                                      << 1 << dot << QByteArray(" 131072 ") << false << complete
                                                      << 0;
    QTest::newRow("canned listing") << QStringList{"listing:/canned/=" + canned} << QByteArray("LIST /canned/") << 1
                                    << dot << m_canned << true << complete << 0;
    // Both an absolute and a relative name must reach the canned listing.
    QTest::newRow("canned listing, relative name") << QStringList{"listing:canned=" + canned}
                                                   << QByteArray("LIST canned") << 1 << dot << m_canned << true
                                                   << complete << 0;
    // Serves a file from outside the root for a name that climbs above it.
    QTest::newRow("file for a name that cannot exist") << QStringList{"file:../x=" + evil} << QByteArray("RETR ../x")
                                                       << 1 << dot << QByteArray("evil\n") << true << complete << 0;
    // The row only requires the 131072-byte transfer to last at least 1000 ms.
    QTest::newRow("throttled") << QStringList{"throttle=65536"} << QByteArray("RETR big.bin") << 1 << dot << m_big
                               << true << complete << 1000;
    // The whole file must still arrive intact despite the split, and the transfer must take at
    // least 250 ms.
    QTest::newRow("file sent in two parts") << QStringList{"split-retr:big.bin=1000"} << QByteArray("RETR big.bin")
                                            << 1 << dot << m_big << true << complete << 250;
    // The data arrives in full, but the final reply is 451 instead of 226.
    QTest::newRow("error reply after the data") << QStringList{"fail-after-retr:/big.bin"}
                                                << QByteArray("RETR big.bin") << 1 << dot << m_big << true
                                                << QStringLiteral("^451 [^\\n]*$") << 0;
    // A LIST of a path below /canned must also return the canned listing.
    QTest::newRow("canned listing below a directory") << QStringList{"listing-tree:/canned=" + canned}
                                                      << QByteArray("LIST /canned/a/b") << 1 << dot << m_canned
                                                      << true << complete << 0;
    QTest::newRow("quirks combined") << QStringList{"multiline-greeting", "multiline-226", "pasv-no-dot"}
                                     << QByteArray("RETR hello.txt") << 7 << QStringLiteral("\\)$")
                                     << QByteArray("hello\n") << true << multi226 << 0;
}

void TestFtpServer::modes()
{
    QFETCH(QStringList, modes);
    QFETCH(QByteArray, command);
    QFETCH(int, greetingLines);
    QFETCH(QString, pasvReply);
    QFETCH(QByteArray, data);
    QFETCH(bool, exactData);
    QFETCH(QString, finalReply);
    QFETCH(int, minimumMs);

    FtpTestServer server;
    // Modes are added before start(), which launches the server process with them.
    for (const QString& mode : qAsConst(modes))
        server.addMode(mode);
    QVERIFY2(server.start(m_root), qPrintable(server.errorString()));

    Dialogue ftp;
    QVERIFY(ftp.connectTo(server));
    const QStringList greeting = ftp.reply();
    QCOMPARE(greeting.size(), greetingLines);
    QVERIFY(greeting.last().startsWith(QLatin1String("220 ")));
    QVERIFY(ftp.command("USER " + server.user().toUtf8()).value(0).startsWith(QLatin1String("331 ")));
    QVERIFY(ftp.command("PASS " + server.password().toUtf8()).value(0).startsWith(QLatin1String("230 ")));
    QVERIFY(ftp.command("TYPE I").value(0).startsWith(QLatin1String("200 ")));

    const QString pasv = ftp.command("PASV").value(0);
    QVERIFY2(pasv.contains(QRegularExpression(pasvReply)), qPrintable(pasv));
    const QRegularExpressionMatch address =
        QRegularExpression(QStringLiteral("\\((\\d+),(\\d+),(\\d+),(\\d+),(\\d+),(\\d+)\\)")).match(pasv);
    QVERIFY(address.hasMatch());
    // The port is the fifth number times 256 plus the sixth; for example (127,0,0,1,19,137) gives
    // 19 * 256 + 137 = 5001.
    const quint16 dataPort = quint16(address.captured(5).toUInt() * 256 + address.captured(6).toUInt());
    const QString named = QStringList{address.captured(1), address.captured(2), address.captured(3),
                                      address.captured(4)}
                              .join(QLatin1Char('.'));
    // When the reply names another address, connecting there must fail, and the data is fetched
    // from the server's host.
    if (named != server.host()) {
        // The reply points elsewhere, but only the server's own address serves data.
        QTcpSocket elsewhere;
        elsewhere.connectToHost(named, dataPort);
        QVERIFY(!elsewhere.waitForConnected(5000));
    }

    // In passive mode the data connection is opened before the command that uses it.
    QTcpSocket dataSocket;
    dataSocket.connectToHost(server.host(), dataPort);
    QVERIFY(dataSocket.waitForConnected(5000));
    QElapsedTimer transfer;
    transfer.start();
    // A 1xx preliminary reply must come before the data.
    QVERIFY(ftp.command(command).value(0).contains(QRegularExpression(QStringLiteral("^1\\d\\d "))));
    const QByteArray received = readToEnd(dataSocket);
    if (exactData)
        QCOMPARE(received, data);
    else
        QVERIFY2(received.contains(data), received.constData());
    // Time is measured from just before the command until the data connection ends.
    QVERIFY(transfer.elapsed() >= minimumMs);

    // An empty join means the control connection closed, as in the dropped-RETR row.
    const QString final = ftp.reply().join(QLatin1Char('\n'));
    if (finalReply.isEmpty())
        QCOMPARE(final, QString());
    else
        QVERIFY2(final.contains(QRegularExpression(finalReply)), qPrintable(final));

    // The command must be in the log however the transfer ended.
    QVERIFY(server.waitForCommand(QString::fromUtf8(command)));
}

QTEST_GUILESS_MAIN(TestFtpServer)
#include "tst_ftpserver.moc"
