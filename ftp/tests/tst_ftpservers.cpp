/*
 * Runs FtpClient against FtpTestServer, a local server that serves a given directory and is made
 * to misbehave through mode strings passed to addMode before start. FtpSignalRecorder turns the
 * client's signals into text events such as "started N", "finished N error" and "done ok", and the
 * tests wait on it with waitForDone. Most tests connect and log in with connectAndLogin, queue
 * commands, wait, then check the events, the client's error and state, the entries a listing
 * produced, the data read, or the commands the server received. Several end with one more command
 * to show that the control connection is still in step.
 */
#include "connectandlogin.h"
#include "ftpclient.h"
#include "ftpsignalrecorder.h"
#include "ftptestserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// 1,200,000 bytes: the size of the file the slow server has to send in full.
const qint64 slowSize = 1200 * 1000;

} // namespace

// The client against servers that reply the way real ones do, and against
// servers and callers that try to make it do what it must not.
class TestFtpServers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void serverReplies_data();
    void serverReplies();
    void refusingGreetingFailsConnect();
    void listingOverTheWire_data();
    void listingOverTheWire();
    void overlongListingLineFails_data();
    void overlongListingLineFails();
    void misbehavingServerFailsCommand_data();
    void misbehavingServerFailsCommand();
    void chatterDoesNotHoldTheIdleLimit_data();
    void chatterDoesNotHoldTheIdleLimit();
    void failedTransferNeedsNoAbort_data();
    void failedTransferNeedsNoAbort();
    void slowButSteadyServerIsNotCut_data();
    void slowButSteadyServerIsNotCut();
    void lineBreakArgumentsNeverSent_data();
    void lineBreakArgumentsNeverSent();

private:
    // Holds small.txt with the five bytes "hello"; most tests serve it as the server's root, so a
    // listing of it has that one entry.
    QTemporaryDir m_root;
};

void TestFtpServers::initTestCase()
{
    QVERIFY(m_root.isValid());
    QFile file(QDir(m_root.path()).filePath("small.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("hello");
}

void TestFtpServers::serverReplies_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("multi-line greeting") << "multiline-greeting";
    QTest::newRow("two-line 226 after LIST and RETR") << "multiline-226";
    QTest::newRow("PASV reply without full stop") << "pasv-no-dot";
    // The server's data port listens on 127.0.0.1 only: the run succeeds only
    // when the client connects to the control connection's address.
    QTest::newRow("PASV reply naming another host") << "pasv-address:192.0.2.7";
}

void TestFtpServers::serverReplies()
{
    QFETCH(QString, mode);
    FtpTestServer server;
    server.addMode(mode);
    QVERIFY2(server.start(m_root.path()), qPrintable(server.errorString()));

    FtpClient client;
    FtpSignalRecorder recorder(&client);
    QByteArray read;
    // Data arrive through readyRead; the lambda collects them for the comparison with the file's
    // content.
    connect(&client, &FtpClient::readyRead, this, [&] { read += client.readAll(); });
    connectAndLogin(client, server);
    // All commands are queued at once and run in order; close ends them with the client
    // Unconnected.
    client.list();
    client.get("small.txt");
    client.close();

    QVERIFY(recorder.waitForDone());
    QCOMPARE(recorder.events().last(), QStringLiteral("done ok"));
    // No command may fail, whichever way the mode changes the server's replies.
    QCOMPARE(recorder.commandEvents().filter("error"), QStringList());
    // The listing's one entry is the file in m_root.
    QCOMPARE(recorder.entries().size(), 1);
    QCOMPARE(recorder.entries().first().name(), QStringLiteral("small.txt"));
    QCOMPARE(read, QByteArray("hello"));
    QCOMPARE(client.state(), FtpClient::Unconnected);
}

void TestFtpServers::refusingGreetingFailsConnect()
{
    FtpTestServer server;
    server.addMode("refuse-greeting");
    QVERIFY2(server.start(m_root.path()), qPrintable(server.errorString()));
    FtpClient client;
    FtpSignalRecorder recorder(&client);
    const int connectId = client.connectToHost(server.host(), server.port());
    // login is queued as well, but the refused greeting fails the connect and the login never
    // starts.
    client.login(server.user(), server.password());

    QVERIFY(recorder.waitForDone());
    // Only the connect's events appear: the queued login is dropped without a started event.
    QCOMPARE(recorder.commandEvents(), QStringList({QStringLiteral("started %1").arg(connectId),
                                                    QStringLiteral("finished %1 error").arg(connectId),
                                                    "done error"}));
    QCOMPARE(client.error(), FtpClient::UnknownError);
    // The server's refusal text is carried into errorString.
    QVERIFY(client.errorString().contains("Too many connections"));
    QCOMPARE(client.state(), FtpClient::Unconnected);
    QVERIFY(!recorder.events().contains("state 3"));
}

void TestFtpServers::listingOverTheWire_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QStringList>("names");
    // The same captured listing the parser test reads, now delivered over a data connection.
    QFile real(qEnvironmentVariable("FTP_TEST_DATA") + "/pure-ftpd.list");
    QVERIFY(real.open(QIODevice::ReadOnly));
    QTest::newRow("real listing") << real.readAll()
                                  << QStringList({"archiv", "latest.txt", "mirn_messages.txt",
                                                  "mirn_messages.txt.bak", "notes 2023.txt", "old_mirn_messages.txt",
                                                  "release.iso", QString::fromUtf8("\xc3\x9c" "bersicht.txt")});
    // One line holds a NUL inside its name and one is a link with no name; both must be skipped
    // while the lines around them still come through.
    static const char unnameable[] = "-rw-r--r-- 1 u g 5 Mar  4  2023 first\r\n"
                                     "-rw-r--r-- 1 u g 5 Mar  4  2023 cut\0.txt\r\n"
                                     "lrwxrwxrwx 1 u g 5 Mar  4  2023  -> first\r\n"
                                     "-rw-r--r-- 1 u g 5 Mar  4  2023 after\r\n";
    // sizeof less one keeps the embedded NUL, at which a plain C-string constructor would stop,
    // and drops only the final terminator.
    QTest::newRow("lines that cannot be names") << QByteArray(unnameable, sizeof(unnameable) - 1)
                                                << QStringList({"first", "after"});
}

