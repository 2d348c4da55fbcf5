// Start-up of bulletin: the command-line positions and their echo.

#include "closedport.h"
#include "commandline.h"

#include <QProcess>
#include <QTest>

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void fields_data();
    void fields();
    void debugLines();
    void noPositions();
};

void TestStartup::fields_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("eight fields") << "7601\tZ123\tMuster\tAnna\tPF 1\tWeg 2\t8000\tZürich"
                                  << QStringList{"7601", "Z123", "Muster", "Anna", "PF 1", "Weg 2", "8000", "Zürich"};
    QTest::newRow("empty field between two TABs dropped, later fields move up")
        << "7601\t\tMuster\tAnna" << QStringList{"7601", "Muster", "Anna"};
    QTest::newRow("leading and trailing TAB give no field") << "\t7601\t" << QStringList{"7601"};
    QTest::newRow("blanks are kept") << " a \t b" << QStringList{" a ", " b"};
    QTest::newRow("empty value gives no field") << "" << QStringList{};
}

void TestStartup::fields()
{
    QFETCH(QString, value);
    QFETCH(QStringList, expected);
    QCOMPARE(CommandLine::fields(value), expected);
}

void TestStartup::debugLines()
{
    // The test holds the program's port without listening: the connection is
    // refused and the program ends by itself after echoing its positions.
    const ClosedPort closed(BULLETIN_E2E_FTP_PORT);
    QVERIFY2(closed.isHeld(), qPrintable(closed.errorString()));
    QProcess bulletin;
    bulletin.start(QStringLiteral(BULLETIN_E2E_PROGRAM),
                   {"-style", "fusion", // a toolkit option in front shifts nothing
                    "INFO_X", "127.0.0.1", "/opt/m\u00e9d/", "2.%s%n", "  Kein %d Update  ", "7601\t\tZ123\t",
                    "u1\tu2", "eighth", "ninth"});
    QVERIFY(bulletin.waitForFinished(20000));
    QCOMPARE(bulletin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(bulletin.exitCode(), 0);

    // Positions are read as Latin-1, so the UTF-8 bytes of "é" arrive as two characters.
    const QString pathAsLatin1 = QString::fromLatin1(QStringLiteral("/opt/m\u00e9d/").toUtf8());
    const QByteArray expected = "mirn_server: 127.0.0.1\n"
                                "mirn_path: " + pathAsLatin1.toLocal8Bit() + "\n"
                                "mirn_version: 2.%s%n\n"
                                "mirn_NoUpdateMessage:   Kein %d Update  \n"
                                "mirn_userData: 7601\t\tZ123\t\n"
                                "mirn_uploadData: u1\tu2\n";
    QByteArray echoed;
    for (const QByteArray &line : bulletin.readAllStandardError().split('\n')) {
        if (line.startsWith("mirn_"))
            echoed += line + '\n';
    }
    QCOMPARE(echoed, expected);
}

void TestStartup::noPositions()
{
    // Without a server the connection is tried with an empty host name, which
    // fails and ends the program; nothing is echoed.
    QProcess bulletin;
    bulletin.start(QStringLiteral(BULLETIN_E2E_PROGRAM), QStringList{});
    QVERIFY(bulletin.waitForFinished(20000));
    QCOMPARE(bulletin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(bulletin.exitCode(), 0);
    QVERIFY(!bulletin.readAllStandardError().contains("mirn_"));
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
