/*
 * Drives FtpClient against a real FtpTestServer that serves a temporary directory filled in
 * initTestCase. Each test checks the exact order of the client's signals through
 * FtpSignalRecorder, the bytes it delivers and the commands the server saw. Tests that need odd
 * server behaviour start their own server with modes and share only the directory. Every test
 * makes its own client; the recorder's done count is cumulative, so a second run of commands is
 * awaited with waitForDone(2).
 */
#include "connectandlogin.h"
#include "ftpclient.h"
#include "ftpsignalrecorder.h"
#include "ftptestserver.h"
#include "testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Bytes that differ from position to position, so that a lost, doubled or
// reordered piece shows.
QByteArray patternBytes(int size)
{
    // A fixed seed makes the same size give the same bytes on every call, so m_big matches what is
    // written to big.bin.
    QByteArray data(size, Qt::Uninitialized);
    quint32 x = 12345;
    for (int i = 0; i < size; ++i) {
        // Linear congruential step modulo 2^32; its low bits repeat with short periods, so only
        // the top byte of the state is kept.
        x = x * 1103515245u + 12345u;
        data[i] = char(x >> 24);
    }
    return data;
}

quint16 closedPort()
{
    // The system picks a free loopback port; server is destroyed on return, leaving that port with
    // no listener, so a connection there is refused.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort(); // nobody listens once server is gone
}

// Six MiB plus 123 bytes: large, and odd in size, so it ends off any power-of-two boundary.
const int bigSize = 6 * 1024 * 1024 + 123;

// Every message of every logging category, debug included, while it lives.
class LogCapture
{
public:
    // s_messages must point at this instance before the handler goes in, since capture is a plain
    // function that reaches the list only through it; the rule turns on debug output of every
    // category, so trace lines are caught too.
    LogCapture()
    {
        s_messages = &m_messages;
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        m_previous = qInstallMessageHandler(capture);
    }
    ~LogCapture()
    {
        // The previous handler is restored before s_messages is cleared, so capture never writes
        // through a null pointer.
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        s_messages = nullptr;
    }
    QStringList messages() const { return m_messages; }

private:
    // Category and text are stored together so a filter can match either; only one LogCapture may
    // live at a time, as all share s_messages.
    static void capture(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        *s_messages << QString::fromUtf8(context.category) + QLatin1String(": ") + message;
    }

    static QStringList *s_messages;
    QStringList m_messages;
    QtMessageHandler m_previous = nullptr;
};

// Null while no LogCapture lives.
QStringList *LogCapture::s_messages = nullptr;

} // namespace

// The client against a real FTP server.
class TestFtpClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void runOfCommands();
    void login_data();
    void login();
    void connectFailures_data();
    void connectFailures();
    void commandsNeedConnection();
    void longChainOfImmediateFailures();
    void listTree();
    void get_data();
    void get();
    void failedGetThenQueuedCommandGoesOn();
    void serverDropsConnectionDuringTransfer();
    void abortStopsTransferAndKeepsConnection();
    void unansweredAbortOrQuitIsBounded_data();
    void unansweredAbortOrQuitIsBounded();
    void idleClientStaysConnected();
    void passwordNeverLogged();

private:
    QTemporaryDir m_root;
    FtpTestServer m_server;
    QByteArray m_big;
};

void TestFtpClient::initTestCase()
{
    // Every later check depends on this directory, which is removed with the test object.
    QVERIFY(m_root.isValid());
    const QDir root(m_root.path());
    // The bytes of big.bin are kept in memory too, so a partial download can be checked as a
    // prefix of them.
    m_big = patternBytes(bigSize);
    QVERIFY(writeFile(root.filePath("big.bin"), m_big));
    QVERIFY(writeFile(root.filePath("small.txt"), "hello"));
    // A name with a blank checks that listings and commands keep the whole name.
    QVERIFY(writeFile(root.filePath("with blank.txt"), "blank"));
    // A zero-byte file checks a transfer that carries no data.
    QVERIFY(writeFile(root.filePath("empty.bin"), QByteArray()));
    QVERIFY(root.mkdir("dir"));
    QVERIFY(writeFile(root.filePath("dir/inner.txt"), "inner"));
    // A relative symbolic link, so the listing must report a link whose target is small.txt.
    QVERIFY(QFile::link("small.txt", root.filePath("link.txt")));
    // This shared server is used by every test that does not start its own.
    QVERIFY2(m_server.start(m_root.path()), qPrintable(m_server.errorString()));
}