void TestFtpServers::listingOverTheWire()
{
    QFETCH(QByteArray, listing);
    QTemporaryDir dir;
    QFile file(dir.filePath("canned.list"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(listing), qint64(listing.size()));
    file.close();
    FtpTestServer server;
    // The mode ties the path "/" to the canned file, whose bytes the server sends as that listing.
    server.addMode("listing:/=" + file.fileName());
    QVERIFY2(server.start(m_root.path()), qPrintable(server.errorString()));
    FtpClient client;
    FtpSignalRecorder recorder(&client);
    connectAndLogin(client, server);
    client.list("/");
    QVERIFY(recorder.waitForDone());
    QCOMPARE(recorder.events().last(), QStringLiteral("done ok"));

    QStringList names;
    for (const UrlInfo &info : recorder.entries())
        names << info.name();
    QTEST(names, "names");
}

void TestFtpServers::overlongListingLineFails_data()
{
    const QByteArray start = "-rw-r--r-- 1 u g 5 Mar  4  2023 ";
    const QByteArray after = "-rw-r--r-- 1 u g 5 Mar  4  2023 after\r\n";
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QString>("mode");
    // 70 KiB of name is far over the 64 KiB line bound, and a good line follows it.
    QTest::newRow("line with its end") << start + QByteArray(70 * 1024, 'x') + "\r\n" + after << QString();
    // One byte over the bound, and the data connection's close ends it.
    QTest::newRow("last line without an end") << start + QByteArray(65537 - start.size(), 'x') << QString();
    // 1.2 MB more at 64 KiB/s would take 18 seconds: the line fails the
    // listing as soon as it has come.
    QTest::newRow("line followed by more data, slowly")
        << start + QByteArray(70 * 1024, 'x') + "\r\n" + after.repeated(30000) << "throttle=65536";
}

void TestFtpServers::overlongListingLineFails()
{
    QFETCH(QByteArray, tail);
    QFETCH(QString, mode);
    QTemporaryDir dir;
    QFile listing(dir.filePath("long.list"));
    QVERIFY(listing.open(QIODevice::WriteOnly));
    // A good first line comes before the tail, so the checks below can show that entries parsed
    // before the failure are kept.
    listing.write("-rw-r--r-- 1 u g 5 Mar  4  2023 first\r\n");
    listing.write(tail);
    listing.close();
    FtpTestServer server;
    server.addMode("listing:/long=" + listing.fileName());
    if (!mode.isEmpty())
        server.addMode(mode);
    QVERIFY2(server.start(m_root.path()), qPrintable(server.errorString()));

    FtpClient client;
    FtpSignalRecorder recorder(&client);
    connectAndLogin(client, server);
    // The login's done is awaited before the clock starts, so only the listing is timed.
    QVERIFY(recorder.waitForDone());
    QElapsedTimer clock;
    clock.start();
    const int listId = client.list("/long");
    // The second done must come, and the check below wants it within 6 seconds, while the
    // throttled row's full data would need about 18.
    QVERIFY(recorder.waitForDone(2, 6000));
    QVERIFY2(clock.elapsed() < 6000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(recorder.events().contains(QStringLiteral("finished %1 error").arg(listId)));
    QCOMPARE(recorder.events().last(), QStringLiteral("done error"));
    QCOMPARE(client.error(), FtpClient::UnknownError);
    // Only the line before the overlong one became an entry.
    QCOMPARE(recorder.entries().size(), 1);
    QCOMPARE(recorder.entries().first().name(), QStringLiteral("first"));

    // The connection goes on in step with the server.
    client.list("/");
    // The next listing sees small.txt, since the server's root is m_root.
    QVERIFY(recorder.waitForDone(3));
    QCOMPARE(recorder.events().last(), QStringLiteral("done ok"));
    QCOMPARE(recorder.entries().last().name(), QStringLiteral("small.txt"));
}

void TestFtpServers::misbehavingServerFailsCommand_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("reason");
    QTest::newRow("silent after the greeting") << "answer:USER=none" << "login" << "Timed out";
    QTest::newRow("silent after PASV") << "answer:LIST=none" << "list" << "Timed out";
    QTest::newRow("150 and then no data") << "answer:RETR=150" << "get" << "Timed out";
    // A reply line over the line bound fails the login with a message of its own.
    QTest::newRow("over-long reply line") << "answer:USER=long" << "login" << "Reply line from the server too long";
    // A multi-line reply that never ends is cut at the reply bound and reported as unreadable.
    QTest::newRow("endless multi-line reply") << "answer:LIST=endless" << "list" << "Unreadable reply";
    // 221 answers QUIT only: it logs nobody in.
    QTest::newRow("221 to USER") << "answer:USER=221" << "login" << "Timed out";
}

void TestFtpServers::misbehavingServerFailsCommand()
{
    QFETCH(QString, mode);
    QFETCH(QString, failing);
    QFETCH(QString, reason);
    FtpTestServer server;
    server.addMode(mode);
    QVERIFY2(server.start(m_root.path()), qPrintable(server.errorString()));

    FtpClient client;
    // 500 ms keeps the rows that time out short.
    client.setIdleTimeout(500);
    FtpSignalRecorder recorder(&client);
    QMap<QString, int> ids;
    ids["connect"] = client.connectToHost(server.host(), server.port());
    ids["login"] = client.login(server.user(), server.password());
    ids["list"] = client.list("/");
    ids["get"] = client.get("small.txt");
    client.list("/"); // dropped with the rest of the queue

    QVERIFY(recorder.waitForDone());
    // As after any other failure that ends the connection.
    const QString started = QStringLiteral("started %1").arg(ids[failing]);
    // From the failing command on, the events must be exactly: it started, the state went to 0, it
    // finished with an error, and one done error closed the queue; no later command starts.
    QCOMPARE(recorder.events().mid(recorder.events().indexOf(started)),
             QStringList({started, "state 0", QStringLiteral("finished %1 error").arg(ids[failing]), "done error"}));
    QCOMPARE(recorder.doneCount(), 1);
    QCOMPARE(client.state(), FtpClient::Unconnected);
    QCOMPARE(client.error(), FtpClient::UnknownError);
    QVERIFY2(client.errorString().contains(reason), qPrintable(client.errorString()));
    // The commands queued after the failing one are gone from the queue.
    QVERIFY(!client.hasPendingCommands());
}

void TestFtpServers::chatterDoesNotHoldTheIdleLimit_data()
{
    // Each server repeats itself every 0.9 times the limit and would go on
    // for ever; only the first line of each reply counts as progress.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("failing");
    QTest::newRow("120 again and again at the greeting") << "repeat-120=900" << "connect";
    QTest::newRow("150 again and again during RETR") << "answer:RETR=repeat-150:900" << "get";
    QTest::newRow("one line of a multi-line reply at a time") << "answer:USER=trickle:900" << "login";
}

void TestFtpServers::chatterDoesNotHoldTheIdleLimit()
{
    QFETCH(QString, mode);
    QFETCH(QString, failing);
    // With chatter every 900 ms, a timer that every line reset would never run out under this 1000
    // ms limit.
    const int idleTimeout = 1000;
    FtpTestServer server;
    server.addMode(mode);
    QVERIFY2(server.start(m_root.path()), qPrintable(server.errorString()));

    FtpClient client;
    client.setIdleTimeout(idleTimeout);
    FtpSignalRecorder recorder(&client);
    QMap<QString, int> ids;
    ids["connect"] = client.connectToHost(server.host(), server.port());
    ids["login"] = client.login(server.user(), server.password());
    ids["get"] = client.get("small.txt");
    QElapsedTimer clock;
    // The clock starts with the failing command, so earlier commands such as connect and login are
    // not timed.
    connect(&client, &FtpClient::commandStarted, this, [&](int id) {
        if (id == ids[failing])
            clock.start();
    });

    QVERIFY(recorder.waitForDone(1, 5000));
    // About the limit after the first line that showed progress.
    QVERIFY2(clock.elapsed() < 2.5 * idleTimeout, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(recorder.events().contains(QStringLiteral("finished %1 error").arg(ids[failing])));
    QVERIFY2(client.errorString().contains("Timed out"), qPrintable(client.errorString()));
    QCOMPARE(client.state(), FtpClient::Unconnected);
}

void TestFtpServers::failedTransferNeedsNoAbort_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<FtpClient::Command>("command");
    QTest::addColumn<QString>("path");
    // A missing file gets the server's own 550, so no mode is needed.
    QTest::newRow("550 to RETR") << QString() << FtpClient::Get << "missing.txt";
    QTest::newRow("450 to RETR") << "answer:RETR=450" << FtpClient::Get << "small.txt";
    QTest::newRow("426 to RETR") << "answer:RETR=426" << FtpClient::Get << "small.txt";
    // Here the 451 follows the data, so the failure comes with the final reply.
    QTest::newRow("451 after the data") << "fail-after-retr:/small.txt" << FtpClient::Get << "small.txt";
    QTest::newRow("450 to LIST") << "answer:LIST=450" << FtpClient::List << "/";
}

void TestFtpServers::failedTransferNeedsNoAbort()
{
    // The final reply has ended the transfer on the server: an ABOR would
    // only get an answer the client must then set aside.
    QFETCH(QString, mode);
    QFETCH(FtpClient::Command, command);
    QFETCH(QString, path);
    FtpTestServer server;
    if (!mode.isEmpty())
        server.addMode(mode);
    QVERIFY2(server.start(m_root.path()), qPrintable(server.errorString()));

    FtpClient client;
    FtpSignalRecorder recorder(&client);
    connectAndLogin(client, server);
    // The command column only chooses which transfer runs.
    const int id = command == FtpClient::Get ? client.get(path) : client.list(path);
    QVERIFY(recorder.waitForDone());
    QVERIFY(recorder.events().contains(QStringLiteral("finished %1 error").arg(id)));
    // Unlike the failures that end the connection, a refused transfer leaves the client logged in.
    QCOMPARE(client.state(), FtpClient::LoggedIn);

    // Still in step: the other kind of transfer works.
    QByteArray read;
    connect(&client, &FtpClient::readyRead, this, [&] { read += client.readAll(); });
    // The other kind of transfer follows, so after a failed download a listing works, and after a
    // failed listing a download does.
    if (command == FtpClient::Get)
        client.list("/");
    else
        client.get("small.txt");
    QVERIFY(recorder.waitForDone(2));
    QCOMPARE(recorder.events().last(), QStringLiteral("done ok"));
    if (command == FtpClient::Get)
        QCOMPARE(recorder.entries().last().name(), QStringLiteral("small.txt"));
    else
        QCOMPARE(read, QByteArray("hello"));
    // The server's record of commands shows that no ABOR was sent.
    QCOMPARE(server.commands().filter("ABOR"), QStringList());
}

void TestFtpServers::slowButSteadyServerIsNotCut_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("idleTimeout");
    // The throttled server sends 400,000 bytes at once, then pauses for up
    // to 2 seconds: 1,200,000 bytes take 6 seconds.
    QTest::newRow("data keep coming") << "throttle=200000" << 3000;
    // Every reply 700 ms late: a login (USER, PASS) takes 1.4 seconds and a
    // listing (TYPE, PASV, LIST) 2.1; data do not come between the replies
    // of the login.
    QTest::newRow("reply lines keep coming") << "delay-replies=700" << 1200;
}

