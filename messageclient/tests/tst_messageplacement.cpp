/*
 * Checks MessagePlacement's three calculations against tables of inputs and expected results. They
 * cover where a window of a given size goes on a screen for a message type, how many lines a
 * message's markup is allowed, and how tall the window must be at a given font. The height rows
 * depend on the font the machine substitutes for Helvetica, so windowHeight first checks that
 * substitution before comparing. Each data function feeds its test function one row at a time.
 */
#include "messageplacement.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QTest>

class TestMessagePlacement : public QObject
{
    Q_OBJECT

private slots:
    void position_data();
    void position();
    void lineAllowance_data();
    void lineAllowance();
    void windowHeight_data();
    void windowHeight();
};

void TestMessagePlacement::position_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QPoint>("expected");

    const QSize screen(1280, 800);
    const QSize window(300, 100);
    // With a 1280 x 800 screen and a 300 x 100 window: x = 1280 − 300 − 10 = 970 at the right
    // edge, y = 800 − 100 − 120 = 580 at the bottom, 10 at the top, and 800/2 − 100/2 = 350 when
    // centred.
    QTest::newRow("standard: bottom right") << "standard" << screen << window << QPoint(970, 580);
    QTest::newRow("info_abc: left edge, centred") << "info_abc" << screen << window << QPoint(10, 350);
    QTest::newRow("quarnelo: right edge, centred") << "quarnelo" << screen << window << QPoint(970, 350);
    QTest::newRow("info: top right") << "info" << screen << window << QPoint(970, 10);
    QTest::newRow("unknown type: top right") << "foo" << screen << window << QPoint(970, 10);
    // The type is lowered before matching, so "INFO_X" is placed like "info_abc", at the left and
    // centred.
    QTest::newRow("type compared in lower case") << "INFO_X" << screen << window << QPoint(10, 350);
    // 800/2 − 101/2 = 400 − 50 = 350, whereas halving the difference, (800 − 101)/2, would give
    // 349.
    QTest::newRow("halves rounded separately") << "quarnelo" << screen << QSize(300, 101) << QPoint(970, 350);
    // 767/2 − 101/2 = 383 − 50 = 333.
    QTest::newRow("odd screen height") << "info_x" << QSize(1024, 767) << QSize(300, 101) << QPoint(10, 333);
}

void TestMessagePlacement::position()
{
    QFETCH(QString, type);
    QFETCH(QSize, screen);
    QFETCH(QSize, window);
    QFETCH(QPoint, expected);
    QCOMPARE(MessagePlacement::position(type, screen, window), expected);
}

void TestMessagePlacement::lineAllowance_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("expected");

    // The expected values follow 2 + (number of "<br>")/2, rounded down, + (number of "</p>"):
    // three <br> and one </p> give 2 + 1 + 1 = 4.
    QTest::newRow("no tags") << "plain text" << 2;
    QTest::newRow("three <br> and one </p>") << "<p>a<br>b<br>c<br>d</p>" << 4;
    QTest::newRow("one <br> rounds down") << "a<br>b" << 2;
    // Only lower-case "<br>" is counted, so two "<BR>" leave the allowance at 2.
    QTest::newRow("<BR> in capitals not counted") << "a<BR>b<BR>c" << 2;
    // Counts that tell half the breaks from a third or from all of them.
    QTest::newRow("two <br>") << "a<br>b<br>c" << 3;
    QTest::newRow("four <br>") << "a<br>b<br>c<br>d<br>e" << 4;
    QTest::newRow("five <br> round down") << "a<br>b<br>c<br>d<br>e<br>f" << 4;
    QTest::newRow("two </p> count whole") << "<p>a</p><p>b</p>" << 4;
    QTest::newRow("three </p> count whole") << "<p>a</p><p>b</p><p>c</p>" << 5;
    QTest::newRow("five <br> and two </p>") << "<p>a<br>b<br>c<br>d<br>e<br>f</p><p>g</p>" << 6;
}

void TestMessagePlacement::lineAllowance()
{
    QFETCH(QString, message);
    QFETCH(int, expected);
    QCOMPARE(MessagePlacement::lineAllowance(message), expected);
}

void TestMessagePlacement::windowHeight_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("expected");

    // Helvetica 10 is DejaVu Sans here: one line measures 17 pixels, each
    // further line 15, and each allowed line adds 15.
    QTest::newRow("one line, 2 lines allowed") << "Hallo" << 17 + 2 * 15;
    // The wrapped text measures 62 pixels, 17 for its first line and 15 for each of three more,
    // before the allowance is added.
    QTest::newRow("wrapped at 300 pixels into four lines, 2 allowed")
        << "Ein langer Text ohne Umbruch, der bei dreihundert Pixeln Breite mehrmals in die naechste Zeile "
           "umbricht, weil er viel zu lang ist."
        << 62 + 2 * 15;
    // The tags are left in when measuring, so the markup fits one 17-pixel line, and its allowance
    // is 2 + 3/2 + 1 = 4 lines.
    QTest::newRow("tags measured as characters on one line, 4 lines allowed") << "<p>a<br>b<br>c<br>d</p>"
                                                                              << 17 + 4 * 15;
    QTest::newRow("two <br>: 3 lines allowed") << "a<br>b<br>c" << 17 + 3 * 15;
    QTest::newRow("four <br>: 4 lines allowed") << "a<br>b<br>c<br>d<br>e" << 17 + 4 * 15;
    QTest::newRow("five <br>: 4 lines allowed") << "a<br>b<br>c<br>d<br>e<br>f" << 17 + 4 * 15;
    QTest::newRow("two </p>: 4 lines allowed") << "<p>a</p><p>b</p>" << 17 + 4 * 15;
    QTest::newRow("three </p>: 5 lines allowed") << "<p>a</p><p>b</p><p>c</p>" << 17 + 5 * 15;
}

void TestMessagePlacement::windowHeight()
{
    QFETCH(QString, message);
    QFETCH(int, expected);

    // QFontInfo reports the family the system actually uses for the requested one, and that family
    // decides the pixel heights.
    const QFont font(QStringLiteral("Helvetica"), 10);
    const QFontMetrics metrics(font);
    QVERIFY2(QFontInfo(font).family() == QLatin1String("DejaVu Sans") && metrics.lineSpacing() == 15,
             "the expected heights are written for Helvetica 10 shown as DejaVu Sans, lines 15 pixels apart");
    // As the expected values show, the height is the measured text plus the line allowance times
    // the line spacing.
    QCOMPARE(MessagePlacement::windowHeight(metrics, message), expected);
}

QTEST_MAIN(TestMessagePlacement)
#include "tst_messageplacement.moc"
