/*
 * Drives the message box the way a user would and checks how it runs. It covers the exec return
 * code for each button, the text start returns, and when start runs modally or shows a box that a
 * single-shot timer closes. It also covers what Escape and other keys do, and closing on focus
 * loss. ModalAnswer answers a modal box from a polling timer, because exec blocks the test until
 * the box is answered. prepare turns a table row into calls in a fixed order (buttons, then
 * renaming, then text). timersOf lists the box's own timers, which is how the tests see whether
 * start armed an automatic close.
 */
#include "orvomessage.h"

#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Used as a mode in the tables, it makes prepare skip showButtons, so the box keeps the buttons it
// is built with.
const int noClick = -1;
// Passed as the click index, it makes ModalAnswer press Escape instead of clicking a button.
const int escape = -2;

// From a timer, waits until the box runs modally, then clicks button `index`
// (or presses Escape), the way a user answers it.
class ModalAnswer
{
public:
    ModalAnswer(Orvo::Message &box, int index)
    {
        // The lambda captures this and box by reference, so the ModalAnswer must live through the
        // run it answers; the tests build it on the stack just before exec or start.
        QObject::connect(&poll, &QTimer::timeout, [this, &box, index] {
            // Until the nested event loop of exec or start is running, the box is not the active
            // modal widget, so the early ticks do nothing.
            if (QApplication::activeModalWidget() != &box || !box.isVisible())
                return;
            // Stopping before acting makes the answer happen only once, even if the box stays up
            // afterwards.
            poll.stop();
            if (index == escape)
                QTest::keyClick(&box, Qt::Key_Escape);
            else
                QTest::mouseClick(box.getButton(index), Qt::LeftButton);
        });
        // Polls every 10 ms; the timer fires only once the caller enters an event loop, which exec
        // and a modal start provide.
        poll.start(10);
    }

private:
    QTimer poll;
};

QList<QTimer *> timersOf(const Orvo::Message &box)
{
    // Only direct children count, so timers owned by child widgets are not taken for the box's
    // close timers.
    return box.findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
}

// Sets the box up as one row of a table says: button mode (or none), one
// renamed button (number counted from 1, or none), then the text.
void prepare(Orvo::Message &box, int mode, int renamed, const QString &newName, const QString &text)
{
    if (mode >= 0)
        box.showButtons(mode);
    // Button numbers count from 1 here, while ModalAnswer's click index counts from 0: renaming
    // button 3 and clicking index 2 hit the same button.
    if (renamed > 0)
        box.setButtonText(renamed, newName);
    box.setText(text);
}

} // namespace

class TestMessageBoxRunning : public QObject
{
    Q_OBJECT

private slots:
    void exec_data();
    void exec();
    void startReturnText_data();
    void startReturnText();
    void startRunsQuestionModally_data();
    void startRunsQuestionModally();
    void startShows_data();
    void startShows();
    void startWithTimeCloses();
    void startWithTimeStaysOpenWhenModal_data();
    void startWithTimeStaysOpenWhenModal();
    void everyStartWithTimeMakesItsOwnTimer();
    void escapeCloses_data();
    void escapeCloses();
    void otherKeysDoNotClose();
    void focusLoss_data();
    void focusLoss();
};

