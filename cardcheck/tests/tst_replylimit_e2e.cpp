#include "cardservicestandin.h"
#include "covercard.h"
#include "debugcapture.h"
#include "lookupboxes.h"
#include "peakmemory.h"
#include "tinyproxyfixture.h"

#include <QNetworkReply>
#include <QThread>
#include <QtTest>

#include <utility>

using namespace LookupBoxes;

namespace {

const qint64 limit = 16 * 1024 * 1024;
const QByteArray replyStart = "<covercard statut=\"0\"><ofac-id>7</ofac-id></covercard>";

} // namespace

// A lookup whose reply is too large: Covercard of the end-to-end settings, in
// this process, through a real tinyproxy to the stand-in service, which
// streams the reply.
class TestReplyLimit : public QObject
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

    void overLimit_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QByteArray>("reply");

        // How the stand-in plays each reply (card_service.py).
        QTest::newRow("one byte over the limit") << QStringLiteral("80756000000000000011") << QByteArray("length 16777217");
        QTest::newRow("endless, chunked") << QStringLiteral("80756000000000000012") << QByteArray("endless");
        QTest::newRow("endless in 1,000-byte chunks")
            << QStringLiteral("80756000000000000013") << QByteArray("endless chunk 1000");
        QTest::newRow("endless in 4,093-byte chunks")
            << QStringLiteral("80756000000000000014") << QByteArray("endless chunk 4093");
        QTest::newRow("endless in 8,192-byte chunks")
            << QStringLiteral("80756000000000000015") << QByteArray("endless chunk 8192");
        QTest::newRow("17 MiB, properly ended, in 1,000-byte chunks")
            << QStringLiteral("80756000000000000016") << QByteArray("length 17825792 chunk 1000");
        QTest::newRow("gzip inflating to 64 MiB")
            << QStringLiteral("80756000000000000017") << QByteArray("length 67108864 gzip");
        QTest::newRow("gzip inflating to 256 MiB, chunked")
            << QStringLiteral("80756000000000000018") << QByteArray("length 268435456 gzip chunk 8192");
    }

    // Aborted and reported as a failed transfer, with the network error's
    // line and its 30 s box, whatever the chunk sizes or the encoding; the
    // memory held stays near the limit.
    void overLimit()
    {
        QFETCH(QString, number);
        QFETCH(QByteArray, reply);
        m_service.setPlayedReply(number, reply, replyStart);

        const DebugCapture debug;
        resetPeakMemory();
        const qint64 before = residentMemory();
        Covercard covercard;
        covercard.setCoverCardData(number);
        QTRY_COMPARE_WITH_TIMEOUT(visibleErrorBoxes().size(), 1, 20000);

        const Orvo::Message* box = visibleErrorBoxes().first();
        QCOMPARE(box->text(), QStringLiteral("FEHLER: <br><br>Operation canceled<br><br>"
                                             "Ist der HIN Client gestartet ?<br>Sind Sie angemeldet bei HIN ?"));
        QVERIFY(closesAfter(box, 30000));
        QVERIFY(waitBox()->isHidden());
        QCOMPARE(debug.lines(), QStringList{QStringLiteral("\"Operation canceled\" ")});
        const qint64 growth = peakMemory() - before;
        if (peakMemoryTellsProgramSize)
            QVERIFY2(growth < 4 * limit, qPrintable(QStringLiteral("peak grew by %1 bytes").arg(growth)));
    }

    // At the limit the connection is dropped at once (an abort), not left
    // open (a close): the service sees its client go while it still sends.
    void limitDropsConnection()
    {
        const QString number = QStringLiteral("80756000000000000019");
        m_service.setPlayedReply(number, "endless chunk 1000", replyStart);
        Covercard covercard;
        covercard.setCoverCardData(number);
        QTRY_COMPARE_WITH_TIMEOUT(visibleErrorBoxes().size(), 1, 20000);
        // (Lines of earlier lookups may still come in.)
        QTRY_COMPARE_WITH_TIMEOUT(m_service.requests().filter(number),
                                  (QStringList{QStringLiteral("ok ") + number, QStringLiteral("gone ") + number}), 5000);
    }

    // A GUI thread held up for a few seconds during an endless reply: the
    // toolkit stops reading from the connection meanwhile rather than pile
    // the reply up, and the limit still ends the lookup afterwards.
    void busyGuiThreadHoldsLittle()
    {
        const QString number = QStringLiteral("80756000000000000020");
        m_service.setEndlessReply(number, replyStart);
        const DebugCapture debug;
        resetPeakMemory();
        const qint64 before = residentMemory();
        Covercard covercard;
        covercard.setCoverCardData(number);
        auto* reply = covercard.findChild<QNetworkReply*>();
        QVERIFY(reply);
        bool heldUp = false;
        connect(reply, &QIODevice::readyRead, this, [&heldUp] {
            if (!std::exchange(heldUp, true))
                QThread::sleep(3);
        });
        QTRY_COMPARE_WITH_TIMEOUT(visibleErrorBoxes().size(), 1, 20000);
        QVERIFY(heldUp);
        QCOMPARE(debug.lines(), QStringList{QStringLiteral("\"Operation canceled\" ")});
        const qint64 growth = peakMemory() - before;
        if (peakMemoryTellsProgramSize)
            QVERIFY2(growth < 4 * limit, qPrintable(QStringLiteral("peak grew by %1 bytes").arg(growth)));
    }

private:
    CardServiceStandIn m_service;
    TinyProxyFixture m_proxy;
};

QTEST_MAIN(TestReplyLimit)
#include "tst_replylimit_e2e.moc"
