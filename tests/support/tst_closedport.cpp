/*
 * Checks ClosedPort against real sockets. On a port found free, it must be held: connections are
 * refused, and no other listener can bind there. Where a server already listens, it must report
 * that it is not held and name the port in its error.
 */
#include "closedport.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

class TestClosedPort : public QObject
{
    Q_OBJECT

private slots:
    void refusesConnections();
    void notHeldWhereAServerListens();
};

void TestClosedPort::refusesConnections()
{
    QTcpServer probe; // finds a free port
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();

    const ClosedPort closed(port);
    QVERIFY2(closed.isHeld(), qPrintable(closed.errorString()));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    // The connection must fail with a refusal, not a timeout, within 5 s.
    QVERIFY(!client.waitForConnected(5000));
    QCOMPARE(client.error(), QAbstractSocket::ConnectionRefusedError);

    // Nobody else listens there meanwhile, on loopback or on every address.
    for (const QHostAddress &address : {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::AnyIPv4),
                                        QHostAddress(QHostAddress::Any)}) {
        QTcpServer other;
        // Any binds IPv6 and IPv4 together, so loopback, every IPv4 address and both families must
        // each fail.
        QVERIFY2(!other.listen(address, port), qPrintable(address.toString()));
    }
}

void TestClosedPort::notHeldWhereAServerListens()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const ClosedPort closed(server.serverPort());
    QVERIFY(!closed.isHeld());
    QVERIFY(closed.errorString().contains(QString::number(server.serverPort())));
}

QTEST_GUILESS_MAIN(TestClosedPort)
#include "tst_closedport.moc"
