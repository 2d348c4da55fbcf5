/*
 * Starts an XvfbDisplay and checks the display name and the environment it builds. Through that
 * environment, it queries the root window with xwininfo and expects 1280x1024 at depth 24. Once
 * the object's scope has ended, it checks that the same query fails.
 */
#include "xvfbdisplay.h"

#include <QtTest>

namespace {

// Returns an empty string when xwininfo fails to finish within 10 s or exits nonzero, which is how
// an unreachable server shows.
QString rootWindowInfo(const QProcessEnvironment& environment)
{
    QProcess xwininfo;
    xwininfo.setProcessEnvironment(environment);
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
    if (!xwininfo.waitForFinished(10000) || xwininfo.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
}

} // namespace

class TestXvfbDisplay : public QObject
{
    Q_OBJECT

private slots:
    void servesScreenUntilDestroyed();
};

void TestXvfbDisplay::servesScreenUntilDestroyed()
{
    QProcessEnvironment environment;
    {
        XvfbDisplay xvfb;
        QVERIFY2(xvfb.start(), qPrintable(xvfb.errorString()));
        QVERIFY(xvfb.display().contains(QRegularExpression(QStringLiteral("^:\\d+$"))));
        environment = xvfb.processEnvironment();
        QCOMPARE(environment.value(QStringLiteral("DISPLAY")), xvfb.display());
        QCOMPARE(environment.value(QStringLiteral("QT_QPA_PLATFORM")), QStringLiteral("xcb"));

        const QString info = rootWindowInfo(environment);
        QVERIFY2(info.contains(QLatin1String("Width: 1280")), qPrintable(info));
        QVERIFY(info.contains(QLatin1String("Height: 1024")));
        QVERIFY(info.contains(QLatin1String("Depth: 24")));
    }
    // The environment outlives the object, so the display it names must no longer answer.
    QCOMPARE(rootWindowInfo(environment), QString());
}

QTEST_GUILESS_MAIN(TestXvfbDisplay)
#include "tst_xvfbdisplay.moc"