void TestMessageBoxRunning::exec_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("renamed");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("click");
    QTest::addColumn<int>("result");

    // Without showButtons, the box has its default buttons, and clicking the first returns 1.
    QTest::newRow("new box, Ok") << noClick << 0 << "" << "Text" << 0 << 1;
    QTest::newRow("mode 2, Ok") << 2 << 0 << "" << "Text" << 0 << 1;
    QTest::newRow("mode 2, Abbrechen") << 2 << 0 << "" << "Text" << 1 << 0;
    QTest::newRow("mode 3, Ok") << 3 << 0 << "" << "Text" << 0 << 1;
    // In mode 3, index 0 returns 1, index 1 returns 2, and index 2, Abbrechen, returns 0.
    QTest::newRow("mode 3, Anderes") << 3 << 0 << "" << "Text" << 1 << 2;
    QTest::newRow("mode 3, Abbrechen") << 3 << 0 << "" << "Text" << 2 << 0;
    // Renaming changes the result: button 3 renamed Weiter returns 3, while the same click on its
    // default Abbrechen returned 0.
    QTest::newRow("mode 3, Yes renamed") << 3 << 3 << "Weiter" << "Text" << 2 << 3;
    // A button whose text contains Abbrechen returns 0 whatever its position, in any case and with
    // a mnemonic or other words around it.
    QTest::newRow("Ok named Abbrechen") << noClick << 1 << "Abbrechen" << "Text" << 0 << 0;
    QTest::newRow("abbrechen with mnemonic and words") << noClick << 1 << "Jetzt &ABBRECHEN!" << "Text" << 0 << 0;
    QTest::newRow("question, Ja") << noClick << 0 << "" << "<question>Weiter?" << 0 << 1;
    QTest::newRow("question, Nein") << noClick << 0 << "" << "<question>Weiter?" << 1 << 2;
    // Escape returns 2 on the default box and on a box without buttons, but returns 0 when a
    // button reads Abbrechen.
    QTest::newRow("Escape answers Cancel") << noClick << 0 << "" << "Text" << escape << 2;
    QTest::newRow("Escape on Abbrechen") << 2 << 0 << "" << "Text" << escape << 0;
    QTest::newRow("Escape on a box without buttons") << 0 << 0 << "" << "Text" << escape << 2;
}

void TestMessageBoxRunning::exec()
{
    QFETCH(int, mode);
    QFETCH(int, renamed);
    QFETCH(QString, newName);
    QFETCH(QString, text);
    QFETCH(int, click);
    QFETCH(int, result);
    Orvo::Message box;
    prepare(box, mode, renamed, newName, text);
    const ModalAnswer user(box, click);
    // exec blocks in its own event loop until ModalAnswer's timer answers, and the box must be
    // hidden once it returns.
    QCOMPARE(box.exec(), result);
    QVERIFY(!box.isVisible());
}

void TestMessageBoxRunning::startReturnText_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("renamed");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("click");
    QTest::addColumn<QString>("answer");

    // start returns the clicked button's text: Ja or Nein for a question, OK for the default box,
    // and a renamed text with its mnemonic ampersand kept.
    QTest::newRow("question, Ja") << noClick << 0 << "" << "<question>Weiter?" << 0 << "Ja";
    QTest::newRow("question, Nein") << noClick << 0 << "" << "<question>Weiter?" << 1 << "Nein";
    QTest::newRow("new box, Ok") << noClick << 0 << "" << "Text" << 0 << "OK";
    QTest::newRow("no cancel test") << 3 << 0 << "" << "Text" << 2 << "Abbrechen";
    QTest::newRow("mnemonic kept") << 3 << 2 << "&Anderes" << "Text" << 1 << "&Anderes";
}

void TestMessageBoxRunning::startReturnText()
{
    QFETCH(int, mode);
    QFETCH(int, renamed);
    QFETCH(QString, newName);
    QFETCH(QString, text);
    QFETCH(int, click);
    QFETCH(QString, answer);
    Orvo::Message box;
    prepare(box, mode, renamed, newName, text);
    const ModalAnswer user(box, click);
    QCOMPARE(box.startReturnText(), answer);
}

void TestMessageBoxRunning::startRunsQuestionModally_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("click");
    QTest::addColumn<int>("result");

    QTest::newRow("Ja") << "<question>Weiter?" << 0 << 1;
    QTest::newRow("Nein") << "<question>Weiter?" << 1 << 2;
    // The question tag is found in any case and anywhere in the text, and it makes start run
    // modally without creating a close timer.
    QTest::newRow("capitals, Ja") << "<QUESTION>Weiter?" << 0 << 1;
    QTest::newRow("mixed case, Nein") << "Weiter?<Question>" << 1 << 2;
}

