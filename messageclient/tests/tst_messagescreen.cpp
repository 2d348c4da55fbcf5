/*
 * Tests MessageScreen, the window that reads a message file, decides what to show and where, and
 * ends the program. It also tests RunTurn, which takes a lock file in the messages folder. Before
 * each test, init makes a fresh temporary install folder holding an empty messages folder, and
 * every test builds its own screen from the shared settings. The tests cover the window's look and
 * placement, reading and deleting the message file under size and file-type limits, memory bounds
 * on images, and how clicks, closing or having nothing to show end the event loop. Ending through
 * finish() is checked in a child running this same program, which main starts in place of the
 * tests when an environment variable is set.
 */
#include "messagescreen.h"
#include "peakmemory.h"
#include "runturn.h"
#include "testfiles.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <zlib.h>

namespace {

// Every screen in these tests, the child's included, is built from these settings.
const BulletinSettings testSettings{"www.example.com", 2121, "tester", "secret"};

// A PNG file of width x height black pixels (8-bit grey): a small file that
// decodes to a large picture.
QByteArray blackPng(quint32 width, quint32 height)
{
    // Writes a 32-bit value most significant byte first, the byte order PNG uses for lengths,
    // sizes and CRCs.
    const auto bigEndian = [](quint32 value) {
        const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
        return QByteArray(bytes, 4);
    };
    // A PNG chunk is the data length, the type, the data, then the CRC-32 of type and data
    // together, which decoders check.
    const auto chunk = [&](const QByteArray &type, const QByteArray &data) {
        const QByteArray typed = type + data;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()));
        return bigEndian(quint32(data.size())) + typed + bigEndian(quint32(crc));
    };
    const QByteArray header = bigEndian(width) + bigEndian(height) + QByteArray("\x08\x00\x00\x00\x00", 5);
    const QByteArray rows((int(width) + 1) * int(height), '\0'); // each row: filter type 0, then its pixels
    // compressBound gives zlib's worst-case output size, so compress has room, and the buffer is
    // cut to the actual size afterwards; 8,000 x 8,000 pixels are 8,001 x 8,000 = 64,008,000 zero
    // bytes before compression.
    QByteArray packed(int(compressBound(uLong(rows.size()))), '\0');
    uLongf packedSize = uLongf(packed.size());
    compress(reinterpret_cast<Bytef *>(packed.data()), &packedSize, reinterpret_cast<const Bytef *>(rows.constData()),
             uLong(rows.size()));
    packed.resize(int(packedSize));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed)
           + chunk("IEND", QByteArray());
}

QString today()
{
    // Dates the message headers in sizeAndPlace with the day the test runs.
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

// Intervals of the timers running on this thread. Single-shot timers are
// children of the event dispatcher.
QList<int> runningTimers()
{
    // Only timers owned by the dispatcher's children are collected, and sorting makes the list
    // comparable whatever the order of registration.
    QList<int> intervals;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    for (QObject *timer : dispatcher->children()) {
        for (const QAbstractEventDispatcher::TimerInfo &info : dispatcher->registeredTimers(timer))
            intervals << info.interval;
    }
    std::sort(intervals.begin(), intervals.end());
    return intervals;
}

// Set in the environment of the child that clickTimerEndsThroughFinish starts.
const char clickRunVariable[] = "TST_MESSAGESCREEN_CLICK_RUN";

void click(MessageScreen &screen)
{
    // sendEvent delivers the press synchronously to the widget, so no event loop needs to run; no
    // release follows.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&screen, &press);
}

// The child: a shown window clicked twice and left to its timers. Status 0
// only when finish() ends the process; 3 when the event loop ends otherwise.
int clickRun(int argc, char *argv[])
{
    // The child needs a QApplication of its own, since main skips the test framework here.
    QApplication app(argc, argv);
    MessageScreen screen(testSettings);
    screen.show();
    click(screen);
    click(screen);
    // Runs until finish() ends the process, so reaching the return means the loop quit some other
    // way.
    QApplication::exec();
    return 3;
}

} // namespace