void TestFtpClient::runOfCommands()
{
    FtpClient client;
    FtpSignalRecorder recorder(&client);
    QList<int> idsInFinished;
    QList<int> idsInDone;
    // currentId is read at the moment each signal arrives: the finished command's id in
    // commandFinished, expected to be 0 in done.
    connect(&client, &FtpClient::commandFinished, this, [&] { idsInFinished << client.currentId(); });
    connect(&client, &FtpClient::done, this, [&] {
        idsInDone << client.currentId();
        // A command queued while done is delivered starts a new run.
        if (idsInDone.size() == 1)
            client.close();
    });

    const int connectId = client.connectToHost(m_server.host(), m_server.port());
    const int loginId = client.login(m_server.user(), m_server.password());
    // Ids are handed out consecutively, one per queued command.
    QCOMPARE(loginId, connectId + 1);
    QVERIFY(client.hasPendingCommands());
    QVERIFY(recorder.events().isEmpty()); // nothing runs inside the call that queues
    QCOMPARE(client.currentId(), 0);

    // Two done signals: one ends connect and login, the other the run begun by close from inside
    // the first done.
    QVERIFY(recorder.waitForDone(2));
    // close is queued right after login, so it takes the next id.
    const int closeId = loginId + 1;
    // The full sequence, state changes included: each finished comes before the next started, and
    // done follows only the last command of a run.
    QCOMPARE(recorder.events(),
             QStringList({QStringLiteral("started %1").arg(connectId), "state 1", "state 2", "state 3",
                          QStringLiteral("finished %1 ok").arg(connectId),
                          QStringLiteral("started %1").arg(loginId), "state 4",
                          QStringLiteral("finished %1 ok").arg(loginId), "done ok",
                          QStringLiteral("started %1").arg(closeId), "state 5", "state 0",
                          QStringLiteral("finished %1 ok").arg(closeId), "done ok"}));
    QCOMPARE(idsInFinished, QList<int>({connectId, loginId, closeId}));
    // No command is current when a run ends, so both done signals see 0.
    QCOMPARE(idsInDone, QList<int>({0, 0}));
    QCOMPARE(client.state(), FtpClient::Unconnected);
    QCOMPARE(client.error(), FtpClient::NoError);
    // The close sent QUIT to the server before ending.
    QVERIFY(m_server.waitForCommand("QUIT"));
}

void TestFtpClient::login_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("refused");
    QTest::newRow("accepted") << m_server.password() << false;
    QTest::newRow("refused") << "wrong" << true;
}

void TestFtpClient::login()
{
    QFETCH(QString, password);
    QFETCH(bool, refused);
    FtpClient client;
    FtpSignalRecorder recorder(&client);
    const int connectId = client.connectToHost(m_server.host(), m_server.port());
    const int loginId = client.login(m_server.user(), password);
    // A listing queued behind the login shows what a refused login does to the commands after it.
    const int listId = client.list();

    QVERIFY(recorder.waitForDone());
    QStringList expected = {QStringLiteral("started %1").arg(connectId),
                            QStringLiteral("finished %1 ok").arg(connectId)};
    if (refused) {
        // The listing queued behind the refused login is dropped unheard of.
        expected << QStringLiteral("started %1").arg(loginId) << QStringLiteral("finished %1 error").arg(loginId)
                 << "done error";
    } else {
        expected << QStringLiteral("started %1").arg(loginId) << QStringLiteral("finished %1 ok").arg(loginId)
                 << QStringLiteral("started %1").arg(listId) << QStringLiteral("finished %1 ok").arg(listId)
                 << "done ok";
    }
    QCOMPARE(recorder.commandEvents(), expected);
    // A refused login fails only its command; the control connection stays open, so the state
    // stays Connected.
    QCOMPARE(client.state(), refused ? FtpClient::Connected : FtpClient::LoggedIn);
    QCOMPARE(client.error(), refused ? FtpClient::UnknownError : FtpClient::NoError);
    // errorString is filled exactly when the run failed.
    QCOMPARE(client.errorString().isEmpty(), !refused);
    QVERIFY(!client.hasPendingCommands());
}

void TestFtpClient::connectFailures_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<quint16>("port");
    QTest::addColumn<FtpClient::Error>("error");
    // The reserved .invalid domain never resolves, so the lookup fails with HostNotFound.
    QTest::newRow("host not found") << "no-such-host.invalid" << quint16(21) << FtpClient::HostNotFound;
    // closedPort runs when the data rows are built, shortly before the connect is tried.
    QTest::newRow("connection refused") << "127.0.0.1" << closedPort() << FtpClient::ConnectionRefused;
}