void TestMessageBoxRunning::startRunsQuestionModally()
{
    QFETCH(QString, text);
    QFETCH(int, click);
    QFETCH(int, result);
    Orvo::Message box;
    box.setText(text);
    const ModalAnswer user(box, click);
    QCOMPARE(box.start(), result);
    QVERIFY(timersOf(box).isEmpty());
}

void TestMessageBoxRunning::startShows_data()
{
    QTest::addColumn<int>("showInterval");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("closeAfter");

    // A showInterval of -1 means setShowInterval is not called; a closeAfter of 0 means no close
    // timer is expected.
    QTest::newRow("new box stays open") << -1 << QStringList{"Text"} << 0;
    QTest::newRow("interval tag") << -1 << QStringList{"<120>Text"} << 120;
    QTest::newRow("setShowInterval") << 150 << QStringList{"Text"} << 150;
    // A later text without a tag keeps the interval that an earlier text's tag set.
    QTest::newRow("tag kept by a later text") << -1 << QStringList{"<120>", "Text"} << 120;
    // A tag overrides an interval set before it, and <0> switches the close off even after
    // setShowInterval(150).
    QTest::newRow("tag replaces setShowInterval") << 150 << QStringList{"<130>"} << 130;
    QTest::newRow("first of two tags") << -1 << QStringList{"<110><9000>"} << 110;
    QTest::newRow("<0> switches the close off") << 150 << QStringList{"<0>"} << 0;
}

void TestMessageBoxRunning::startShows()
{
    QFETCH(int, showInterval);
    QFETCH(QStringList, texts);
    QFETCH(int, closeAfter);
    Orvo::Message box;
    if (showInterval >= 0)
        box.setShowInterval(showInterval);
    for (const QString &text : texts)
        box.setText(text);

    // A non-modal start returns -1 at once with the box shown, leaving the close to the timer.
    QCOMPARE(box.start(), -1);
    QVERIFY(box.isVisible());
    QVERIFY(!box.isModal());
    const QList<QTimer *> timers = timersOf(box);
    if (closeAfter == 0) {
        QVERIFY(timers.isEmpty());
        return;
    }
    QCOMPARE(timers.size(), 1);
    QCOMPARE(timers.first()->interval(), closeAfter);
    QVERIFY(timers.first()->isSingleShot());
    // QTRY_VERIFY spins the event loop until the timer hides the box or the default wait runs out.
    QTRY_VERIFY(!box.isVisible());
}

void TestMessageBoxRunning::startWithTimeCloses()
{
    Orvo::Message box;
    box.showButtons(0);
    box.setText(QStringLiteral("FEHLER: <br><br>Kartennummer zu kurz"));
    box.start(50);
    QVERIFY(box.isVisible());
    const QList<QTimer *> timers = timersOf(box);
    QCOMPARE(timers.size(), 1);
    QVERIFY(timers.first()->isSingleShot());
    QCOMPARE(timers.first()->interval(), 50);
    QTRY_VERIFY(!box.isVisible());
    QCOMPARE(timersOf(box).size(), 1); // closed, not deleted: the box keeps its timer
}

void TestMessageBoxRunning::startWithTimeStaysOpenWhenModal_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("modal") << "<modal>Bitte warten";
    QTest::newRow("question") << "<QUESTION>Weiter?";
}

void TestMessageBoxRunning::startWithTimeStaysOpenWhenModal()
{
    QFETCH(QString, text);
    Orvo::Message box;
    box.setText(text);
    // With a modal or question tag, start(10) arms no timer, so the box is still shown after
    // pending events are processed.
    box.start(10);
    QVERIFY(box.isVisible());
    QVERIFY(timersOf(box).isEmpty());
    QCoreApplication::processEvents();
    QVERIFY(box.isVisible());
}

