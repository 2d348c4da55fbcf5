// bulletin_e2e against a real FTP server on port 2121, with real windows on a
// private X server.

#include "closedport.h"
#include "ftptestserver.h"
#include "testfiles.h"
#include "xvfbdisplay.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString windowTitle = QStringLiteral(" MIRN Nachrichten");
const QSize screenSize(1280, 1024); // XvfbDisplay's screen
constexpr int finishTimeoutMs = 20000;

struct WindowInfo
{
    bool viewable = false;
    QRect geometry;
};

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

} // namespace

class TestBulletinE2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void messageShown_data();
    void messageShown();
    void endsAtOnce_data();
    void endsAtOnce();
    void watchdogEndsBlockedRun_data();
    void watchdogEndsBlockedRun();

private:
    bool startServer(const QByteArray &messageFile, const QStringList &modes = {},
                     const QString &password = QStringLiteral("secret"));
    void startBulletin(const QString &type, const QString &version = QStringLiteral("2.04"),
                       const QString &fallback = QString(),
                       const QString &program = QStringLiteral(BULLETIN_E2E_PROGRAM));
    WindowInfo findWindow() const;
    void clickTwice(const QPoint &at) const;

    XvfbDisplay m_display;
    QScopedPointer<FtpTestServer> m_server;
    QScopedPointer<QTemporaryDir> m_serverRoot;
    QScopedPointer<QTemporaryDir> m_root; // holds the installation folder "install/"
    QString m_install;
    QProcess m_bulletin;
};

void TestBulletinE2e::initTestCase()
{
    QVERIFY2(m_display.start(), qPrintable(m_display.errorString()));
    QVERIFY2(!QStringLiteral(XDOTOOL_PROGRAM).isEmpty(), "xdotool is missing: run scripts/install-deps.sh");
}

void TestBulletinE2e::init()
{
    m_server.reset(new FtpTestServer);
    m_serverRoot.reset(new QTemporaryDir);
    m_root.reset(new QTemporaryDir);
    QVERIFY(m_serverRoot->isValid() && m_root->isValid());
    m_install = m_root->path() + QStringLiteral("/install/");
    QVERIFY(QDir().mkpath(m_install + QStringLiteral("messages")));
}

void TestBulletinE2e::cleanup()
{
    if (m_bulletin.state() != QProcess::NotRunning) {
        m_bulletin.kill();
        m_bulletin.waitForFinished();
    }
    m_server.reset();
}

bool TestBulletinE2e::startServer(const QByteArray &messageFile, const QStringList &modes, const QString &password)
{
    if (!writeFile(m_serverRoot->filePath(QStringLiteral("mirn_messages.txt")), messageFile))
        return false;
    m_server->setUser(QStringLiteral("tester"), password);
    m_server->setPort(BULLETIN_E2E_FTP_PORT);
    for (const QString &mode : modes)
        m_server->addMode(mode);
    if (!m_server->start(m_serverRoot->path())) {
        qWarning() << m_server->errorString();
        return false;
    }
    return true;
}

void TestBulletinE2e::startBulletin(const QString &type, const QString &version, const QString &fallback,
                                    const QString &program)
{
    m_bulletin.setProcessEnvironment(m_display.processEnvironment());
    m_bulletin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_bulletin.start(program,
                     {type, QStringLiteral("127.0.0.1"), m_install, version, fallback,
                      QStringLiteral("7601\tZ123\tMuster"), QString()});
    QVERIFY(m_bulletin.waitForStarted());
}

WindowInfo TestBulletinE2e::findWindow() const
{
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {"-display", m_display.display(), "-name", windowTitle});
    xwininfo.waitForFinished();
    const QString out = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
    auto number = [&out](const char *label) {
        const QRegularExpression re(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(label)));
        return re.match(out).captured(1).toInt();
    };
    WindowInfo info;
    info.viewable = out.contains(QLatin1String("Map State: IsViewable"));
    info.geometry = QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                          number("Height"));
    return info;
}

void TestBulletinE2e::clickTwice(const QPoint &at) const
{
    QProcess xdotool;
    xdotool.setProcessEnvironment(m_display.processEnvironment());
    xdotool.start(QStringLiteral(XDOTOOL_PROGRAM), {"mousemove", QString::number(at.x()), QString::number(at.y()),
                                                    "click", "--repeat", "2", "--delay", "150", "1"});
    QVERIFY(xdotool.waitForFinished());
    QCOMPARE(xdotool.exitCode(), 0);
}