void TestFtpClient::connectFailures()
{
    QFETCH(QString, host);
    QFETCH(quint16, port);
    FtpClient client;
    FtpSignalRecorder recorder(&client);
    const int connectId = client.connectToHost(host, port);
    // The login queued behind the failing connect is expected to be dropped without ever starting.
    client.login(m_server.user(), m_server.password());

    QVERIFY(recorder.waitForDone());
    QCOMPARE(recorder.commandEvents(),
             QStringList({QStringLiteral("started %1").arg(connectId),
                          QStringLiteral("finished %1 error").arg(connectId), "done error"}));
    QTEST(client.error(), "error");
    QVERIFY(!client.errorString().isEmpty());
    QCOMPARE(client.state(), FtpClient::Unconnected);
    // done is the very last signal; Unconnected is reached before it.
    QCOMPARE(recorder.events().last(), QStringLiteral("done error"));
    QVERIFY(recorder.events().contains("state 0"));
}

void TestFtpClient::commandsNeedConnection()
{
    FtpClient client;
    FtpSignalRecorder recorder(&client);
    // With no connect queued, list fails with NotConnected and the get queued behind it is
    // dropped, never started.
    const int listId = client.list();
    client.get("small.txt");
    QVERIFY(recorder.waitForDone());
    QCOMPARE(recorder.events(), QStringList({QStringLiteral("started %1").arg(listId),
                                             QStringLiteral("finished %1 error").arg(listId), "done error"}));
    QCOMPARE(client.error(), FtpClient::NotConnected);

    // close on an unconnected client fails too, in a run of its own; mid(3) skips the first run's
    // three events.
    const int closeId = client.close();
    QVERIFY(recorder.waitForDone(2));
    QCOMPARE(recorder.events().mid(3), QStringList({QStringLiteral("started %1").arg(closeId),
                                                    QStringLiteral("finished %1 error").arg(closeId),
                                                    "done error"}));
    QCOMPARE(client.error(), FtpClient::NotConnected);
}

void TestFtpClient::longChainOfImmediateFailures()
{
    // Each get fails at once (no connection) and its receiver queues the
    // next, as a download job does with its remaining files: the chain runs
    // through the event loop, not ever deeper into the stack.
    FtpClient client;
    const int chain = 100000;
    int failed = 0;
    // failed counts every failure; each but the last queues one more get, so exactly chain gets
    // run, all inside one run that ends with a single done.
    connect(&client, &FtpClient::commandFinished, this, [&](int, bool error) {
        if (error && ++failed < chain)
            client.get("small.txt");
    });
    QSignalSpy done(&client, &FtpClient::done);
    client.get("small.txt");
    // A generous limit for 100000 turns of the event loop.
    QVERIFY(done.wait(60000));
    QCOMPARE(failed, chain);
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.first().first().toBool(), true);
}

void TestFtpClient::listTree()
{
    FtpClient client;
    FtpSignalRecorder recorder(&client);
    connectAndLogin(client, m_server);
    // Two listings in one session, to check what the second one sends.
    client.list("/");
    client.list("/dir");
    QVERIFY(recorder.waitForDone());
    QCOMPARE(recorder.events().last(), QStringLiteral("done ok"));

    // Keyed by name, so the order of the listings does not matter; inner.txt comes from the /dir
    // listing.
    QMap<QString, UrlInfo> entries;
    for (const UrlInfo &info : recorder.entries())
        entries.insert(info.name(), info);
    // QMap keys come sorted, hence the alphabetical list.
    QCOMPARE(entries.keys(), QStringList({"big.bin", "dir", "empty.bin", "inner.txt", "link.txt", "small.txt",
                                          "with blank.txt"}));
    QVERIFY(entries["dir"].isDir());
    QVERIFY(entries["big.bin"].isFile());
    QCOMPARE(entries["big.bin"].size(), qint64(bigSize));
    QCOMPARE(entries["empty.bin"].size(), qint64(0));
    QVERIFY(entries["with blank.txt"].isFile());
    QCOMPARE(entries["with blank.txt"].size(), qint64(5));
    QVERIFY(entries["link.txt"].isSymLink());
    QCOMPARE(entries["link.txt"].symLinkTarget(), QStringLiteral("small.txt"));
    QCOMPARE(entries["inner.txt"].size(), qint64(5));
    const QDateTime modified = QFileInfo(QDir(m_root.path()).filePath("small.txt")).lastModified();
    // A day's margin keeps this a check of the date rather than the exact time.
    QVERIFY(qAbs(entries["small.txt"].lastModified().secsTo(modified)) < 24 * 3600);

    // The shared server's log holds commands of earlier tests too; lastIndexOf finds this test's
    // listing, and at least two commands must come before it.
    const int listIndex = m_server.commands().lastIndexOf("LIST /");
    QVERIFY(listIndex >= 2);
    // The type holds for the session: the second listing sends no TYPE.
    QCOMPARE(m_server.commands().mid(listIndex - 2, 5),
             QStringList({"TYPE A", "PASV", "LIST /", "PASV", "LIST /dir"}));
}