void TestMessageBoxRunning::everyStartWithTimeMakesItsOwnTimer()
{
    Orvo::Message box;
    box.setText(QStringLiteral("Text"));
    // Counts closes through finished, which the box emits each time it is closed.
    QSignalSpy closes(&box, &QDialog::finished);
    box.start(1500);
    box.start(50);
    const QList<QTimer *> timers = timersOf(box);
    // Each start with a time adds a new timer and leaves the earlier one running.
    QCOMPARE(timers.size(), 2);

    // The later, shorter call closes first; the earlier timer runs on and
    // closes the box again once it is shown again.
    QTRY_COMPARE(closes.count(), 1);
    QVERIFY(!box.isVisible());
    QVERIFY(timers.at(0)->isActive());
    QVERIFY(!timers.at(1)->isActive());
    // Showing the box again lets the 1500 ms timer, still active, close it a second time; the
    // default five-second wait of QTRY_COMPARE covers that delay.
    box.show();
    QTRY_COMPARE(closes.count(), 2);
    QVERIFY(!box.isVisible());
    QCOMPARE(timersOf(box).size(), 2);
}

void TestMessageBoxRunning::escapeCloses_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("modifiers");

    QTest::newRow("no buttons") << 0 << int(Qt::NoModifier);
    QTest::newRow("Ok") << 1 << int(Qt::NoModifier);
    QTest::newRow("three buttons") << 3 << int(Qt::NoModifier);
    QTest::newRow("with Shift") << 0 << int(Qt::ShiftModifier);
    QTest::newRow("with Control") << 2 << int(Qt::ControlModifier);
}

void TestMessageBoxRunning::escapeCloses()
{
    QFETCH(int, mode);
    QFETCH(int, modifiers);
    Orvo::Message box;
    box.showButtons(mode);
    box.setText(QStringLiteral("Text"));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Escape hides the box whatever the modifiers and whatever buttons it has, including none.
    QTest::keyClick(&box, Qt::Key_Escape, Qt::KeyboardModifiers(modifiers));
    QVERIFY(!box.isVisible());
}

void TestMessageBoxRunning::otherKeysDoNotClose()
{
    Orvo::Message box;
    box.showButtons(0);
    box.setText(QStringLiteral("Text"));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // These keys are sent straight to the widget, so only the box's own key handling sees them,
    // and none of them may close it.
    QTest::keyClick(&box, Qt::Key_A);
    QTest::keyClick(&box, Qt::Key_Q, Qt::ControlModifier);
    QTest::keyClick(&box, Qt::Key_F4, Qt::AltModifier);
    QVERIFY(box.isVisible());
}

void TestMessageBoxRunning::focusLoss_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("closes");

    QTest::newRow("plain text stays") << "Text" << false;
    QTest::newRow("info closes") << "<info>Text" << true;
    QTest::newRow("information closes") << "Text<information>" << true;
    QTest::newRow("capitals close") << "<INFO>Text" << true;
    QTest::newRow("warning stays") << "<warning>Text" << false;
}

void TestMessageBoxRunning::focusLoss()
{
    QFETCH(QString, text);
    QFETCH(bool, closes);
    Orvo::Message box;
    box.showButtons(0);
    box.setText(text);
    QSignalSpy lostFocus(&box, &Orvo::Message::lostFocus);
    // A one-minute close keeps the timer out of the way, so only focus loss can hide the box
    // during the test.
    box.start(60000);
    QVERIFY(QTest::qWaitForWindowActive(&box));
    // Focus is set and then awaited, so the box really has focus to lose.
    box.setFocus();
    QTRY_VERIFY(box.hasFocus());

    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // Activating another window must emit lostFocus exactly once; only texts tagged info or
    // information then close the box.
    QTRY_COMPARE(lostFocus.count(), 1);
    QCOMPARE(box.isVisible(), !closes);
}

QTEST_MAIN(TestMessageBoxRunning)
#include "tst_messageboxrunning.moc"