void TestFtpServers::slowButSteadyServerIsNotCut()
{
    QFETCH(QString, mode);
    QFETCH(int, idleTimeout);
    // A root of its own holds only slow.bin, which resize fills to slowSize bytes.
    QTemporaryDir root;
    QFile slow(root.filePath("slow.bin"));
    QVERIFY(slow.open(QIODevice::WriteOnly));
    QVERIFY(slow.resize(slowSize));
    slow.close();
    FtpTestServer server;
    server.addMode(mode);
    QVERIFY2(server.start(root.path()), qPrintable(server.errorString()));

    FtpClient client;
    client.setIdleTimeout(idleTimeout);
    FtpSignalRecorder recorder(&client);
    QElapsedTimer longestCommand;
    qint64 longest = 0;
    // Each command is timed from its start to its finish, and the longest time is kept.
    connect(&client, &FtpClient::commandStarted, this, [&] { longestCommand.start(); });
    connect(&client, &FtpClient::commandFinished, this,
            [&] { longest = qMax(longest, longestCommand.elapsed()); });
    qint64 received = 0;
    connect(&client, &FtpClient::readyRead, this, [&] { received += client.readAll().size(); });
    connectAndLogin(client, server);
    client.list("/");
    client.get("slow.bin");

    // 30000 leaves far more room than the 6 seconds the throttled download needs.
    QVERIFY(recorder.waitForDone(1, 30000));
    QVERIFY2(client.error() == FtpClient::NoError, qPrintable(client.errorString()));
    QCOMPARE(recorder.commandEvents().filter("error"), QStringList());
    // Every byte of the file arrived.
    QCOMPARE(received, slowSize);
    QCOMPARE(client.state(), FtpClient::LoggedIn);
    // What the test is about: one command took longer than the limit.
    QVERIFY2(longest > idleTimeout, qPrintable(QString::number(longest)));
}

