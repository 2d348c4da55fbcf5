#include "cardservicestandin.h"
#include "covercard.h"
#include "debugcapture.h"
#include "lookupboxes.h"
#include "peakmemory.h"
#include "tinyproxyfixture.h"

#include <QtTest>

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

    void cleanup() { deleteBoxes(); }

    void overLimit_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("endless");

        QTest::newRow("one byte over the limit") << QStringLiteral("80756000000000000011") << false;
        QTest::newRow("endless, chunked") << QStringLiteral("80756000000000000012") << true;
    }

    // Aborted and reported as a failed transfer, with the network error's
    // line and its 30 s box; the memory held stays near the limit.
    void overLimit()
    {
        QFETCH(QString, number);
        QFETCH(bool, endless);
        if (endless)
            m_service.setEndlessReply(number, replyStart);
        else
            m_service.setLongReply(number, replyStart, limit + 1);

        const DebugCapture debug;
        resetPeakMemory();
        const qint64 before = residentMemory();
        Covercard covercard;
        covercard.setCoverCardData(number);
        QTRY_COMPARE_WITH_TIMEOUT(visibleErrorBoxes().size(), 1, 60000);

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

private:
    CardServiceStandIn m_service;
    TinyProxyFixture m_proxy;
};

QTEST_MAIN(TestReplyLimit)
#include "tst_replylimit_e2e.moc"
