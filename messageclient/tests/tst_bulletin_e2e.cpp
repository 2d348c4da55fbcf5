// bulletin_e2e against a real FTP server on port 2121, with real windows on a
// private X server (runs that take turns use the offscreen platform).

#include "closedport.h"
#include "ftptestserver.h"
#include "peakmemory.h"
#include "testfiles.h"
#include "xvfbdisplay.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// The run's window is looked up by this exact name with xwininfo -name, leading blank included, so
// a title that differs by one character leaves findWindow() with nothing viewable.
const QString windowTitle = QStringLiteral(" MIRN Nachrichten");
// Every expected window position is worked out from this size, so it has to match the screen
// XvfbDisplay starts; with 1280 wide, the right-hand x is 1280 - 300 - 10 = 970.
const QSize screenSize(1280, 1024); // XvfbDisplay's screen
// Long enough for a run to log in, download, pick and end on a slow machine. The watchdog test
// adds it to the watchdog's own time.
constexpr int finishTimeoutMs = 20000;

// What findWindow() reads out of one xwininfo call. With no window found, viewable stays false and
// every number reads 0.
struct WindowInfo
{
    bool viewable = false;
    QRect geometry;
};

// Dated notices start today, because a first day later than today is skipped. The counter names
// the tests expect are built from the same string.
QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

} // namespace

// Each row gets a fresh FTP server and fresh temporary folders in init(), so every tree comparison
// sees only what that row's run left behind.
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
    void runsTakeTurns();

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
    QScopedPointer<QTemporaryDir> m_outside; // files a message names, away from the installation
    QString m_install;
    QProcess m_bulletin;
};

// The display is started once for the whole test. xdotool's path is compiled in, and an empty path
// means the build did not find it.
void TestBulletinE2e::initTestCase()
{
    QVERIFY2(m_display.start(), qPrintable(m_display.errorString()));
    QVERIFY2(!QStringLiteral(XDOTOOL_PROGRAM).isEmpty(), "xdotool is missing: run scripts/install-deps.sh");
}

// The installation path ends with "/" because the program appends "messages/..." straight to it.
// messages/ is made beforehand because a missing folder takes no lock file, and then no run can
// keep anything there.
void TestBulletinE2e::init()
{
    m_server.reset(new FtpTestServer);
    m_serverRoot.reset(new QTemporaryDir);
    m_root.reset(new QTemporaryDir);
    m_outside.reset(new QTemporaryDir);
    QVERIFY(m_serverRoot->isValid() && m_root->isValid() && m_outside->isValid());
    m_install = m_root->path() + QStringLiteral("/install/");
    QVERIFY(QDir().mkpath(m_install + QStringLiteral("messages")));
}

// A run still alive is killed before the next row, and the server is dropped so that port 2121 is
// free for the next one.
void TestBulletinE2e::cleanup()
{
    if (m_bulletin.state() != QProcess::NotRunning) {
        m_bulletin.kill();
        m_bulletin.waitForFinished();
    }
    m_server.reset();
}

// The served file is written before the server starts, so the first RETR already finds it. Returns
// false, with the server's error logged, when the port cannot be taken.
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

// Seven arguments: type, server, installation path, version, fallback text, TAB-separated user
// fields, and an empty last one. If the fields are split at the TABs, "Muster" is the third
// (userData index 2), which fillPlaceholders puts in for <mirn_user_name>.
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

// Meant to be polled: a window not yet mapped gives viewable false. A label missing from the
// output gives 0, because toInt() of an empty capture is 0.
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

// Two presses of button 1, 150 ms apart, at one point. A failing xdotool fails the row.
void TestBulletinE2e::clickTwice(const QPoint &at) const
{
    QProcess xdotool;
    xdotool.setProcessEnvironment(m_display.processEnvironment());
    xdotool.start(QStringLiteral(XDOTOOL_PROGRAM), {"mousemove", QString::number(at.x()), QString::number(at.y()),
                                                    "click", "--repeat", "2", "--delay", "150", "1"});
    QVERIFY(xdotool.waitForFinished());
    QCOMPARE(xdotool.exitCode(), 0);
}