class TestMessageScreen : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void construction();
    void sizeAndPlace_data();
    void sizeAndPlace();
    void paintsPaleYellow();
    void showMessage_data();
    void showMessage();
    void imagesStayBounded_data();
    void imagesStayBounded();
    void turnTakenAtOnce_data();
    void turnTakenAtOnce();
    void pathIsPlainPrefix();
    void clicksEndTheProgramSooner();
    void clickTimerEndsThroughFinish();
    void nothingToShowEndsEventLoop_data();
    void nothingToShowEndsEventLoop();
    void closeEndsEventLoop();

private:
    // Replaced in init before each test, which deletes the previous folder together with its old
    // object.
    QScopedPointer<QTemporaryDir> m_install;
    // The install folder with a trailing '/', the form setPath receives.
    QString m_path;
};

// QtTest calls init before every test function, so each one starts with an empty messages folder.
void TestMessageScreen::init()
{
    m_install.reset(new QTemporaryDir);
    QVERIFY(m_install->isValid());
    m_path = m_install->path() + QLatin1Char('/');
    QVERIFY(QDir(m_path).mkdir(QStringLiteral("messages")));
}

void TestMessageScreen::construction()
{
    MessageScreen screen(testSettings);
    QCOMPARE(screen.windowTitle(), QStringLiteral(" MIRN Nachrichten"));
    QVERIFY(screen.isWindow());
    QCOMPARE(screen.windowType(), Qt::Tool);
    QVERIFY(screen.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(screen.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(screen.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(screen.frameStyle(), int(QFrame::Box | QFrame::Raised));
    QCOMPARE(screen.font().family(), QStringLiteral("Helvetica"));
    QCOMPARE(screen.font().pointSize(), 10);
    QCOMPARE(screen.font().weight(), int(QFont::Normal));
    QVERIFY(!screen.font().italic());
    QVERIFY(screen.wordWrap());
    // Until a message places it, the window sits off-screen.
    QCOMPARE(screen.pos(), QPoint(-1000, -1000));
    QVERIFY(screen.isHidden());
}

void TestMessageScreen::sizeAndPlace_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("height");
    QTest::addColumn<QPoint>("position");

    // The offscreen screen is 800 x 600. The window's Helvetica 10 is DejaVu
    // Sans here: one line measures 17 pixels, each further line and each
    // allowed line 16.
    const QString day = today();
    // longText wraps to 81 = 17 + 4 × 16 pixels, and its three <br> and one </p> allow 2 + 1 + 1 =
    // 4 more lines, so it is 145 high, at x = 800 − 300 − 10 = 490 and y = 600 − 145 − 120; a
    // one-line message is 17 + 2 × 16 = 49 high, centred at 300 − 49/2 = 276.
    const QString longText = QStringLiteral(
        "Ein langer Text, der bei dreihundert Pixeln Breite mehrmals umbricht, damit die Höhe mit der Breite "
        "wächst.<br>Neue Zeile<br>noch eine<br>und die dritte<p>Absatz</p>");
    // Version 9.99 in the header is newer than the 2.04 set below, so the text is shown.
    QTest::newRow("standard: bottom right") << "standard" << "[mac][9.99]" + longText + "[END]" << "" << longText
                                            << 81 + 4 * 16 << QPoint(490, 600 - 145 - 120);
    QTest::newRow("info_abc: left, centred") << "info_abc" << "[INFO_ABC][" + day + "][3]links[END]" << "" << "links"
                                             << 17 + 2 * 16 << QPoint(10, 300 - 24);
    QTest::newRow("quarnelo: right, centred") << "quarnelo" << "[QUARNELO][" + day + "][3]rechts[END]" << ""
                                              << "rechts" << 17 + 2 * 16 << QPoint(490, 300 - 24);
    QTest::newRow("info: top right") << "info" << "[INFO][" + day + "][3]oben<br>rechts[END]" << ""
                                     << "oben<br>rechts" << 17 + 2 * 16 << QPoint(490, 10);
    // The header names INFO_XYZ, not this screen's info_abc, so the fallback is shown instead and
    // placed as for the standard type.
    QTest::newRow("fallback from info_ goes bottom right, stored trimmed")
        << "info_abc" << "[INFO_XYZ][" + day + "][3]nicht meins[END]" << "  Alles aktuell \t\n" << "Alles aktuell"
        << 17 + 2 * 16 << QPoint(490, 600 - 49 - 120);
}

void TestMessageScreen::sizeAndPlace()
{
    QFETCH(QString, type);
    QFETCH(QString, file);
    QFETCH(QString, fallback);
    QFETCH(QString, shown);
    QFETCH(int, height);
    QFETCH(QPoint, position);

    MessageScreen screen(testSettings);
    QVERIFY2(QFontInfo(screen.font()).family() == QLatin1String("DejaVu Sans")
                 && QFontMetrics(screen.font()).lineSpacing() == 16,
             "the expected sizes are written for Helvetica 10 shown as DejaVu Sans, lines 16 pixels apart");
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(800, 600));
    // All settings come before setText, so they are in place when it sizes and places the window.
    screen.setType(type);
    screen.setPath(m_path);
    screen.setVersion(QStringLiteral("2.04"));
    screen.setNoUpdateMessage(fallback);
    screen.setText(file);

    // setText sizes and places the window without showing it.
    QVERIFY(screen.isHidden());
    QCOMPARE(screen.text(), shown);
    QCOMPARE(screen.size(), QSize(300, height));
    QCOMPARE(screen.pos(), position);
}

void TestMessageScreen::paintsPaleYellow()
{
    MessageScreen screen(testSettings);
    screen.setPath(m_path);
    screen.setText(QStringLiteral("[mac][9]Hallo[END]"));
    // grab renders even a hidden widget into a pixmap, so the window is never shown here.
    const QImage image = screen.grab().toImage();
    // Away from the text and the frame: the window's own colour, not the palette's.
    QCOMPARE(image.pixelColor(image.width() - 20, 4), QColor(255, 255, 215));
    QCOMPARE(image.pixelColor(image.width() - 20, image.height() - 5), QColor(255, 255, 215));
}

void TestMessageScreen::showMessage_data()
{
    QTest::addColumn<QString>("entry"); // what lies at the message file's name
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("grownTo"); // sparse, with NUL bytes after the content; 0: as written
    QTest::addColumn<QByteArray>("counterAfter");
    QTest::addColumn<QString>("shown");

    // Its type and date match the counter file set up in showMessage, whose count goes from 1 to 2
    // when the message is read.
    const QByteArray notice = "[INFO_ABC][20080101][3]Hallo[END]";
    QTest::newRow("message file read and deleted") << "file" << notice << qint64(0) << QByteArray("2") << "Hallo";
    QTest::newRow("blank file cleans up the counters")
        << "file" << QByteArray(" \n\r\n") << qint64(0) << QByteArray("<missing>") << "";
    QTest::newRow("no file: counters stay") << "none" << QByteArray() << qint64(0) << QByteArray("1") << "";
    // QFile::resize extends the file with zero bytes; 8,388,608 bytes are exactly 8 MiB, the
    // largest size still read, and the next row's one byte more is refused.
    QTest::newRow("8 MiB file read") << "file" << notice << qint64(8388608) << QByteArray("2") << "Hallo";
    QTest::newRow("file over 8 MiB not read, deleted, counters stay")
        << "file" << notice << qint64(8388609) << QByteArray("1") << "";
    // Whatever else lies there is not read, and goes; the counters stay.
    QTest::newRow("FIFO") << "fifo" << QByteArray() << qint64(0) << QByteArray("1") << "";
    QTest::newRow("device node") << "device" << QByteArray() << qint64(0) << QByteArray("1") << "";
    QTest::newRow("link to a message file: the link goes, not its target")
        << "link" << notice << qint64(0) << QByteArray("1") << "";
}

void TestMessageScreen::showMessage()
{
    QFETCH(QString, entry);
    QFETCH(QByteArray, content);
    QFETCH(qint64, grownTo);
    QFETCH(QByteArray, counterAfter);
    QFETCH(QString, shown);

    const QString messageFile = m_path + QStringLiteral("messages/mirn_messages.txt");
    const QByteArray messagePath = QFile::encodeName(messageFile);
    const QString linkTarget = m_path + QStringLiteral("elsewhere.txt");
    // A counter for type info_abc and the notice's date, preset to 1 so each row can tell whether
    // reading updated it, removed it or left it.
    const QString counter = m_path + QStringLiteral("messages/temp[info_abc][20080101]");
    QVERIFY(writeFile(counter, "1"));
    if (entry == QLatin1String("file"))
        QVERIFY(writeFile(messageFile, content));
    // Grown after writing, the file keeps the notice at its start and ends in NUL bytes.
    if (grownTo > 0)
        QVERIFY(QFile::resize(messageFile, grownTo));
    if (entry == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(messagePath.constData(), 0600), 0);
    // When mknod fails the row is skipped rather than failed.
    if (entry == QLatin1String("device") && ::mknod(messagePath.constData(), S_IFCHR | 0600, makedev(1, 5)) != 0)
        QSKIP("making a device node needs root");
    if (entry == QLatin1String("link")) {
        QVERIFY(writeFile(linkTarget, content));
        QVERIFY(QFile::link(linkTarget, messageFile));
    }

    MessageScreen screen(testSettings);
    screen.setType(QStringLiteral("info_abc"));
    screen.setPath(m_path);
    screen.showMessage();

    QCOMPARE(screen.text(), shown);
    // Whatever lay at the message file's name is gone afterwards, a link included.
    QVERIFY(!QFileInfo(messageFile).exists() && !QFileInfo(messageFile).isSymLink());
    QCOMPARE(readFile(counter), counterAfter);
    // showMessage shows the window even when there was nothing to read.
    QVERIFY(screen.isVisible());
    // The link was removed, not followed: its target keeps its content.
    if (entry == QLatin1String("link"))
        QCOMPARE(readFile(linkTarget), content);
}

void TestMessageScreen::imagesStayBounded_data()
{
    QTest::addColumn<QStringList>("sources"); // "DIR" stands for a folder of test images
    QTest::addColumn<QString>("loaded");      // per source: 1 image.png, 2 a 2,048 x 2,048 image, 0 the missing image

    // image.png is 20 x 10; padded*.png are the same with bytes after its end.
    QTest::newRow("small image") << QStringList{"DIR/image.png"} << "1";
    QTest::newRow("image of exactly 2 MiB") << QStringList{"DIR/padded2MiB.png"} << "1";
    QTest::newRow("image over 2 MiB") << QStringList{"DIR/padded2MiBplus1.png"} << "0";
    QTest::newRow("device node, spelt six ways")
        << QStringList{"/dev/zero", "/dev//zero", "/dev/./zero", "/dev/../dev/zero", "file:///dev/zero",
                       "//dev/zero"}
        << "000000";
    QTest::newRow("link to a device node") << QStringList{"DIR/zero"} << "0";
    QTest::newRow("FIFO") << QStringList{"DIR/fifo"} << "0";
    QTest::newRow("folder") << QStringList{"DIR"} << "0";
    QTest::newRow("link to an image") << QStringList{"DIR/link.png"} << "1";
    QTest::newRow("8 MiB in all, then no more")
        << QStringList{"DIR/padded2MiB.png", "DIR/copy1.png", "DIR/copy2.png", "DIR/copy3.png", "DIR/image.png"}
        << "11110";
    QTest::newRow("inline data") << QStringList{"INLINE"} << "1"; // image.png in Base64
    // 64 KB that would decode to 64 million pixels.
    QTest::newRow("image of 8,000 x 8,000 pixels") << QStringList{"DIR/huge.png"} << "0";
    QTest::newRow("two images of 2,048 x 2,048 pixels, then no more")
        << QStringList{"DIR/large1.png", "DIR/large2.png", "DIR/large3.png"} << "220";
}

void TestMessageScreen::imagesStayBounded()
{
    QFETCH(QStringList, sources);
    QFETCH(QString, loaded);

    const QString dir = m_install->path();
    // The 20 x 10 PNG is the image each '1' expects; the padded copies append 'x' bytes up to
    // exactly 2 MiB and still decode to it, as the rows expect.
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(dir + QStringLiteral("/image.png")));
    const QByteArray png = readFile(dir + QStringLiteral("/image.png"));
    const QByteArray padded = png + QByteArray(2 * 1024 * 1024 - png.size(), 'x');
    QVERIFY(writeFile(dir + QStringLiteral("/padded2MiB.png"), padded));
    QVERIFY(writeFile(dir + QStringLiteral("/padded2MiBplus1.png"), padded + 'x'));
    // Three more 2 MiB files, so together with padded2MiB.png the first four sources of one row
    // total 8 MiB.
    for (const char *copy : {"/copy1.png", "/copy2.png", "/copy3.png"})
        QVERIFY(writeFile(dir + QLatin1String(copy), padded));
    // The large PNGs are written only for the rows that use them.
    if (sources.contains(QStringLiteral("DIR/huge.png")))
        QVERIFY(writeFile(dir + QStringLiteral("/huge.png"), blackPng(8000, 8000)));
    for (const char *large : {"/large1.png", "/large2.png", "/large3.png"}) {
        if (sources.contains(QStringLiteral("DIR") + QLatin1String(large)))
            QVERIFY(writeFile(dir + QLatin1String(large), blackPng(2048, 2048)));
    }
    // The links and the FIFO are made for every row, whether the row uses them or not.
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dir + QStringLiteral("/zero")));
    QVERIFY(QFile::link(dir + QStringLiteral("/image.png"), dir + QStringLiteral("/link.png")));
    QCOMPARE(::mkfifo(QFile::encodeName(dir + QStringLiteral("/fifo")).constData(), 0600), 0);

    QString message = QStringLiteral("[mac][9]Bilder:");
    // The sources are edited in place, so the resource lookups below use the same URLs that went
    // into the message.
    for (QString &source : sources) {
        source.replace(QLatin1String("DIR"), dir);
        // Base64 of image.png, so the inline source decodes to the same 20 x 10 image.
        source.replace(QLatin1String("INLINE"), "data:image/png;base64," + QString::fromLatin1(png.toBase64()));
        message += QStringLiteral("<img src=\"%1\">").arg(source);
    }
    MessageScreen screen(testSettings);
    screen.setPath(m_path);
    // A second message in the same window, after one without markup, gets
    // its own 8 MiB.
    for (const QString &first : {QString(), QStringLiteral("[mac][9]schlicht[END]")}) {
        if (!first.isEmpty())
            screen.setText(first);
        // The peak is reset and read before the message is set, so the difference covers only
        // loading and drawing its images.
        QVERIFY(resetPeakMemory());
        const qint64 before = peakMemory();
        screen.setText(message + QStringLiteral("[END]"));
        screen.show();
        const QImage shown = screen.grab().toImage(); // lays the message out and draws it
        // The memory check runs only where peakMemory reflects the program's size.
        if (peakMemoryTellsProgramSize)
            QVERIFY2(peakMemory() - before < 64 * 1024 * 1024, "the images took more memory than they hold");
        QVERIFY(!shown.isNull());

        // The document caches what it showed for each name.
        const QList<QTextDocument *> documents = screen.findChildren<QTextDocument *>();
        // A single document, the window's, holds the resources for every image in the message.
        QCOMPARE(documents.size(), 1);
        for (int i = 0; i < sources.size(); ++i) {
            const QPixmap pixmap =
                documents.first()->resource(QTextDocument::ImageResource, QUrl(sources.at(i))).value<QPixmap>();
            // A source that was not loaded comes back at 16 x 16, the size of the missing image.
            const QSize expected = loaded.at(i) == QLatin1Char('1') ? QSize(20, 10)
                : loaded.at(i) == QLatin1Char('2')                  ? QSize(2048, 2048)
                                                                    : QSize(16, 16);
            QVERIFY2(pixmap.size() == expected, qPrintable(sources.at(i)));
        }
    }
}