void TestFtpClient::get_data()
{
    QTest::addColumn<bool>("withDevice");
    QTest::addColumn<QString>("file");
    // Each file is fetched once into a QBuffer and once through readyRead and readAll.
    QTest::newRow("into a device") << true << "/big.bin";
    QTest::newRow("buffered for readAll") << false << "/big.bin";
    QTest::newRow("zero bytes into a device") << true << "/empty.bin";
    QTest::newRow("zero bytes buffered") << false << "/empty.bin";
}

void TestFtpClient::get()
{
    QFETCH(bool, withDevice);
    QFETCH(QString, file);
    // mid(1) drops the leading slash to find the served file in m_root.
    QFile served(QDir(m_root.path()).filePath(file.mid(1)));
    QVERIFY(served.open(QIODevice::ReadOnly));
    const QByteArray expected = served.readAll();
    FtpClient client;
    FtpSignalRecorder recorder(&client);
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    QByteArray read;
    // readyRead must come only while Get is the current command; with a device given it is
    // expected to bring nothing.
    connect(&client, &FtpClient::readyRead, this, [&] {
        QCOMPARE(client.currentCommand(), FtpClient::Get);
        read += client.readAll();
    });
    QSignalSpy progress(&client, &FtpClient::dataTransferProgress);

    connectAndLogin(client, m_server);
    client.get(file, withDevice ? &device : nullptr);
    QVERIFY(recorder.waitForDone());
    QCOMPARE(recorder.events().last(), QStringLiteral("done ok"));

    // Data goes to exactly one place: the device when one is given, readAll otherwise.
    QCOMPARE(withDevice ? device.data() : read, expected);
    QCOMPARE(withDevice ? read : device.data(), QByteArray());
    // The last progress report must name the full size; for an empty file no report at all counts
    // as zero.
    QCOMPARE(progress.isEmpty() ? 0 : progress.last().at(0).toLongLong(), qint64(expected.size()));
    const int retrIndex = m_server.commands().lastIndexOf("RETR " + file);
    QCOMPARE(m_server.commands().mid(retrIndex - 2, 3), QStringList({"TYPE I", "PASV", "RETR " + file}));
}

void TestFtpClient::failedGetThenQueuedCommandGoesOn()
{
    FtpClient client;
    FtpSignalRecorder recorder(&client);
    QByteArray read;
    connect(&client, &FtpClient::readyRead, this, [&] { read += client.readAll(); });
    connectAndLogin(client, m_server);
    const int missingId = client.get("missing.txt");
    // This listing is expected to be dropped when the get before it fails.
    const int droppedId = client.list();
    int nextId = 0;
    // The get queued from inside commandFinished of the failed get is expected to run in the same
    // run, with no done in between.
    connect(&client, &FtpClient::commandFinished, this, [&](int id, bool error) {
        if (id == missingId && error) {
            QCOMPARE(client.error(), FtpClient::UnknownError);
            nextId = client.get("small.txt");
        }
    });

    QVERIFY(recorder.waitForDone());
    // The dropped listing's id is not reused by the new get.
    QVERIFY(nextId > droppedId);
    // mid(4) skips connect and login; the dropped listing never appears, and the single done
    // reports ok although the first get failed.
    QCOMPARE(recorder.commandEvents().mid(4),
             QStringList({QStringLiteral("started %1").arg(missingId),
                          QStringLiteral("finished %1 error").arg(missingId),
                          QStringLiteral("started %1").arg(nextId), QStringLiteral("finished %1 ok").arg(nextId),
                          "done ok"}));
    QCOMPARE(read, QByteArray("hello"));
    // A failed RETR keeps the session logged in.
    QCOMPARE(client.state(), FtpClient::LoggedIn);
}

