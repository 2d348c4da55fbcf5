// The progress panel and its coupling to a job.
#include "copyftptolocal.h"
#include "oprogressbars.h"

#include <QHBoxLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// Checks the panel's row of children, the delayed close on a cancel click, hiding and showing the
// button, and what coupling a CopyFtpToLocal job resets.
class TestProgressBars : public QObject
{
    Q_OBJECT

private slots:
    void children();
    void clickClosesTenSecondsLater();
    void hideAndShowCancelButton();
    void couplingTakesTheParts();
};

void TestProgressBars::children()
{
    // The second constructor argument becomes the object name.
    OProgressBars panel(nullptr, "panel");
    QCOMPARE(panel.objectName(), QStringLiteral("panel"));
    auto *row = qobject_cast<QHBoxLayout *>(panel.layout());
    QVERIFY(row);
    QCOMPARE(row->spacing(), 4);
    // The six items are the total label, total bar, remaining display, file label, file bar and
    // cancel button, which the index lookups below rely on.
    QCOMPARE(row->count(), 6);

    auto *total = qobject_cast<QLabel *>(row->itemAt(0)->widget());
    auto *file = qobject_cast<QLabel *>(row->itemAt(3)->widget());
    QVERIFY(total && file);
    QCOMPARE(total->text(), QStringLiteral("   Total:"));
    QCOMPARE(file->text(), QStringLiteral("   Datei:"));
    QCOMPARE(row->itemAt(1)->widget(), panel.totalBar);
    QCOMPARE(row->itemAt(2)->widget(), panel.remainingDisplay);
    QCOMPARE(row->itemAt(4)->widget(), panel.fileBar);
    QCOMPARE(row->itemAt(5)->widget(), panel.cancelButton);
    QCOMPARE(panel.cancelButton->text(), QStringLiteral("Abbrechen"));
    for (QProgressBar *bar : {panel.totalBar, panel.fileBar}) {
        QCOMPARE(bar->parentWidget(), &panel);
        // Minimum and maximum both at 0 give a bar with no range yet, the same state coupling
        // restores in couplingTakesTheParts.
        QCOMPARE(bar->maximum(), 0);
    }
    // Compared against a default-constructed QLCDNumber, so the check follows Qt's default digit
    // count rather than a fixed number.
    QCOMPARE(panel.remainingDisplay->digitCount(), QLCDNumber().digitCount());
    QCOMPARE(panel.remainingDisplay->intValue(), 0);
}

void TestProgressBars::clickClosesTenSecondsLater()
{
    // Two clicks arm two timers; the first one closes the panel. A panel
    // whose button was disconnected neither closes nor cancels its job.
    OProgressBars panel;
    OProgressBars disconnected;
    auto *job = new CopyFtpToLocal({}, "/", {}, "/tmp", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   &disconnected);
    job->setProgressBars(&disconnected);
    // Coupling first and disconnecting afterwards checks that disconnectCancelButton undoes the
    // link setProgressBars made, so its click must neither close the panel nor cancel the job.
    disconnected.disconnectCancelButton();
    QSignalSpy canceled(job, &CopyFtpToLocal::downloadCanceled);
    panel.show();
    disconnected.show();

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(panel.cancelButton, Qt::LeftButton);
    QTest::mouseClick(panel.cancelButton, Qt::LeftButton);
    QTest::mouseClick(disconnected.cancelButton, Qt::LeftButton);
    QVERIFY(panel.isVisible());
    // Polls for up to 15 seconds, well above the ten-second delay, until the first armed timer
    // hides the panel.
    QTRY_VERIFY_WITH_TIMEOUT(!panel.isVisible(), 15000);
    // Long single shots are coarse timers: Qt may fire them up to 5 % early.
    QVERIFY(clock.elapsed() >= 9500);
    // Checked only after the other panel has closed, so a timer of the same delay would already
    // have hidden this one.
    QVERIFY(disconnected.isVisible());
    QCOMPARE(canceled.count(), 0);
}

void TestProgressBars::hideAndShowCancelButton()
{
    OProgressBars panel;
    panel.show();
    panel.hideCancelButton();
    QVERIFY(!panel.cancelButton->isVisible());
    panel.showCancelButton();
    QVERIFY(panel.cancelButton->isVisible());
}

void TestProgressBars::couplingTakesTheParts()
{
    OProgressBars panel;
    // Filled bars and a changed button text before coupling show that setProgressBars resets them:
    // both bars back to 0 of 0 and the button text back to its default.
    panel.totalBar->setMaximum(50);
    panel.totalBar->setValue(20);
    panel.fileBar->setMaximum(50);
    panel.fileBar->setValue(30);
    panel.cancelButton->setText("x");
    auto *job = new CopyFtpToLocal({}, "/", {}, "/tmp", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   &panel);
    job->setProgressBars(&panel);
    job->setProgressBars(&panel);

    for (QProgressBar *bar : {panel.totalBar, panel.fileBar}) {
        QCOMPARE(bar->maximum(), 0);
        QCOMPARE(bar->value(), 0);
    }
    // Coupling also sets the Window colour of the remaining display's palette, compared here by
    // exact RGB.
    QCOMPARE(panel.remainingDisplay->palette().color(QPalette::Window), QColor(200, 100, 100));
    QCOMPARE(panel.cancelButton->text(), QStringLiteral("Abbrechen"));

    // Coupled twice: cancel() runs twice per click.
    QSignalSpy canceled(job, &CopyFtpToLocal::downloadCanceled);
    panel.show();
    QTest::mouseClick(panel.cancelButton, Qt::LeftButton);
    QCOMPARE(canceled.count(), 2);
}

// QTEST_MAIN creates the application object that the widgets need.
QTEST_MAIN(TestProgressBars)
#include "tst_oprogressbars.moc"