void TestFtpServers::lineBreakArgumentsNeverSent_data()
{
    QTest::addColumn<FtpClient::Command>("command");
    QTest::addColumn<QString>("argument");
    // Each argument holds a CR, an LF or a NUL followed by text that would read as a second
    // command line if it were sent as is.
    QTest::newRow("list with CR LF") << FtpClient::List << "dir\r\nDELE small.txt";
    QTest::newRow("get with LF") << FtpClient::Get << "small.txt\nDELE small.txt";
    QTest::newRow("get with CR") << FtpClient::Get << "small.txt\rDELE small.txt";
    QTest::newRow("get with NUL") << FtpClient::Get << QStringLiteral("small.txt") + QChar(0) + "DELE small.txt";
    QTest::newRow("user with CR LF") << FtpClient::Login << "tester\r\nDELE small.txt";
    QTest::newRow("password with LF") << FtpClient::Login << "secret\nDELE small.txt";
}

void TestFtpServers::lineBreakArgumentsNeverSent()
{
    QFETCH(FtpClient::Command, command);
    QFETCH(QString, argument);
    FtpTestServer server;
    QVERIFY2(server.start(m_root.path()), qPrintable(server.errorString()));
    FtpClient client;
    FtpSignalRecorder recorder(&client);
    connectAndLogin(client, server);
    QVERIFY(recorder.waitForDone());

    // Each branch queues one command after the earlier login has finished.
    int id = 0;
    if (command == FtpClient::List)
        id = client.list(argument);
    else if (command == FtpClient::Get)
        id = client.get(argument);
    else if (argument.startsWith("tester"))
        id = client.login(argument, server.password());
    else
        id = client.login(server.user(), argument);
    QVERIFY(recorder.waitForDone(2));
    QVERIFY(recorder.events().endsWith(QStringLiteral("done error")));
    QVERIFY(recorder.events().contains(QStringLiteral("finished %1 error").arg(id)));
    // The command fails on the client's side with UnknownError.
    QCOMPARE(client.error(), FtpClient::UnknownError);

    // The connection is still in step: a later listing works, and the
    // server never saw any part of the argument after the line break.
    client.list();
    QVERIFY(recorder.waitForDone(3));
    QVERIFY(recorder.events().endsWith(QStringLiteral("done ok")));
    QCOMPARE(recorder.entries().size(), 1);
    // Neither DELE nor the file name reached the server: the whole command was held back, not only
    // the part after the break.
    QCOMPARE(server.commands().filter("DELE"), QStringList());
    QCOMPARE(server.commands().filter("small.txt"), QStringList());
}

QTEST_GUILESS_MAIN(TestFtpServers)
#include "tst_ftpservers.moc"