void TestBulletinE2e::messageShown_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QStringList>("entries"); // of the folder that holds install/

    const QByteArray dated = "[INFO][" + today().toLatin1() + "][3]Info oben rechts<br>zweite Zeile[END]\n"
                             "[INFO_ABC][" + today().toLatin1() + "][3]Hallo <mirn_user_name>[END]\n"
                             "[QUARNELO][" + today().toLatin1() + "][3]Rechts in der Mitte[END]\n";
    const QByteArray update = "[mac][2.05]Neue Version 2.05 ist bereit.[END]\n";
    const QString counter = "install/messages/temp[%1][" + today() + "]";
    const QStringList installed{"install/", "install/messages/"};

    QTest::newRow("standard: update notice bottom right")
        << "standard" << update << "bottom right" << installed;
    QTest::newRow("info: top right, counter written")
        << "info" << dated << "top right" << installed + QStringList{counter.arg("info")};
    QTest::newRow("info_abc: left, centred")
        << "INFO_ABC" << dated << "left centred" << installed + QStringList{counter.arg("info_abc")};
    QTest::newRow("quarnelo: right, centred")
        << "quarnelo" << dated << "right centred" << installed + QStringList{counter.arg("quarnelo")};
    QTest::newRow("hostile first day writes nothing outside messages/")
        << "info_abc" << QByteArray("[INFO_ABC][../../escape][3]Trotzdem da[END]") << "left centred"
        << installed;
}

void TestBulletinE2e::messageShown()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, file);
    QFETCH(QString, place);
    QFETCH(QStringList, entries);

    QVERIFY(startServer(file));
    startBulletin(type);

    WindowInfo window;
    QTRY_VERIFY_WITH_TIMEOUT((window = findWindow()).viewable, 15000);
    const QRect g = window.geometry;
    QCOMPARE(g.width(), 300);
    QVERIFY(g.height() > 0);
    const int right = screenSize.width() - 300 - 10;
    const int centred = screenSize.height() / 2 - g.height() / 2;
    const QPoint expected = place == "bottom right" ? QPoint(right, screenSize.height() - g.height() - 120)
        : place == "top right"                      ? QPoint(right, 10)
        : place == "left centred"                   ? QPoint(10, centred)
                                                    : QPoint(right, centred);
    QCOMPARE(g.topLeft(), expected);

    QVERIFY(m_server->commands().contains(QStringLiteral("USER tester")));
    QVERIFY(m_server->commands().contains(QStringLiteral("RETR /mirn_messages.txt")));
    QCOMPARE(treeOf(m_root->path()), entries); // message file deleted, nothing outside messages/

    // The second click ends the program about 0.6 s later.
    clickTwice(g.center());
    QVERIFY(m_bulletin.waitForFinished(finishTimeoutMs));
    QCOMPARE(m_bulletin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_bulletin.exitCode(), 0);
}

void TestBulletinE2e::endsAtOnce_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("modes");
    QTest::addColumn<QString>("serverPassword");
    QTest::addColumn<bool>("serverRuns");
    QTest::addColumn<bool>("countersKept");
    QTest::addColumn<qint64>("grownTo"); // the served file made sparse to this size; 0: as written
    QTest::addColumn<bool>("asFolder"); // a folder holding a file takes the message file's name
    QTest::addColumn<bool>("fetched");  // its RETR was sent

    const QByteArray notice = "[INFO_ABC][20080101][3]Hallo, dies ist eine lange Nachricht.[END]";
    QTest::newRow("blank message file")
        << QByteArray(" \r\n\t\n") << QStringList{} << "secret" << true << false << qint64(0) << false << true;
    QTest::newRow("refused login") << notice << QStringList{} << "other" << true << true << qint64(0) << false
                                   << false;
    QTest::newRow("unreachable server") << notice << QStringList{} << "secret" << false << true << qint64(0) << false
                                        << false;
    QTest::newRow("short download shows nothing") << notice << QStringList{"short:/mirn_messages.txt=12"} << "secret"
                                                  << true << true << qint64(0) << false << true;
    QTest::newRow("message file over 8 MiB is not read")
        << notice << QStringList{} << "secret" << true << true << qint64(8388609) << false << false;
    QTest::newRow("message file of 9 MiB is not fetched")
        << notice << QStringList{} << "secret" << true << true << qint64(9437184) << false << false;
    QTest::newRow("folder named like the message file is not entered")
        << notice << QStringList{} << "secret" << true << true << qint64(0) << true << false;
}

