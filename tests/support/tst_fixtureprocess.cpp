/*
 * Checks FixtureProcess with /bin/sh scripts. Lines before the ready line are not passed on. Lines
 * after it arrive untouched through lineReceived. When the program exits or cannot run before it
 * is ready, start() returns false, names the process in its error and leaves it not running.
 */
#include "fixtureprocess.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// An exact comparison with the whole line, so padded or partial lines do not count as ready.
bool isReady(const QString& line)
{
    return line == QLatin1String("ready");
}

} // namespace

class TestFixtureProcess : public QObject
{
    Q_OBJECT

private slots:
    void passesOnTheLinesAfterReady()
    {
        FixtureProcess process(QStringLiteral("the shell"));
        QSignalSpy lines(&process, &FixtureProcess::lineReceived);
        // cat keeps the shell running after the echoes, so the process is still alive while the
        // lines are checked.
        QVERIFY2(process.start(QStringLiteral("/bin/sh"),
                               {QStringLiteral("-c"), QStringLiteral("echo before; echo ready; echo ' after '; cat")},
                               isReady),
                 qPrintable(process.errorString()));
        // Exactly one line: "before" and "ready" are not passed on, and " after " keeps its
        // spaces.
        QTRY_COMPARE(lines.count(), 1);
        QCOMPARE(lines.first().first().toString(), QStringLiteral(" after "));
    }

    void failsBeforeReady_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("error");

        QTest::newRow("ends") << "/bin/sh" << "echo starting; echo broken; exit 3"
                              << "the shell ended at start (exit code 3); it said: starting\nbroken\n";
        QTest::newRow("cannot run") << "/nonexistent/program" << ""
                                    << "cannot run /nonexistent/program: ";
    }

    void failsBeforeReady()
    {
        QFETCH(QString, program);
        QFETCH(QString, script);
        QFETCH(QString, error);
        FixtureProcess process(QStringLiteral("the shell"));
        QVERIFY(!process.start(program, {QStringLiteral("-c"), script}, isReady));
        // A prefix match, since the "cannot run" message goes on with text the row does not fix.
        QVERIFY2(process.errorString().startsWith(error), qPrintable(process.errorString()));
        QCOMPARE(process.process().state(), QProcess::NotRunning);
    }
};

QTEST_GUILESS_MAIN(TestFixtureProcess)
#include "tst_fixtureprocess.moc"