void TestMessageScreen::turnTakenAtOnce_data()
{
    QTest::addColumn<QString>("entry"); // what lies at the lock file's name
    QTest::addColumn<bool>("taken");

    QTest::newRow("nothing") << "none" << true;
    QTest::newRow("no messages folder: no turn to take") << "no folder" << false;
    // Nothing in the lock's place blocks the wait or leads it elsewhere.
    QTest::newRow("FIFO") << "fifo" << true;
    QTest::newRow("folder") << "folder" << true;
    QTest::newRow("link to a file elsewhere") << "link" << true;
}

void TestMessageScreen::turnTakenAtOnce()
{
    QFETCH(QString, entry);
    QFETCH(bool, taken);

    const QString messagesDir = m_path + QStringLiteral("messages/");
    const QString lock = messagesDir + QStringLiteral("mirn_messages.lock");
    const QString elsewhere = m_path + QStringLiteral("elsewhere.txt");
    if (entry == QLatin1String("no folder"))
        QVERIFY(QDir(messagesDir).removeRecursively());
    if (entry == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
    if (entry == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(lock) && writeFile(lock + QStringLiteral("/inside"), "x"));
    if (entry == QLatin1String("link")) {
        QVERIFY(writeFile(elsewhere, "bleibt"));
        QVERIFY(QFile::link(elsewhere, lock));
    }

    {
        // With no time to wait, take must decide at once, and while the turn is held the lock must
        // be a plain file, whatever had lain at its name before.
        RunTurn turn(messagesDir, std::chrono::milliseconds(0));
        QCOMPARE(turn.take(), taken);
        QCOMPARE(QFileInfo(lock).isFile() && !QFileInfo(lock).isSymLink(), taken);
    } // the turn ends with its object
    // When the turn object goes, the lock file goes with it, and a link in its place is removed
    // without touching its target.
    QVERIFY(!QFileInfo(lock).exists() && !QFileInfo(lock).isSymLink());
    if (entry == QLatin1String("link"))
        QCOMPARE(readFile(elsewhere), QByteArray("bleibt"));
}

void TestMessageScreen::pathIsPlainPrefix()
{
    // A path without its final "/" is joined to "messages/" as it is.
    const QString path = m_install->path() + QStringLiteral("/inst");
    QVERIFY(QDir().mkpath(path + QStringLiteral("messages")));
    const QString messageFile = path + QStringLiteral("messages/mirn_messages.txt");
    QVERIFY(writeFile(messageFile, "[mac][9]Hallo[END]"));

    MessageScreen screen(testSettings);
    screen.setPath(path);
    screen.showMessage();

    QCOMPARE(screen.text(), QStringLiteral("Hallo"));
    QVERIFY(!QFile::exists(messageFile));
}

void TestMessageScreen::clicksEndTheProgramSooner()
{
    MessageScreen screen(testSettings);
    // Each click arms one more timer to finish(); earlier ones stay armed.
    // The events are sent directly: the event loop must not run here, or a
    // timer would end the test program.
    QList<int> expected = runningTimers();
    // Each click's delay is added to the baseline and the sorted lists are compared, so a click
    // that dropped an earlier timer or armed an extra one fails the test.
    for (const int delayMs : {30000, 582, 294, 196, 147}) {
        click(screen);
        expected << delayMs;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(runningTimers(), expected);
    }
    // The window goes before any of them fires, and they call no one.
}

void TestMessageScreen::clickTimerEndsThroughFinish()
{
    // finish() ends the process it runs in, so a child of this program takes
    // the clicks. Its second click arms 582 ms; the first one's 30 s are far.
    QProcess child;
    // The child gets this environment plus the variable that makes main run clickRun instead of
    // the tests.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(clickRunVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    // The child's output appears in this test's own output.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // The same executable, started with no arguments.
    child.start(QCoreApplication::applicationFilePath(), QStringList{});
    // Fails if the child has not ended within 15 seconds.
    QVERIFY(child.waitForFinished(15000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0); // 3: the event loop ended, but not through finish()
}

void TestMessageScreen::nothingToShowEndsEventLoop_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("fileArrived");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("grownTo"); // sparse; 0: as written
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("shown");

    const QByteArray update = "[mac][9]neu[END]";
    QTest::newRow("no message file") << "standard" << false << QByteArray() << qint64(0) << "" << "";
    QTest::newRow("blank message file") << "standard" << true << QByteArray(" \r\n\t") << qint64(0) << "" << "";
    // The header's version equals the 2.04 set on the screen, so there is nothing newer to show.
    QTest::newRow("no newer version, no fallback")
        << "standard" << true << QByteArray("[mac][2.04]alt[END]") << qint64(0) << "" << "";
    // A type the screen does not know, with no fallback, ends the run without text.
    QTest::newRow("unknown type, no fallback") << "foo" << true << update << qint64(0) << "" << "";
    QTest::newRow("message file over 8 MiB") << "standard" << true << update << qint64(8388609) << "" << "";
    // The fallback is shown, and the quit asked for by the missing message ends the run.
    QTest::newRow("no message file: fallback, then the end")
        << "standard" << false << QByteArray() << qint64(0) << "Kein Update" << "Kein Update";
    QTest::newRow("blank message file: fallback, then the end")
        << "standard" << true << QByteArray(" \r\n\t") << qint64(0) << "Kein Update" << "Kein Update";
    QTest::newRow("message file over 8 MiB: fallback, then the end")
        << "standard" << true << update << qint64(8388609) << "Kein Update" << "Kein Update";
}

void TestMessageScreen::nothingToShowEndsEventLoop()
{
    QFETCH(QString, type);
    QFETCH(bool, fileArrived);
    QFETCH(QByteArray, content);
    QFETCH(qint64, grownTo);
    QFETCH(QString, fallback);
    QFETCH(QString, shown);

    const QString messageFile = m_path + QStringLiteral("messages/mirn_messages.txt");
    if (fileArrived)
        QVERIFY(writeFile(messageFile, content));
    if (grownTo > 0)
        QVERIFY(QFile::resize(messageFile, grownTo));
    MessageScreen screen(testSettings);
    screen.setType(type);
    screen.setPath(m_path);
    screen.setVersion(QStringLiteral("2.04"));
    screen.setNoUpdateMessage(fallback);

    // showMessage runs once the event loop starts, and the loop must then end on its own with code
    // 0.
    QTimer::singleShot(0, &screen, &MessageScreen::showMessage);
    QTimer::singleShot(10000, &screen, [] { QCoreApplication::exit(1); }); // still running: fail, do not hang
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(screen.isVisible()); // shown all the same, as the loop ends after it
    QCOMPARE(screen.text(), shown);
    // No message file is left behind, whether it was read, blank or too large.
    QVERIFY(!QFile::exists(messageFile));
}

void TestMessageScreen::closeEndsEventLoop()
{
    MessageScreen screen(testSettings);
    screen.show();
    // Closing the only shown window must end the loop with code 0.
    QTimer::singleShot(0, &screen, &QWidget::close);
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); }); // not closed: fail, do not hang
    QCOMPARE(QCoreApplication::exec(), 0);
}

int main(int argc, char *argv[])
{
    // The child started by clickTimerEndsThroughFinish finds the variable set and runs clickRun in
    // place of the tests.
    if (qEnvironmentVariableIsSet(clickRunVariable))
        return clickRun(argc, argv);
    QTEST_MAIN_IMPL(TestMessageScreen)
}
#include "tst_messagescreen.moc"