// Each row names the window placement it expects and the full tree left under the folder that
// holds install/ once the run has shown its window.
void TestBulletinE2e::messageShown_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("file"); // "OUTSIDE" stands for a folder of files away from install/
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("before"); // what the test lays out in messages/ first
    QTest::addColumn<QStringList>("entries"); // of the folder that holds install/

    // Three dated notices with a limit of 3. With no counter yet, readCount gives 0 and 0 < 3, so
    // each type picks its own notice and writes count 1.
    const QByteArray dated = "[INFO][" + today().toLatin1() + "][3]Info oben rechts<br>zweite Zeile[END]\n"
                             "[INFO_ABC][" + today().toLatin1() + "][3]Hallo <mirn_user_name>[END]\n"
                             "[QUARNELO][" + today().toLatin1() + "][3]Rechts in der Mitte[END]\n";
    // Installed 2.04 becomes 204 and offered 2.05 becomes 205, so the update notice qualifies.
    const QByteArray update = "[mac][2.05]Neue Version 2.05 ist bereit.[END]\n";
    // %1 is the lowered type: select() lowers settings.type, and the counter is named from that.
    const QString counter = "install/messages/temp[%1][" + today() + "]";
    // After a shown message only the two folders remain: the message file and the lock are gone.
    const QStringList installed{"install/", "install/messages/"};

    QTest::newRow("standard: update notice bottom right")
        << "standard" << update << "bottom right" << "" << installed;
    QTest::newRow("info: top right, counter written")
        << "info" << dated << "top right" << "" << installed + QStringList{counter.arg("info")};
    // The type is given as "INFO_ABC": it is lowered to info_abc, the header is looked for as
    // [INFO_ABC], and the counter becomes temp[info_abc][today].
    QTest::newRow("info_abc: left, centred")
        << "INFO_ABC" << dated << "left centred" << "" << installed + QStringList{counter.arg("info_abc")};
    QTest::newRow("quarnelo: right, centred")
        << "quarnelo" << dated << "right centred" << "" << installed + QStringList{counter.arg("quarnelo")};
    // "../../escape" holds "/", so counterPath() gives an empty path and nothing is counted or
    // written. toInt() of that day is 0, which is not after today, and 0 < 3, so the notice still
    // shows.
    QTest::newRow("hostile first day writes nothing outside messages/")
        << "info_abc" << QByteArray("[INFO_ABC][../../escape][3]Trotzdem da[END]") << "left centred" << ""
        << installed;

    // What a message may pull in: images that are small regular files.
    QTest::newRow("images: devices, a FIFO and a file over 2 MiB show as missing")
        << "standard"
        << QByteArray("[mac][9.99]Bilder <img src=\"/dev/zero\"><img src=\"/dev//zero\"><img src=\"/dev/./zero\">"
                      "<img src=\"/dev/../dev/zero\"><img src=\"file:///dev/zero\"><img src=\"//dev/zero\">"
                      "<img src=\"/dev/urandom\"><img src=\"OUTSIDE/fifo\"><img src=\"OUTSIDE/big.png\">[END]")
        << "bottom right" << "" << installed;
    // At the bounds: 32 levels deep and 10,000 tags in all.
    const QByteArray bounds = QByteArray("<div>").repeated(32) + "x" + QByteArray("</div>").repeated(32)
        + QByteArray("<b>x</b>").repeated(4968);
    // 32 opening and 32 closing div tags make 64; 4968 bold pairs add 9936, which gives exactly
    // 10,000. The window must still show.
    QTest::newRow("markup at exactly 32 levels and 10,000 tags")
        << "standard" << "[mac][9.99]" + bounds + "[END]" << "bottom right" << "" << installed;

    // Nothing stale in messages/ keeps the download out.
    QTest::newRow("folder in the message file's place removed, links in it not followed")
        << "standard" << update << "bottom right" << "folder" << installed + QStringList{"kept.txt"};
    // The link in the message file's place is removed as a link, so kept.txt, its target, stays.
    QTest::newRow("link in the message file's place removed, its target kept")
        << "standard" << update << "bottom right" << "link" << installed + QStringList{"kept.txt"};
    // The anchored pattern wants exactly six letters after the full stop. "AbCdEf" and "zzzzzz"
    // go; "AbCdE1" (a digit), "AbCdEfG" (seven letters) and the "x"-prefixed name stay.
    QTest::newRow("stale save files removed, other names kept")
        << "standard" << update << "bottom right" << "save files"
        << installed + QStringList{"install/messages/mirn_messages.txt.AbCdE1",
                                   "install/messages/mirn_messages.txt.AbCdEfG", "install/messages/xmirn_messages.txt.AbCdEf"};
    // The row's setup kills a run while it holds its turn. The next run must take over the left
    // lock and still show the notice.
    QTest::newRow("lock of a run that died taken over")
        << "standard" << update << "bottom right" << "stale lock" << installed;
}