void TestBulletinE2e::endsAtOnce()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, modes);
    QFETCH(QString, serverPassword);
    QFETCH(bool, serverRuns);
    QFETCH(bool, countersKept);
    QFETCH(qint64, grownTo);
    QFETCH(bool, asFolder);
    QFETCH(bool, fetched);

    const QString counter = QStringLiteral("install/messages/temp[info_abc][20080101]");
    QVERIFY(writeFile(m_root->filePath(counter), "1"));
    // Without the server the test holds the port, so that nothing answers.
    QScopedPointer<ClosedPort> closed;
    if (serverRuns) {
        QVERIFY(startServer(file, modes, serverPassword));
    } else {
        closed.reset(new ClosedPort(BULLETIN_E2E_FTP_PORT));
        QVERIFY2(closed->isHeld(), qPrintable(closed->errorString()));
    }
    if (grownTo > 0)
        QVERIFY(QFile::resize(m_serverRoot->filePath(QStringLiteral("mirn_messages.txt")), grownTo));
    if (asFolder) {
        const QString folder = m_serverRoot->filePath(QStringLiteral("mirn_messages.txt"));
        QVERIFY(QFile::remove(folder) && QDir().mkdir(folder));
        QVERIFY(writeFile(folder + QStringLiteral("/inside.txt"), file));
    }

    // With a fallback text, a message that got through would keep the window open.
    startBulletin(QStringLiteral("info_abc"), QStringLiteral("2.04"), QStringLiteral("Fallback"));
    QVERIFY(m_bulletin.waitForFinished(finishTimeoutMs));
    QCOMPARE(m_bulletin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_bulletin.exitCode(), 0);
    QStringList expected{"install/", "install/messages/"};
    if (countersKept)
        expected << counter;
    QCOMPARE(treeOf(m_root->path()), expected);
    if (serverRuns && serverPassword == QLatin1String("secret")) {
        // The download closes the connection before the program goes on.
        QVERIFY(m_server->waitForCommand(QStringLiteral("QUIT")));
        QCOMPARE(m_server->commands().contains(QStringLiteral("RETR /mirn_messages.txt")), fetched);
        QVERIFY(!m_server->commands().contains(QStringLiteral("LIST /mirn_messages.txt")));
    }
}

void TestBulletinE2e::watchdogEndsBlockedRun_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("fifo"); // below the folder that holds install/
    QTest::addColumn<QByteArray>("file"); // "FIFO" stands for the FIFO's full path

    QTest::newRow("image read while the message is laid out")
        << "standard" << "image" << QByteArray("[mac][9.99]<img src=\"FIFO\">[END]");
    QTest::newRow("show counter read while the message is picked, message file still there")
        << "info_abc" << "install/messages/temp[info_abc][20080101]"
        << QByteArray("[INFO_ABC][20080101][3]Hallo[END]");
}

void TestBulletinE2e::watchdogEndsBlockedRun()
{
    QFETCH(QString, type);
    QFETCH(QString, fifo);
    QFETCH(QByteArray, file);

    // Opening a FIFO that nobody writes blocks the GUI thread, so only the
    // watchdog can end the run.
    const QByteArray fifoPath = QFile::encodeName(m_root->filePath(fifo));
    QCOMPARE(::mkfifo(fifoPath.constData(), 0600), 0);
    QVERIFY(startServer(file.replace("FIFO", fifoPath)));
    startBulletin(type, QStringLiteral("2.04"), QStringLiteral("Fallback"),
                  QStringLiteral(BULLETIN_E2E_WATCHDOG_PROGRAM));

    // A writer opens the FIFO only once the program has it open to read;
    // opened and never written, it keeps the program's read waiting.
    int writer = -1;
    QTRY_VERIFY_WITH_TIMEOUT((writer = ::open(fifoPath.constData(), O_WRONLY | O_NONBLOCK)) >= 0,
                             BULLETIN_E2E_WATCHDOG_MS);
    const bool finished = m_bulletin.waitForFinished(BULLETIN_E2E_WATCHDOG_MS + finishTimeoutMs);
    ::close(writer);
    QVERIFY2(finished, "the watchdog did not end the blocked program");
    QCOMPARE(m_bulletin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_bulletin.exitCode(), 0);
    QStringList expected{"install/", "install/messages/", fifo}; // no message file
    expected.sort();
    QCOMPARE(treeOf(m_root->path()), expected);
}

QTEST_GUILESS_MAIN(TestBulletinE2e)
#include "tst_bulletin_e2e.moc"
