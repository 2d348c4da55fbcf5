#include "messageplacement.h"

#include <QFont>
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
    QTest::newRow("standard: bottom right") << "standard" << screen << window << QPoint(970, 580);
    QTest::newRow("info_abc: left edge, centred") << "info_abc" << screen << window << QPoint(10, 350);
    QTest::newRow("quarnelo: right edge, centred") << "quarnelo" << screen << window << QPoint(970, 350);
    QTest::newRow("info: top right") << "info" << screen << window << QPoint(970, 10);
    QTest::newRow("unknown type: top right") << "foo" << screen << window << QPoint(970, 10);
    QTest::newRow("type compared in lower case") << "INFO_X" << screen << window << QPoint(10, 350);
    QTest::newRow("halves rounded separately") << "quarnelo" << screen << QSize(300, 101) << QPoint(970, 350);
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

    QTest::newRow("no tags") << "plain text" << 2;
    QTest::newRow("three <br> and one </p>") << "<p>a<br>b<br>c<br>d</p>" << 4;
    QTest::newRow("one <br> rounds down") << "a<br>b" << 2;
    QTest::newRow("<BR> in capitals not counted") << "a<BR>b<BR>c" << 2;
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
    QTest::addColumn<int>("allowance");

    QTest::newRow("one line") << "Hallo" << 2;
    QTest::newRow("wrapped at 300 pixels")
        << "Ein langer Text ohne Umbruch, der bei dreihundert Pixeln Breite mehrmals in die naechste Zeile "
           "umbricht, weil er viel zu lang ist."
        << 2;
    QTest::newRow("tags measured as characters, lines allowed for them") << "<p>a<br>b<br>c<br>d</p>" << 4;
}

void TestMessagePlacement::windowHeight()
{
    QFETCH(QString, message);
    QFETCH(int, allowance);

    const QFontMetrics metrics(QFont(QStringLiteral("Helvetica"), 10));
    const int measured =
        metrics.boundingRect(0, 0, 300, 20000, Qt::AlignLeft | Qt::TextWordWrap, message).height();
    QCOMPARE(MessagePlacement::windowHeight(metrics, message), measured + allowance * metrics.lineSpacing());
}

QTEST_MAIN(TestMessagePlacement)
#include "tst_messageplacement.moc"