void TestBulletinE2e::messageShown()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, file);
    QFETCH(QString, place);
    QFETCH(QString, before);
    QFETCH(QStringList, entries);

    // The setups below run before the real server starts, so each run meets a folder already in
    // the state its row describes.
    const QString messages = m_install + QStringLiteral("messages/");
    const QString kept = m_root->filePath(QStringLiteral("kept.txt"));
    // removeRecursively() takes the folder together with the link inside it, but not the link's
    // target outside messages/, which is why kept.txt is listed.
    if (before == QLatin1String("folder")) {
        QVERIFY(writeFile(kept, "bleibt"));
        QVERIFY(QDir().mkpath(messages + QStringLiteral("mirn_messages.txt/inner")));
        QVERIFY(writeFile(messages + QStringLiteral("mirn_messages.txt/inner/a.txt"), "weg"));
        QVERIFY(QFile::link(kept, messages + QStringLiteral("mirn_messages.txt/inner/link")));
    } else if (before == QLatin1String("link")) {
        QVERIFY(writeFile(kept, "bleibt"));
        QVERIFY(QFile::link(kept, messages + QStringLiteral("mirn_messages.txt")));
    } else if (before == QLatin1String("save files")) {
        for (const char *name : {"mirn_messages.txt.AbCdEf", "mirn_messages.txt.zzzzzz", "mirn_messages.txt.AbCdE1",
                                 "mirn_messages.txt.AbCdEfG", "xmirn_messages.txt.AbCdEf"})
            QVERIFY(writeFile(messages + QLatin1String(name), "alt"));
    } else if (before == QLatin1String("stale lock")) {
        // A run killed while it has its turn leaves its lock behind.
        FtpTestServer silent;
        // A second server on the same port. It goes out of scope before startServer() uses the
        // port again.
        silent.setUser(QStringLiteral("tester"), QStringLiteral("secret"));
        silent.setPort(BULLETIN_E2E_FTP_PORT);
        // RETR gets a 150 reply. Going by the rows that use this mode, the transfer never
        // completes, so the run sits in its download holding the turn.
        silent.addMode(QStringLiteral("answer:RETR=150"));
        QVERIFY(writeFile(m_serverRoot->filePath(QStringLiteral("mirn_messages.txt")), file));
        QVERIFY2(silent.start(m_serverRoot->path()), qPrintable(silent.errorString()));
        startBulletin(type);
        QVERIFY(silent.waitForCommand(QStringLiteral("RETR"), finishTimeoutMs));
        // The lock is there by the time RETR arrives, so the run took its turn before downloading.
        QVERIFY(QFile::exists(messages + QStringLiteral("mirn_messages.lock")));
        // A kill leaves the lock file behind. QLockFile treats a lock whose holder process is gone
        // as stale, which is the takeover this row checks.
        m_bulletin.kill();
        QVERIFY(m_bulletin.waitForFinished());
    }
    // Made for every row but named only by the images row. m_outside lies outside m_root, so
    // treeOf() never lists them.
    const QString fifo = m_outside->filePath(QStringLiteral("fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // One byte over 2 MiB, so the image is just past the limit.
    QVERIFY(writeFile(m_outside->filePath(QStringLiteral("big.png")), QByteArray(2 * 1024 * 1024 + 1, 'x')));
    // The placeholder becomes the real folder only now, after the data row was built.
    file.replace("OUTSIDE", QFile::encodeName(m_outside->path()));

    QVERIFY(startServer(file));
    startBulletin(type);

    WindowInfo window;
    // Polled for up to 15 s: logging in and downloading come before the window is mapped.
    QTRY_VERIFY_WITH_TIMEOUT((window = findWindow()).viewable, 15000);
    const QRect g = window.geometry;
    QCOMPARE(g.width(), 300);
    QVERIFY(g.height() > 0);
    // With a window 100 high: bottom right is (970, 1024 - 100 - 120) = (970, 804), top right is
    // (970, 10), and centred rows use y = 512 - 50 = 462, at x 10 on the left or 970 on the right.
    const int right = screenSize.width() - 300 - 10;
    const int centred = screenSize.height() / 2 - g.height() / 2;
    const QPoint expected = place == "bottom right" ? QPoint(right, screenSize.height() - g.height() - 120)
        : place == "top right"                      ? QPoint(right, 10)
        : place == "left centred"                   ? QPoint(10, centred)
                                                    : QPoint(right, centred);
    QCOMPARE(g.topLeft(), expected);

    // The server's command log shows that the run logged in as the given user and fetched the file
    // from the server's root.
    QVERIFY(m_server->commands().contains(QStringLiteral("USER tester")));
    QVERIFY(m_server->commands().contains(QStringLiteral("RETR /mirn_messages.txt")));
    // Message file and lock gone, nothing outside messages/.
    QCOMPARE(treeOf(m_root->path()), entries);

    // The second click ends the program about 0.6 s later.
    clickTwice(g.center());
    // The process must end by itself after the clicks, with exit code 0.
    QVERIFY(m_bulletin.waitForFinished(finishTimeoutMs));
    QCOMPARE(m_bulletin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_bulletin.exitCode(), 0);
    // Checked only where the platform's peak-memory figure measures the program itself.
    if (peakMemoryTellsProgramSize)
        QVERIFY2(peakMemoryOfChildren() < 256 * 1024 * 1024, "a run took more memory than a message holds");
}

void TestBulletinE2e::endsAtOnce_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("modes");
    QTest::addColumn<QString>("serverPassword");
    QTest::addColumn<bool>("serverRuns");
    QTest::addColumn<bool>("countersKept");
    // A sparse file grows the served size without writing the data, which keeps the 8 and 9 MiB
    // rows cheap.
    QTest::addColumn<qint64>("grownTo"); // the served file made sparse to this size; 0: as written
    // With a fallback text, a message that got through would keep the window
    // open; markup out of bounds counts as nothing qualified, so the fallback
    // would show there.
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<bool>("asFolder"); // a folder holding a file takes the message file's name
    QTest::addColumn<bool>("fetched");  // its RETR was sent

    // The first day 20080101 is long past, and the preset count of 1 is under the limit of 3. Had
    // the notice got through, the counter would read 2.
    const QByteArray notice = "[INFO_ABC][20080101][3]Hallo, dies ist eine lange Nachricht.[END]";
    // The blank file arrives but holds no header, and the row expects the counter to be gone.
    QTest::newRow("blank message file") << QByteArray(" \r\n\t\n") << QStringList{} << "secret" << true << false
                                        << qint64(0) << "Fallback" << false << true;
    // No text arrives after a refused login, so nothing may remove the counter.
    QTest::newRow("refused login") << notice << QStringList{} << "other" << true << true << qint64(0) << "Fallback"
                                   << false << false;
    // The port is held without a server, so the connection gets no FTP answer.
    QTest::newRow("unreachable server") << notice << QStringList{} << "secret" << false << true << qint64(0)
                                        << "Fallback" << false << false;
    QTest::newRow("short download shows nothing") << notice << QStringList{"short:/mirn_messages.txt=12"} << "secret"
                                                  << true << true << qint64(0) << "Fallback" << false << true;
    // 8,388,609 is 8 MiB (8,388,608) plus one byte. 9,437,184 is exactly 9 MiB.
    QTest::newRow("message file over 8 MiB is not read")
        << notice << QStringList{} << "secret" << true << true << qint64(8388609) << "Fallback" << false << false;
    QTest::newRow("message file of 9 MiB is not fetched")
        << notice << QStringList{} << "secret" << true << true << qint64(9437184) << "Fallback" << false << false;
    QTest::newRow("folder named like the message file is not entered")
        << notice << QStringList{} << "secret" << true << true << qint64(0) << "Fallback" << true << false;

    // Markup that would crash the layout or keep it busy for minutes.
    const QByteArray header = "[INFO_ABC][20080101][3]";
    // These rows have no fallback. Markup out of bounds counts as nothing qualifying, so the run
    // ends and the counter keeps its 1.
    QTest::newRow("6,000 nested tables")
        << header + QByteArray("<table><tr><td>").repeated(6000) + "[END]" << QStringList{} << "secret" << true
        << true << qint64(0) << "" << false << true;
    QTest::newRow("200,000 nested lists")
        << header + QByteArray("<ul><li>").repeated(200000) + "[END]" << QStringList{} << "secret" << true << true
        << qint64(0) << "" << false << true;
    QTest::newRow("400,000 bold tags")
        << header + QByteArray("<b>").repeated(400000) + "[END]" << QStringList{} << "secret" << true << true
        << qint64(0) << "" << false << true;
    QTest::newRow("2,000,000 line breaks")
        << header + QByteArray("<br>").repeated(2000000) + "[END]" << QStringList{} << "secret" << true << true
        << qint64(0) << "" << false << true;
}

