/*
 * Drives CardServiceStandIn over real HTTP, both through a local tinyproxy on proxyPort and
 * straight to servicePort. Each answers row fixes the route, the URL, the expected status and the
 * one line the service must log. A query by the proxy gets 200 and the stored reply. The same
 * query sent directly gets 403 for lacking a Via header. Keys in another order get 400, and an
 * unknown number gets 404. streams() fetches a fixed-length reply in full, reads an endless one
 * past 64 MiB, aborts it and checks that the service logs the dropped client as gone.
 */
#include "cardservicestandin.h"
#include "tinyproxyfixture.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Fixed ports, so both must be free on the test machine when initTestCase runs.
const quint16 proxyPort = 5016;
const quint16 servicePort = 5017;
const QString number = QStringLiteral("80756000000000000001");

// Appends keys after the '?' exactly as given, so a row can send them in any order.
QString query(const QString& keys)
{
    return QStringLiteral("http://127.0.0.1:%1/covercard/servlet/ch.ofac.ca.covercard.CaValidationHorizontale?")
               .arg(servicePort)
        + keys;
}

} // namespace

// The stand-in must refuse what cardcheck must never send, or the end-to-end
// tests would prove nothing about the proxy and the query.
class TestCardService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_service.start(servicePort), qPrintable(m_service.errorString()));
        QVERIFY2(m_proxy.start(proxyPort), qPrintable(m_proxy.errorString()));
        // Only this number gets a reply, so the 404 row's other number has none.
        m_service.setReply(number, "<reply statut=\"0\"/>");
    }

    // Clears the service's log before each test function and data row, so requests() holds only
    // that row's lines.
    void init() { m_service.clearRequests(); }

    void answers_data()
    {
        QTest::addColumn<bool>("throughProxy");
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("log");

        const QString keys = QStringLiteral("type=XML&langue=1&carte=%1&ReturnType=STPLUS");
        QTest::newRow("card query through the proxy")
            << true << query(keys.arg(number)) << 200 << QStringLiteral("ok ") + number;
        QTest::newRow("card query straight to the service")
            << false << query(keys.arg(number)) << 403 << QStringLiteral("rejected no Via header: not through the proxy");
        QTest::newRow("keys in another order")
            << true << query(QStringLiteral("langue=1&type=XML&carte=%1&ReturnType=STPLUS").arg(number)) << 400
            << QStringLiteral("rejected unexpected request /covercard/servlet/ch.ofac.ca.covercard."
                              "CaValidationHorizontale?langue=1&type=XML&carte=%1&ReturnType=STPLUS").arg(number);
        QTest::newRow("number without a reply")
            << true << query(keys.arg(QStringLiteral("80756000000000000002"))) << 404
            << QStringLiteral("rejected no reply for 80756000000000000002");
    }

    void answers()
    {
        QFETCH(bool, throughProxy);
        QFETCH(QString, url);
        QFETCH(int, status);
        QFETCH(QString, log);

        QNetworkAccessManager manager;
        // NoProxy sends the request straight to the service, so no Via header reaches it.
        manager.setProxy(throughProxy ? QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxyPort)
                                      : QNetworkProxy(QNetworkProxy::NoProxy));
        QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(url)));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        if (status == 200)
            QCOMPARE(reply->readAll(), QByteArray("<reply statut=\"0\"/>"));
        // Waits until the service has logged a request before comparing its log.
        QVERIFY(m_service.waitForRequests(1));
        QCOMPARE(m_service.requests(), QStringList{log});
        delete reply;
    }

    // Long and endless replies for cardcheck's reply limit, streamed by the service.
    void streams()
    {
        const QString longNumber = QStringLiteral("80756000000000000003");
        const QString endlessNumber = QStringLiteral("80756000000000000004");
        m_service.setLongReply(longNumber, "<r/>", 100000);
        m_service.setEndlessReply(endlessNumber, "<r/>");
        QNetworkAccessManager manager;
        manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxyPort));
        const QString keys = QStringLiteral("type=XML&langue=1&carte=%1&ReturnType=STPLUS");

        QNetworkReply* longReply = manager.get(QNetworkRequest(QUrl(query(keys.arg(longNumber)))));
        QSignalSpy longFinished(longReply, &QNetworkReply::finished);
        QVERIFY(longFinished.wait(10000));
        QCOMPARE(longReply->error(), QNetworkReply::NoError);
        // 100000 bytes in all: the four-byte body followed by 99996 spaces.
        QCOMPARE(longReply->readAll(), QByteArray("<r/>") + QByteArray(99996, ' '));
        delete longReply;

        // Far more than any stored reply, and still no end.
        QNetworkReply* endless = manager.get(QNetworkRequest(QUrl(query(keys.arg(endlessNumber)))));
        QByteArray start;
        qint64 received = 0;
        // Keeps only the first four bytes across however many chunks they arrive in, and counts
        // every byte.
        connect(endless, &QIODevice::readyRead, [&] {
            const QByteArray bytes = endless->readAll();
            if (start.size() < 4)
                start += bytes.left(4 - start.size());
            received += bytes.size();
        });
        // 64 * 1024 * 1024 = 67108864 bytes must arrive within 30 s, and the reply must still be
        // unfinished afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(received > 64 * 1024 * 1024, 30000);
        QVERIFY(!endless->isFinished());
        QCOMPARE(start, QByteArray("<r/>"));
        endless->abort();
        delete endless;

        // The client that went away is logged.
        QVERIFY(m_service.waitForRequests(3));
        QCOMPARE(m_service.requests(),
                 (QStringList{QStringLiteral("ok ") + longNumber, QStringLiteral("ok ") + endlessNumber,
                              QStringLiteral("gone ") + endlessNumber}));
    }

private:
    // Members are destroyed in reverse order, so the proxy stops before the service.
    CardServiceStandIn m_service;
    TinyProxyFixture m_proxy;
};

QTEST_GUILESS_MAIN(TestCardService)
#include "tst_cardservice.moc"