void TestFtpClient::serverDropsConnectionDuringTransfer()
{
    FtpTestServer server;
    server.addMode("drop-during-retr:/big.bin");
    QVERIFY2(server.start(m_root.path()), qPrintable(server.errorString()));
    FtpClient client;
    FtpSignalRecorder recorder(&client);
    QByteArray read;
    connect(&client, &FtpClient::readyRead, this, [&] { read += client.readAll(); });
    connectAndLogin(client, server);
    const int getId = client.get("/big.bin");

    QVERIFY(recorder.waitForDone());
    QCOMPARE(recorder.commandEvents().mid(4), QStringList({QStringLiteral("started %1").arg(getId),
                                                           QStringLiteral("finished %1 error").arg(getId),
                                                           "done error"}));
    // Losing the connection mid-transfer leaves the client Unconnected.
    QCOMPARE(client.state(), FtpClient::Unconnected);
    QCOMPARE(client.error(), FtpClient::UnknownError);
    QVERIFY(read.size() < bigSize);
    // What did arrive is an unbroken prefix of big.bin: nothing lost, doubled or reordered.
    QVERIFY(m_big.startsWith(read));
}

void TestFtpClient::abortStopsTransferAndKeepsConnection()
{
    FtpTestServer server;
    server.addMode("throttle=200000");
    QVERIFY2(server.start(m_root.path()), qPrintable(server.errorString()));
    FtpClient client;
    // A short idle limit, so the wait below proves that late replies after the abort do not set it
    // off.
    client.setIdleTimeout(200);
    FtpSignalRecorder recorder(&client);
    QByteArray read;
    connect(&client, &FtpClient::readyRead, this, [&] {
        read += client.readAll();
        client.abort(); // from inside our own signal
    });
    connectAndLogin(client, server);
    const int getId = client.get("/big.bin");
    // Queued behind the get; it is expected to be dropped when the aborted get fails.
    client.list();

    QVERIFY(recorder.waitForDone());
    QCOMPARE(recorder.commandEvents().mid(4), QStringList({QStringLiteral("started %1").arg(getId),
                                                           QStringLiteral("finished %1 error").arg(getId),
                                                           "done error"}));
    QVERIFY(read.size() < bigSize);
    // After the abort the client is expected to be still logged in.
    QCOMPARE(client.state(), FtpClient::LoggedIn);
    // The server's late replies about the stopped transfer reach an idle
    // client: they do not start the idle time limit.
    QSignalSpy states(&client, &FtpClient::stateChanged);
    // No state change within a second, five times the 200 ms limit.
    QVERIFY(!states.wait(1000));

    // What the server still says about the stopped transfer is not taken
    // for the reply to the next command.
    QObject::disconnect(&client, &FtpClient::readyRead, this, nullptr);
    connect(&client, &FtpClient::readyRead, this, [&] { read += client.readAll(); });
    read.clear();
    client.get("small.txt");
    QVERIFY(recorder.waitForDone(2));
    QCOMPARE(recorder.events().last(), QStringLiteral("done ok"));
    QCOMPARE(read, QByteArray("hello"));
}

void TestFtpClient::unansweredAbortOrQuitIsBounded_data()
{
    // modes configure each row's server; abort selects stopping a download rather than closing.
    QTest::addColumn<QStringList>("modes");
    QTest::addColumn<bool>("abort");
    QTest::newRow("ABOR ignored, transfer stalled") << QStringList{"ignore-abor"} << true;
    // The transfer's own end (426) comes; the 221 answers no ABOR.
    QTest::newRow("221 in place of ABOR's answer") << QStringList{"answer:ABOR=221", "throttle=200000"} << true;
    QTest::newRow("QUIT never answered") << QStringList{"silent-quit"} << false;
}