// Each row expects the run to end by itself with exit code 0, and leave a tree that shows whether
// the counter was kept.
void TestBulletinE2e::endsAtOnce()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, modes);
    QFETCH(QString, serverPassword);
    QFETCH(bool, serverRuns);
    QFETCH(bool, countersKept);
    QFETCH(qint64, grownTo);
    QFETCH(QString, fallback);
    QFETCH(bool, asFolder);
    QFETCH(bool, fetched);

    const QString counter = QStringLiteral("install/messages/temp[info_abc][20080101]");
    // Written before the run, so every row can tell whether the counter was removed, kept or
    // raised.
    QVERIFY(writeFile(m_root->filePath(counter), "1"));
    // Without the server the test holds the port, so that nothing answers.
    QScopedPointer<ClosedPort> closed;
    // Without a server the test holds the port, so that nothing answers.
    if (serverRuns) {
        QVERIFY(startServer(file, modes, serverPassword));
    } else {
        closed.reset(new ClosedPort(BULLETIN_E2E_FTP_PORT));
        QVERIFY2(closed->isHeld(), qPrintable(closed->errorString()));
    }
    // Runs after startServer() has written the file, so the grown size is what the server offers.
    if (grownTo > 0)
        QVERIFY(QFile::resize(m_serverRoot->filePath(QStringLiteral("mirn_messages.txt")), grownTo));
    // The file is swapped for a folder of the same name that holds the text. The run must not
    // download what is inside it.
    if (asFolder) {
        const QString folder = m_serverRoot->filePath(QStringLiteral("mirn_messages.txt"));
        QVERIFY(QFile::remove(folder) && QDir().mkdir(folder));
        QVERIFY(writeFile(folder + QStringLiteral("/inside.txt"), file));
    }

    // The type matches the notice's header, so only the row's fault keeps the notice from showing.
    startBulletin(QStringLiteral("info_abc"), QStringLiteral("2.04"), fallback);
    QVERIFY(m_bulletin.waitForFinished(finishTimeoutMs));
    QCOMPARE(m_bulletin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_bulletin.exitCode(), 0);
    QStringList expected{"install/", "install/messages/"};
    if (countersKept)
        expected << counter;
    QCOMPARE(treeOf(m_root->path()), expected);
    if (countersKept)
        QCOMPARE(readFile(m_root->filePath(counter)), QByteArray("1")); // nothing shown, nothing counted
    // QUIT and the RETR check need a server that accepted the login.
    if (serverRuns && serverPassword == QLatin1String("secret")) {
        // The download closes the connection before the program goes on.
        QVERIFY(m_server->waitForCommand(QStringLiteral("QUIT")));
        QCOMPARE(m_server->commands().contains(QStringLiteral("RETR /mirn_messages.txt")), fetched);
        // The run must not have sent LIST for the message file.
        QVERIFY(!m_server->commands().contains(QStringLiteral("LIST /mirn_messages.txt")));
    }
}

