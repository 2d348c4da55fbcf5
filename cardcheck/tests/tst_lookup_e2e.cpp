#include "cardservicestandin.h"
#include "peakmemory.h"
#include "tinyproxyfixture.h"
#include "xvfbdisplay.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QtTest>

#include <memory>

namespace {

const QString number = QStringLiteral("80756012345678901234");
// The same reply padded with blanks to the size limit of a reply, 16 MiB.
const QString paddedNumber = QStringLiteral("80756000000000000021");
const qint64 replySizeLimit = 16 * 1024 * 1024;
// A reply without end.
const QString endlessNumber = QStringLiteral("80756000000000000022");

const QByteArray reply = R"(<?xml version="1.0" encoding="UTF-8"?>
<covercard statut="0">
 <ofac-id>0001234</ofac-id>
 <agency nom="Muster Kasse">Muster Kasse AG</agency>
 <client assure-id="123.45.678" sex="2" cardholderIdentifier="7561234567897">
  <last-name>BEISPIEL</last-name><first-name>ANNA</first-name>
  <birth-date>1980-12-24</birth-date><street>Hauptgasse 3</street>
  <zip>3000</zip><city>Bern</city><country>CH</country>
 </client>
</covercard>
)";

const QByteArray expectedRecord = "Ofac ID\t \"1234\" \n \n"
                          "Versicherer Name\t \"Muster Kasse\" \n \n"
                                  "Client Name\t \"Beispiel\" \n \n"
                                  "Client Vorname\t \"Anna\" \n \n"
                                  "Client Geburtsdatum\t \"24.12.1980\" \n \n"
                                  "Client Strasse\t \"Hauptgasse 3\" \n \n"
                                  "Client PLZ\t \"3000\" \n \n"
                                  "Client Ort\t \"Bern\" \n \n"
                                  "Client Staat\t \"CH\" \n \n"
                                  "Client Vers.Nr\t \"123.45.678\" \n \n"
                                  "Client Geschlecht\t \"weiblich\" \n \n"
                                  "Client AHV\t \"756.1234.5678.97\" \n \n";

// A number error's box closes after 5 s; the run ends then.
const int numberErrorRunMs = 20000;
// A network error's box closes after 30 s.
const int networkErrorRunMs = 60000;
// The watchdog of the program with the short limits.
const int shortWatchdogMs = 10000;

} // namespace

