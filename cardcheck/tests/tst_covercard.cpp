#include "covercard.h"
#include "debugcapture.h"
#include "lookupboxes.h"
#include "orvomessage.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslError>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace LookupBoxes;

// What Covercard does with a finished reply: the lines, the box, the wait
// box. Real replies of the toolkit: a data URL for a body, a refused
// connection for a network error.
class TestCovercard : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_debug = std::make_unique<DebugCapture>();
        m_covercard = std::make_unique<Covercard>();
        QVERIFY(waitBox());
        QVERIFY(waitBox()->isHidden());
    }

    void cleanup()
    {
        m_debug.reset();
        m_covercard.reset();
        deleteBoxes();
    }

    // A valid number: the query goes out and the wait box stays up until the reply.
    void validNumber()
    {
        m_covercard->setCoverCardData(QStringLiteral(" 80756012345678901234 "));
        QVERIFY(m_covercard->findChild<QNetworkAccessManager*>());
        QVERIFY(waitBox()->isVisible());
        QVERIFY(visibleErrorBoxes().isEmpty());
        QVERIFY(m_debug->lines().isEmpty());
    }

    void replyFinished_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<QStringList>("firstLines");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("lifetime");
        QTest::addColumn<bool>("quits");

        const auto body = [](const QByteArray& xml) {
            return QStringLiteral("data:text/xml;base64,") + QString::fromLatin1(xml.toBase64());
        };
        QTest::newRow("record") << body("<r statut=\"0\"><ofac-id>5</ofac-id></r>") << 12
                                << QStringList{QStringLiteral("Ofac ID\t \"5\" \n "),
                                               QStringLiteral("Versicherer Name\t \"\" \n ")}
                                << QString() << 0 << true;
        QTest::newRow("unknown insured person") << body("<r statut=\"60\"/>") << 0 << QStringList()
                                                << QStringLiteral("FEHLER: <br><br>Versicherter unbekannt.") << 8000
                                                << false;
        QTest::newRow("blocked card, status of the settings")
            << body("<r statut=\"" BLOCKED_STATUS "\"/>") << 0 << QStringList()
            << QStringLiteral("FEHLER: <br><br>Karte gesperrt.") << 8000 << false;
        // A data URL has no HTTP status: 0.
        QTest::newRow("unrecognised: a failed transfer")
            << body("<r statut=\"00\"/>") << 1 << QStringList{QStringLiteral("\"Unrecognised reply (HTTP status 0)\" ")}
            << QStringLiteral("FEHLER: <br><br>Unrecognised reply (HTTP status 0)<br><br>Ist der HIN Client gestartet ?"
                              "<br>Sind Sie angemeldet bei HIN ?")
            << 30000 << false;
        QTest::newRow("network error")
            << QStringLiteral("http://127.0.0.1:1/") << 1 << QStringList{QStringLiteral("\"Connection refused\" ")}
            << QStringLiteral("FEHLER: <br><br>Connection refused<br><br>Ist der HIN Client gestartet ?"
                              "<br>Sind Sie angemeldet bei HIN ?")
            << 30000 << false;
    }

    void replyFinished()
    {
        QFETCH(QString, url);
        QFETCH(int, lineCount);
        QFETCH(QStringList, firstLines);
        QFETCH(QString, box);
        QFETCH(int, lifetime);
        QFETCH(bool, quits);

        waitBox()->show();
        QNetworkReply* reply = finishedReply(url);
        if (quits)
            QCOMPARE(runUntilQuit([&] { m_covercard->replyFinished(reply); }), 0);
        else
            m_covercard->replyFinished(reply);

        QVERIFY(waitBox()->isHidden());
        QCOMPARE(m_debug->lines().size(), lineCount);
        QCOMPARE(m_debug->lines().mid(0, firstLines.size()), firstLines);
        const QList<Orvo::Message*> boxes = visibleErrorBoxes();
        QCOMPARE(boxes.size(), box.isEmpty() ? 0 : 1);
        if (!box.isEmpty()) {
            QCOMPARE(boxes.first()->text(), box);
            QVERIFY(closesAfter(boxes.first(), lifetime));
        }
    }

    // TLS errors are not accepted: four lines, then the end of the run.
    void sslErrors()
    {
        QNetworkReply* reply = finishedReply(QStringLiteral("data:,partial"));
        QCOMPARE(runUntilQuit([&] { m_covercard->sslErrors(reply, {}); }), 0);
        QCOMPARE(m_debug->lines(), (QStringList{QStringLiteral("replyFinished SSL "), QStringLiteral("0 "),
                                        QStringLiteral("QUrl(\"data:,partial\") "),
                                        QStringLiteral("\"partial\" <br><br> ")}));
    }

private:
    // Runs the step in the application's event loop, as in the program:
    // a quit() in it ends the loop with 0; without one the loop ends with 1.
    // (Qt 5 lets a quit() outside the application's loop end every later
    // event loop at once, so the step must not run outside it.)
    static int runUntilQuit(const std::function<void()>& step)
    {
        QTimer giveUp;
        giveUp.setSingleShot(true);
        connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        giveUp.start(10000);
        QTimer::singleShot(0, step);
        return QCoreApplication::exec();
    }

    QNetworkReply* finishedReply(const QString& url)
    {
        m_manager.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        QNetworkReply* reply = m_manager.get(QNetworkRequest(QUrl(url)));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!reply->isFinished())
            finished.wait(10000);
        return reply;
    }

    QNetworkAccessManager m_manager;
    std::unique_ptr<DebugCapture> m_debug;
    std::unique_ptr<Covercard> m_covercard;
};

QTEST_MAIN(TestCovercard)
#include "tst_covercard.moc"