// Each row gives what blocks the run and the tree expected after the watchdog has ended it.
void TestBulletinE2e::watchdogEndsBlockedRun_data()
{
    QTest::addColumn<QString>("blockedBy");
    QTest::addColumn<QStringList>("entries"); // of the folder that holds install/ when the watchdog has fired

    // The application object waits for the display's answer before anything
    // else runs: only a watchdog armed before it can end the run.
    QTest::newRow("display that never answers") << "display" << QStringList{"install/", "install/messages/"};
    // The run has its turn: the watchdog removes the message file, and the
    // lock stays for the next run to take over.
    QTest::newRow("download that never ends")
        << "download" << QStringList{"install/", "install/messages/", "install/messages/mirn_messages.lock"};
}

void TestBulletinE2e::watchdogEndsBlockedRun()
{
    QFETCH(QString, blockedBy);
    QFETCH(QStringList, entries);

    // Listens on a display port and never speaks X, so the application object waits on it forever.
    QTcpServer silentDisplay; // accepts connections and never answers
    QProcessEnvironment environment = m_display.processEnvironment();
    if (blockedBy == QLatin1String("display")) {
        // A display on TCP is served on port 6000 + its number: the first free one.
        int display = 50;
        while (!silentDisplay.listen(QHostAddress::LocalHost, quint16(6000 + display)) && display < 100)
            ++display;
        QVERIFY2(silentDisplay.isListening(), "no free port for a display");
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral("127.0.0.1:%1").arg(display));
    } else {
        // A message file of an earlier run lies there; the download would replace it.
        QVERIFY(writeFile(m_install + QStringLiteral("messages/mirn_messages.txt"), "[mac][9]alt[END]"));
        // The earlier run's file is not in the expected tree, so the watchdog removes the message
        // file while the run's lock stays.
        QVERIFY(startServer("[mac][9.99]neu[END]", {QStringLiteral("answer:RETR=150")}));
    }

    // Timed from the start, so that the check further down can tell the watchdog's end from an
    // early exit.
    QElapsedTimer elapsed;
    elapsed.start();
    m_bulletin.setProcessEnvironment(environment);
    m_bulletin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A separate build of the program whose watchdog fires after BULLETIN_E2E_WATCHDOG_MS.
    m_bulletin.start(QStringLiteral(BULLETIN_E2E_WATCHDOG_PROGRAM),
                     {QStringLiteral("standard"), QStringLiteral("127.0.0.1"), m_install, QStringLiteral("2.04"),
                      QStringLiteral("Fallback"), QString(), QString()});
    QVERIFY(m_bulletin.waitForStarted());
    // Waits until the run is really blocked: connected to the silent display, or past sending
    // RETR.
    if (blockedBy == QLatin1String("display"))
        QTRY_VERIFY_WITH_TIMEOUT(silentDisplay.hasPendingConnections(), BULLETIN_E2E_WATCHDOG_MS);
    else
        QVERIFY(m_server->waitForCommand(QStringLiteral("RETR"), BULLETIN_E2E_WATCHDOG_MS));

    // The run gets the watchdog's time plus the usual finishing time.
    QVERIFY2(m_bulletin.waitForFinished(BULLETIN_E2E_WATCHDOG_MS + finishTimeoutMs),
             "the watchdog did not end the blocked program");
    // One second of slack. An earlier end would mean something other than the watchdog ended the
    // run.
    QVERIFY(elapsed.elapsed() >= BULLETIN_E2E_WATCHDOG_MS - 1000); // the watchdog, not something else
    QCOMPARE(m_bulletin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_bulletin.exitCode(), 0);
    QCOMPARE(treeOf(m_root->path()), entries);
}