// cardcheck_e2e as the calling program runs it, on a real X server, through a
// real tinyproxy to the stand-in of the validation service.
class TestLookupEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_display.start(), qPrintable(m_display.errorString()));
        QVERIFY2(m_service.start(SERVICE_PORT), qPrintable(m_service.errorString()));
        QVERIFY2(m_proxy.start(PROXY_PORT), qPrintable(m_proxy.errorString()));
        m_service.setReply(number, reply);
        m_service.setLongReply(paddedNumber, reply, replySizeLimit);
        m_service.setEndlessReply(endlessNumber, reply);
        m_service.setReply(QStringLiteral("80756000000000000000"), "<covercard statut=\"00\"/>");
    }

    void init() { m_service.clearRequests(); }

    void cleanup()
    {
        if (m_program && m_program->state() != QProcess::NotRunning) {
            m_program->kill();
            m_program->waitForFinished();
        }
        m_program.reset();
    }

    // A reply that never ends is refused as a failed transfer, the program
    // stays small, the connection is dropped, and the run ends when the
    // network error's box closes after 30 s.
    void endlessReply()
    {
        run({endlessNumber});
        QVERIFY(m_program->waitForFinished(networkErrorRunMs));
        QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_program->exitCode(), 0);
        QCOMPARE(m_program->readAllStandardOutput(), QByteArray("\"Operation canceled\" \n"));
        // The connection was dropped at the limit.
        QVERIFY(m_service.waitForRequests(2));
        QCOMPARE(m_service.requests(),
                 (QStringList{QStringLiteral("ok ") + endlessNumber, QStringLiteral("gone ") + endlessNumber}));
        // The first cardcheck run of this test, so the peak is this run's:
        // the program on the X server and a few times the limit. (The
        // service goes quiet after 256 MiB for a program that reads on.)
        const qint64 peak = peakMemoryOfChildren();
        if (peakMemoryTellsProgramSize)
            QVERIFY2(peak < 10 * replySizeLimit, qPrintable(QStringLiteral("peak %1 bytes").arg(peak)));
    }

    void record_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("loggingRules");
        QTest::addColumn<QByteArray>("qtloggingIni");
        QTest::addColumn<QString>("queried");

        const QString noRules;
        const QByteArray noIni;
        QTest::newRow("number") << QStringList{number} << noRules << noIni << number;
        QTest::newRow("reader characters, blanks and more digits")
            << QStringList{QStringLiteral(" ;%B") + number + QStringLiteral("99? ")} << noRules << noIni << number;
        QTest::newRow("further arguments ignored")
            << QStringList{number, QStringLiteral("x"), QString()} << noRules << noIni << number;
        QTest::newRow("debug messages off in QT_LOGGING_RULES")
            << QStringList{number} << QStringLiteral("*.debug=false") << noIni << number;
        QTest::newRow("debug messages off in the system's qtlogging.ini")
            << QStringList{number} << noRules << QByteArray("[Rules]\n*.debug=false\n") << number;
        QTest::newRow("a reply of 16 MiB, the limit") << QStringList{paddedNumber} << noRules << noIni << paddedNumber;
    }

    // The record on standard output, then the end of the run with status 0,
    // whatever the logging rules say.
    void record()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, loggingRules);
        QFETCH(QByteArray, qtloggingIni);
        QFETCH(QString, queried);

        QProcessEnvironment environment = programEnvironment();
        environment.remove(QStringLiteral("QT_LOGGING_RULES"));
        if (!loggingRules.isEmpty())
            environment.insert(QStringLiteral("QT_LOGGING_RULES"), loggingRules);
        QTemporaryDir configDirs;
        if (!qtloggingIni.isEmpty()) {
            // Where distributions install it: <a config dir>/QtProject/qtlogging.ini.
            QVERIFY(QDir(configDirs.path()).mkpath(QStringLiteral("QtProject")));
            QFile ini(configDirs.filePath(QStringLiteral("QtProject/qtlogging.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write(qtloggingIni);
            ini.close();
            environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), configDirs.path());
        }
        run(arguments, environment);
        QVERIFY(m_program->waitForFinished(15000));
        QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_program->exitCode(), 0);
        QCOMPARE(m_program->readAllStandardOutput(), expectedRecord);
        QVERIFY(m_service.waitForRequests(1));
        QCOMPARE(m_service.requests(), QStringList{QStringLiteral("ok ") + queried});
    }

    void numberError_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("blank in the number")
            << QStringList{QStringLiteral("80756 12345")} << QByteArray("Nummer ist falsch:  \"80756 12345\" \n");
        QTest::newRow("no argument: checked as an empty number")
            << QStringList() << QByteArray("Nummer ist falsch:  \"\" \n");
    }

    // One line, the 5 s box, then the end of the run.
    void numberError()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, line);

        run(arguments);
        QVERIFY(m_program->waitForFinished(numberErrorRunMs));
        QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_program->exitCode(), 0);
        QCOMPARE(m_program->readAllStandardOutput(), line);
        QCOMPARE(m_service.requests(), QStringList());
    }

    // A reply with no status it knows is a failed transfer: its line comes at
    // once, while the 30 s box is up, and stays when the run is killed.
    void killedRunKeepsItsLines()
    {
        run({QStringLiteral("80756000000000000000")});
        QVERIFY(m_program->waitForReadyRead(20000));
        QTest::qWait(500); // for anything more it might write
        m_program->kill();
        QVERIFY(m_program->waitForFinished());
        QCOMPARE(m_program->exitStatus(), QProcess::CrashExit);
        QCOMPARE(m_program->readAllStandardOutput(), QByteArray("\"Unrecognised reply (HTTP status 200)\" \n"));
        QCOMPARE(m_service.requests(), QStringList{QStringLiteral("ok 80756000000000000000")});
    }

    // A reason phrase of nested tables (451 bytes) is shown as text: the box
    // closes after its 30 s rather than freeze the program laying it out.
    void reasonPhraseOfNestedTables()
    {
        const QString tablesNumber = QStringLiteral("80756000000000000023");
        const QByteArray tables = QByteArray("<table><tr><td>").repeated(30) + "x";
        QCOMPARE(tables.size(), 451);
        m_service.setPlayedReply(tablesNumber, "status 500 " + tables);
        run({tablesNumber});
        QVERIFY(m_program->waitForFinished(networkErrorRunMs));
        QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_program->exitCode(), 0);
        QCOMPARE(m_program->readAllStandardOutput(),
                 "\"Error transferring http://127.0.0.1:" + QByteArray::number(SERVICE_PORT)
                     + "/covercard/servlet/ch.ofac.ca.covercard.CaValidationHorizontale?type=XML&langue=1&carte="
                     + tablesNumber.toLatin1() + "&ReturnType=STPLUS - server replied: " + tables + "\" \n");
    }

    // The watchdog ends a run whose display accepts the connection and never
    // answers (the program with the short limits: 10 s).
    void watchdogEndsRunOnSilentDisplay()
    {
        QTcpServer display;
        int displayNumber = 50;
        while (!display.listen(QHostAddress::LocalHost, quint16(6000 + displayNumber)) && displayNumber < 99)
            ++displayNumber;
        QVERIFY2(display.isListening(), qPrintable(display.errorString()));
        QProcessEnvironment environment = programEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral("127.0.0.1:%1").arg(displayNumber));

        QElapsedTimer elapsed;
        elapsed.start();
        m_program = std::make_unique<QProcess>();
        m_program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program->setProcessEnvironment(environment);
        m_program->start(QStringLiteral(CARDCHECK_SHORT_PROGRAM), {number});
        QVERIFY(m_program->waitForFinished(shortWatchdogMs + 20000));
        QVERIFY(display.waitForNewConnection(0));
        QVERIFY(elapsed.elapsed() >= shortWatchdogMs);
        QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_program->exitCode(), 0);
        QCOMPARE(m_program->readAllStandardOutput(), QByteArray());
        QCOMPARE(m_service.requests(), QStringList());
    }

    // Last: the proxy stays down. The run ends when the error box closes,
    // after 30 s.
    void proxyDown()
    {
        m_proxy.stop();
        run({number});
        QVERIFY(m_program->waitForFinished(networkErrorRunMs));
        QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_program->exitCode(), 0);
        QCOMPARE(m_program->readAllStandardOutput(), QByteArray("\"Connection refused\" \n"));
        QCOMPARE(m_service.requests(), QStringList());
    }

private:
    // The display's environment without the toolkit's OpenGL integration:
    // the program draws nothing with OpenGL, and the GL driver that the
    // integration loads is unloaded at exit with memory the leak checker of
    // the sanitizer build can no longer place.
    QProcessEnvironment programEnvironment() const
    {
        QProcessEnvironment environment = m_display.processEnvironment();
        environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
        return environment;
    }

    void run(const QStringList& arguments) { run(arguments, programEnvironment()); }

    void run(const QStringList& arguments, const QProcessEnvironment& environment)
    {
        m_program = std::make_unique<QProcess>();
        m_program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program->setProcessEnvironment(environment);
        m_program->start(QStringLiteral(CARDCHECK_PROGRAM), arguments);
        QVERIFY(m_program->waitForStarted());
    }

    XvfbDisplay m_display;
    CardServiceStandIn m_service;
    TinyProxyFixture m_proxy;
    std::unique_ptr<QProcess> m_program;
};

QTEST_GUILESS_MAIN(TestLookupEndToEnd)
#include "tst_lookup_e2e.moc"