void TestFtpClient::unansweredAbortOrQuitIsBounded()
{
    // With the idle limit at its default of two minutes, a server that does
    // not answer ABOR or QUIT gets 2 seconds; then the client closes the
    // connection and the command ends.
    QFETCH(QStringList, modes);
    QFETCH(bool, abort);
    FtpTestServer server;
    for (const QString &mode : modes)
        server.addMode(mode);
    QVERIFY2(server.start(m_root.path()), qPrintable(server.errorString()));
    FtpClient client;
    FtpSignalRecorder recorder(&client);
    connectAndLogin(client, server);
    QVERIFY(recorder.waitForDone());

    // clock starts at the abort or right before close, so elapsed covers only the wait for the
    // server's answer.
    QElapsedTimer clock;
    int id = 0;
    if (abort) {
        connect(&client, &FtpClient::readyRead, this, [&] {
            client.readAll();
            // Only the first readyRead aborts; later ones just drain data.
            if (!clock.isValid()) {
                clock.start();
                client.abort();
            }
        });
        id = client.get("/big.bin");
    } else {
        clock.start();
        id = client.close();
    }
    // 6 s leaves room for the 2 s wait, far below the idle limit of two minutes.
    QVERIFY(recorder.waitForDone(2, 6000));
    // Under 4 s shows that the AbortOrQuitWaitMs bound, not the idle limit, ended the command.
    QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));

    const QString started = QStringLiteral("started %1").arg(id);
    // An aborted get ends in error with the connection closed; a close ends ok although QUIT went
    // unanswered.
    const QStringList ended = abort ? QStringList{started, "state 0", QStringLiteral("finished %1 error").arg(id),
                                                  "done error"}
                                    : QStringList{started, "state 5", "state 0",
                                                  QStringLiteral("finished %1 ok").arg(id), "done ok"};
    // Only the events from this command's start are compared; login's run comes before them.
    QCOMPARE(recorder.events().mid(recorder.events().indexOf(started)), ended);
    QCOMPARE(client.state(), FtpClient::Unconnected);
    if (abort)
        QCOMPARE(client.errorString(), QStringLiteral("Aborted"));
    // The client sent ABOR or QUIT before giving up on the server.
    QVERIFY(server.waitForCommand(abort ? "ABOR" : "QUIT", 1000));
}

void TestFtpClient::idleClientStaysConnected()
{
    FtpClient client;
    // The idle limit defaults to two minutes.
    QCOMPARE(client.idleTimeout(), 120000);
    client.setIdleTimeout(200);
    FtpSignalRecorder recorder(&client);
    connectAndLogin(client, m_server);
    QVERIFY(recorder.waitForDone());
    QCOMPARE(recorder.events().last(), QStringLiteral("done ok"));

    // Logged in with nothing to do for many times the limit: the client
    // waits for its user, not for the server.
    QSignalSpy states(&client, &FtpClient::stateChanged);
    QVERIFY(!states.wait(1500));
    QCOMPARE(client.state(), FtpClient::LoggedIn);
    // The connection still works after the long wait.
    client.list("/dir");
    QVERIFY(recorder.waitForDone(2));
    QCOMPARE(recorder.events().last(), QStringLiteral("done ok"));
    // The last entry comes from /dir, whose only file is inner.txt.
    QCOMPARE(recorder.entries().last().name(), QStringLiteral("inner.txt"));
}

void TestFtpClient::passwordNeverLogged()
{
    // Distinctive strings that cannot turn up in log text by chance, so any filter hit means a
    // password was written.
    const QString password = QStringLiteral("Pw-7f3a9c");
    const QString wrongPassword = QStringLiteral("Wrong-5e1d8b");
    FtpTestServer server;
    server.setUser(QStringLiteral("tester"), password);
    QVERIFY2(server.start(m_root.path()), qPrintable(server.errorString()));

    QStringList messages;
    {
        // The capture spans both clients, the refused login included, and ends with this block
        // before the checks run.
        LogCapture log;
        FtpClient refused;
        FtpSignalRecorder refusedRecorder(&refused);
        refused.connectToHost(server.host(), server.port());
        refused.login(server.user(), wrongPassword);
        QVERIFY(refusedRecorder.waitForDone());
        QCOMPARE(refusedRecorder.events().last(), QStringLiteral("done error"));

        FtpClient client;
        FtpSignalRecorder recorder(&client);
        connectAndLogin(client, server);
        client.list("/");
        client.get("small.txt");
        client.close();
        QVERIFY(recorder.waitForDone());
        // No command of the accepted session failed.
        QCOMPARE(recorder.commandEvents().filter("error"), QStringList());
        messages = log.messages();
    }

    // The trace was on and saw both logins.
    QCOMPARE(messages.filter(QStringLiteral("PASS ****")).size(), 2);
    // RETR shows up, proving command tracing reached the capture.
    QVERIFY(!messages.filter(QStringLiteral("RETR small.txt")).isEmpty());
    // Neither the right nor the wrong password appears in any message.
    QCOMPARE(messages.filter(password), QStringList());
    QCOMPARE(messages.filter(wrongPassword), QStringList());
}

// Runs the tests with a QCoreApplication, giving the event loop the client needs without a GUI.
QTEST_GUILESS_MAIN(TestFtpClient)
#include "tst_ftpclient.moc"