// The offscreen platform needs no display, so twenty pairs run quickly.
void TestBulletinE2e::runsTakeTurns()
{
    // Two runs on one installation path, started together: each shows its
    // own notice, none takes the message file from under the other, and the
    // show counter goes up by one per pair. The windows live on the offscreen
    // platform; a run reports in its log whether it had something to show.
    const QByteArray file = "[mac][9.99]Neue Version[END][INFO][20080101][100]Wartung[END]";
    // The info notice's limit of 100 is above the 20 pairs, so it never stops qualifying.
    QVERIFY(startServer(file));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Every run in this test uses the offscreen platform, not the private X server.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Turns on the debug category that logs "message window shown" or "nothing to show".
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("bulletin.window.debug=true"));

    const int pairs = 20;
    for (int pair = 1; pair <= pairs; ++pair) {
        // Started back to back, so both reach the shared messages folder at about the same time.
        QProcess runs[2];
        const QString types[2] = {QStringLiteral("standard"), QStringLiteral("info")};
        for (int i = 0; i < 2; ++i) {
            runs[i].setProcessEnvironment(environment);
            runs[i].start(QStringLiteral(BULLETIN_E2E_PROGRAM),
                          {types[i], QStringLiteral("127.0.0.1"), m_install, QStringLiteral("2.04"), QString(),
                           QString(), QString()});
        }
        for (QProcess &run : runs)
            QVERIFY(run.waitForStarted());
        for (QProcess &run : runs) {
            // A shown message keeps its run going; one with nothing to show ends it.
            QByteArray log;
            // stderr is gathered on every poll, so a line logged just before the run ends is not
            // lost.
            QTRY_VERIFY_WITH_TIMEOUT((log += run.readAllStandardError()).contains("message window shown")
                                         || run.state() == QProcess::NotRunning,
                                     finishTimeoutMs);
            log += run.readAllStandardError();
            QVERIFY2(log.contains("message window shown") && !log.contains("nothing to show"),
                     qPrintable(QStringLiteral("pair %1: %2 showed nothing").arg(pair).arg(run.arguments().at(0))));
        }
        // Both windows have shown by this point, so killing the runs ends them, and the next pair
        // may take over their lock.
        for (QProcess &run : runs) {
            run.kill();
            run.waitForFinished();
        }
        // Only the info run raises this counter, by one per pair: after pair 3 it reads "3". The
        // standard run must not delete it, because the text holds [INFO][20080101].
        QCOMPARE(readFile(m_install + QStringLiteral("messages/temp[info][20080101]")), QByteArray::number(pair));
    }
}

// The test process needs no GUI of its own: every window belongs to a child process.
QTEST_GUILESS_MAIN(TestBulletinE2e)
#include "tst_bulletin_e2e.moc"
