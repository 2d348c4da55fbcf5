#include "cardservicestandin.h"
#include "covercard.h"
#include "debugcapture.h"
#include "lookupboxes.h"
#include "tinyproxyfixture.h"

#include <QPushButton>
#include <QTcpServer>
#include <QTextDocument>
#include <QtTest>

using namespace LookupBoxes;

namespace {

const QString hints = QStringLiteral("<br><br>Ist der HIN Client gestartet ?<br>Sind Sie angemeldet bei HIN ?");

// The error text of an HTTP error for a card number: the toolkit's words
// around the server's reason phrase.
QString httpErrorText(const QString& number)
{
    return QStringLiteral("Error transferring http://127.0.0.1:%1/covercard/servlet/ch.ofac.ca.covercard."
                          "CaValidationHorizontale?type=XML&langue=1&carte=%2&ReturnType=STPLUS - server replied: ")
        .arg(SERVICE_PORT)
        .arg(number);
}

} // namespace

// Lookups against a misbehaving service or proxy: Covercard of the build with
// short time limits (a request is aborted after 2 s with nothing received,
// or 8 s after it was sent), in this process, through a real tinyproxy to the
// stand-in service. Every one ends as a failed transfer: its line and the
// 30 s box, no record.
class TestHostileReplies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_service.start(SERVICE_PORT), qPrintable(m_service.errorString()));
        QVERIFY2(m_proxy.start(PROXY_PORT), qPrintable(m_proxy.errorString()));
    }

    void init() { m_service.clearRequests(); }
    void cleanup() { deleteBoxes(); }

    void waitEnds_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<int>("endsWithinMs");

        const QString canceled = QStringLiteral("Operation canceled");
        // Ended by the 2 s with nothing received, well before the 8 s limit;
        // by the 8 s limit; by the reply itself. Generous margins each.
        const int idleBound = 6000;
        const int totalBound = 16000;
        const int replyBound = 6000;
        // How the stand-in plays each reply (card_service.py).
        QTest::newRow("silent service") << QStringLiteral("80756000000000000031") << QByteArray("silent")
                                        << QByteArray() << canceled << idleBound;
        QTest::newRow("service trickling a byte a second") << QStringLiteral("80756000000000000032")
                                                           << QByteArray("trickle 1000") << QByteArray() << canceled
                                                           << totalBound;
        QTest::newRow("short body behind a longer Content-Length")
            << QStringLiteral("80756000000000000033") << QByteArray("short 1000")
            << QByteArray("<covercard statut=\"0\">") << canceled << idleBound;
        QTest::newRow("empty 200") << QStringLiteral("80756000000000000034") << QByteArray("status 200 OK")
                                   << QByteArray() << QStringLiteral("Unrecognised reply (HTTP status 200)")
                                   << replyBound;
        QTest::newRow("204") << QStringLiteral("80756000000000000035") << QByteArray("status 204 No Content")
                             << QByteArray() << QStringLiteral("Unrecognised reply (HTTP status 204)") << replyBound;
        QTest::newRow("302, not followed")
            << QStringLiteral("80756000000000000036") << QByteArray("status 302 Found")
            << QByteArray("<a href=\"/elsewhere\">moved</a>") << QStringLiteral("Unrecognised reply (HTTP status 302)")
            << replyBound;
        QTest::newRow("body starting with a NUL")
            << QStringLiteral("80756000000000000037") << QByteArray("status 200 OK")
            << QByteArray("\0<covercard statut=\"0\"/>", 24) << QStringLiteral("Unrecognised reply (HTTP status 200)")
            << replyBound;
    }

    // Each wait ends within the limits, as a failed transfer.
    void waitEnds()
    {
        QFETCH(QString, number);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, body);
        QFETCH(QString, errorText);
        QFETCH(int, endsWithinMs);
        m_service.setPlayedReply(number, reply, body);

        const DebugCapture debug;
        Covercard covercard;
        covercard.setCoverCardData(number);
        QTRY_COMPARE_WITH_TIMEOUT(visibleErrorBoxes().size(), 1, endsWithinMs);
        expectNetworkErrorBox(errorText);
        QCOMPARE(debug.lines(), QStringList{QLatin1Char('"') + errorText + QStringLiteral("\" ")});
    }

    void foreignText_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QByteArray>("reasonPhrase");
        QTest::addColumn<QString>("shown"); // the phrase in the box's rich text

        QTest::newRow("nested tables") << QStringLiteral("80756000000000000041")
                                       << QByteArray("<table><tr><td>").repeated(30) + "x"
                                       << QStringLiteral("&lt;table&gt;&lt;tr&gt;&lt;td&gt;").repeated(30) + "x";
        QTest::newRow("modal tag") << QStringLiteral("80756000000000000042") << QByteArray("<modal>")
                                   << QStringLiteral("&lt;modal&gt;");
        QTest::newRow("question tag") << QStringLiteral("80756000000000000043") << QByteArray("<question>")
                                      << QStringLiteral("&lt;question&gt;");
        QTest::newRow("title tag and interval tag") << QStringLiteral("80756000000000000044")
                                                    << QByteArray("<title:x> <1000>")
                                                    << QStringLiteral("&lt;title:x&gt; &lt;1000&gt;");
        QTest::newRow("image of a local file")
            << QStringLiteral("80756000000000000045") << QByteArray("<img src=\"/etc/hostname\">")
            << QStringLiteral("&lt;img src=&quot;/etc/hostname&quot;&gt;");
        QTest::newRow("link and entity") << QStringLiteral("80756000000000000046")
                                         << QByteArray("<a href=\"http://example.com/\">here</a> &amp;")
                                         << QStringLiteral("&lt;a href=&quot;http://example.com/&quot;&gt;here"
                                                           "&lt;/a&gt; &amp;amp;");
    }

    // The reason phrase that the proxy passes on goes into the box as text:
    // shown literally, with the box's title, close timer and no buttons.
    void foreignText()
    {
        QFETCH(QString, number);
        QFETCH(QByteArray, reasonPhrase);
        QFETCH(QString, shown);
        m_service.setPlayedReply(number, "status 500 " + reasonPhrase);

        const DebugCapture debug;
        Covercard covercard;
        covercard.setCoverCardData(number);
        QTRY_COMPARE_WITH_TIMEOUT(visibleErrorBoxes().size(), 1, 10000);
        // The query's "&" in the toolkit's words are escaped too.
        expectNetworkErrorBox(httpErrorText(number).replace(QLatin1Char('&'), QStringLiteral("&amp;")) + shown);
        const Orvo::Message* box = visibleErrorBoxes().first();
        QTextDocument rendered;
        rendered.setHtml(box->text());
        QVERIFY2(rendered.toPlainText().contains(QString::fromLatin1(reasonPhrase)), qPrintable(rendered.toPlainText()));
        // The line has the text as the server sent it.
        QCOMPARE(debug.lines(),
                 QStringList{QLatin1Char('"') + httpErrorText(number) + QString::fromLatin1(reasonPhrase)
                             + QStringLiteral("\" ")});
    }

    // Last: a proxy that accepts the connection and never answers, in place
    // of tinyproxy.
    void silentProxy()
    {
        m_proxy.stop();
        QTcpServer silent;
        QVERIFY2(silent.listen(QHostAddress::LocalHost, PROXY_PORT), qPrintable(silent.errorString()));

        const QString number = QStringLiteral("80756000000000000038");
        const DebugCapture debug;
        Covercard covercard;
        covercard.setCoverCardData(number);
        // The 2 s with nothing received end it.
        QTRY_COMPARE_WITH_TIMEOUT(visibleErrorBoxes().size(), 1, 6000);
        QVERIFY(silent.hasPendingConnections());
        expectNetworkErrorBox(QStringLiteral("Operation canceled"));
        QCOMPARE(debug.lines(), QStringList{QStringLiteral("\"Operation canceled\" ")});
        QCOMPARE(m_service.requests().filter(number), QStringList());
    }

private:
    // The one box shown: the network error's, with the text given, for 30 s;
    // no icon, the plain title, not modal, no button.
    static void expectNetworkErrorBox(const QString& richErrorText)
    {
        const Orvo::Message* box = visibleErrorBoxes().first();
        QCOMPARE(box->text(), QStringLiteral("FEHLER: <br><br>") + richErrorText + hints);
        QVERIFY(closesAfter(box, 30000));
        QVERIFY(!box->isModal());
        QCOMPARE(box->windowTitle(), QStringLiteral("Meldung"));
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
        for (const QPushButton* button : box->findChildren<QPushButton*>())
            QVERIFY(button->isHidden());
        QVERIFY(waitBox()->isHidden());
    }

    CardServiceStandIn m_service;
    TinyProxyFixture m_proxy;
};

QTEST_MAIN(TestHostileReplies)
#include "tst_hostilereplies_e2e.moc"
