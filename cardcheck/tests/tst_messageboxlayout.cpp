/*
 * Checks where the message box puts its buttons at three levels. First, the function
 * Orvo::buttonRowX turns a count of visible buttons, a box width and a button width into x
 * positions. Next, a shown box must place the same row when it is resized. Last, the row must
 * still be right after the button box lays it out again from the event loop. showWithButtons
 * prepares, shows and waits for exposure, and compareRow checks an x list against the buttons in
 * findChildren order. initTestCase fixes the style before any box is built, since the expected box
 * widths depend on it.
 */
#include "buttonrow.h"
#include "orvomessage.h"

#include <QPushButton>
#include <QtTest>

class TestMessageBoxLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void buttonRowX_data();
    void buttonRowX();
    void resizePlacesVisibleButtons_data();
    void resizePlacesVisibleButtons();
    void resizeWithoutVisibleButtonsPlacesNothing();
    void rowHoldsOnScreen_data();
    void rowHoldsOnScreen();

private:
    // The box with buttons of one width in the given mode, shown and exposed.
    static bool showWithButtons(Orvo::Message &box, int mode, int buttonWidth)
    {
        box.showButtons(mode);
        box.setText(QStringLiteral("Text"));
        // Fixed widths keep the style from sizing each button to its label, so the expected x
        // values depend only on buttonWidth.
        for (QPushButton *each : box.findChildren<QPushButton *>())
            each->setFixedWidth(buttonWidth);
        box.show();
        // Returns false if the window is not exposed within the default timeout; callers wrap the
        // call in QVERIFY so the test stops there.
        return QTest::qWaitForWindowExposed(&box);
    }

    // The first buttons at these x, each in button 0's row and of its size.
    static void compareRow(const Orvo::Message &box, const QVector<int> &xs)
    {
        const QList<QPushButton *> buttons = box.findChildren<QPushButton *>();
        const QRect first = buttons.first()->geometry();
        // xs must not hold more entries than the box has buttons, since at() is used unchecked; an
        // empty xs checks nothing.
        for (int i = 0; i < xs.size(); ++i) {
            QCOMPARE(buttons.at(i)->x(), xs.at(i));
            QCOMPARE(buttons.at(i)->y(), first.y());
            QCOMPARE(buttons.at(i)->size(), first.size());
        }
    }
};

void TestMessageBoxLayout::initTestCase()
{
    // The box sizes below are those of this style.
    QApplication::setStyle(QStringLiteral("Fusion"));
}

void TestMessageBoxLayout::buttonRowX_data()
{
    QTest::addColumn<int>("visible");
    QTest::addColumn<int>("boxWidth");
    QTest::addColumn<int>("buttonWidth");
    QTest::addColumn<QVector<int>>("xs");

    // The expected values fit this arithmetic: 72 is 400/2 minus 3·80/2 minus 8, and each next x
    // adds 80 plus the gap of 8, giving 160 and 248.
    QTest::newRow("three, 8 apart") << 3 << 400 << 80 << QVector<int>{72, 160, 248};
    // Two buttons sit 12 apart: 208 − 116 − 80 = 12.
    QTest::newRow("two, 12 apart") << 2 << 400 << 80 << QVector<int>{116, 208};
    QTest::newRow("one, centred") << 1 << 400 << 80 << QVector<int>{160};
    // The halves are taken separately: 100/2 − 51/2 = 50 − 25 = 25, whereas (100 − 51)/2 would
    // give 24.
    QTest::newRow("one, halves taken apart") << 1 << 100 << 51 << QVector<int>{25};
    // The product is halved once: 301/2 − 153/2 − 8 = 150 − 76 − 8 = 66, and steps of 51 + 8 = 59
    // then give 125 and 184.
    QTest::newRow("three, product halved") << 3 << 301 << 51 << QVector<int>{66, 125, 184};
    // Zero visible buttons, and more than three, both yield an empty list of positions.
    QTest::newRow("none") << 0 << 400 << 80 << QVector<int>{};
    QTest::newRow("more than three") << 4 << 400 << 80 << QVector<int>{};
}

void TestMessageBoxLayout::buttonRowX()
{
    QFETCH(int, visible);
    QFETCH(int, boxWidth);
    QFETCH(int, buttonWidth);
    QFETCH(QVector<int>, xs);
    QCOMPARE(Orvo::buttonRowX(visible, boxWidth, buttonWidth), xs);
}

void TestMessageBoxLayout::resizePlacesVisibleButtons_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("boxWidth");
    QTest::addColumn<int>("buttonWidth");
    QTest::addColumn<QVector<int>>("xs");

    QTest::newRow("three") << 3 << 400 << 80 << QVector<int>{72, 160, 248};
    QTest::newRow("two") << 2 << 400 << 80 << QVector<int>{116, 208};
    QTest::newRow("one") << 1 << 400 << 80 << QVector<int>{160};
    QTest::newRow("one, odd width") << 1 << 100 << 51 << QVector<int>{25};
}

void TestMessageBoxLayout::resizePlacesVisibleButtons()
{
    QFETCH(int, mode);
    QFETCH(int, boxWidth);
    QFETCH(int, buttonWidth);
    QFETCH(QVector<int>, xs);
    Orvo::Message box;
    QVERIFY(showWithButtons(box, mode, buttonWidth));

    // QMessageBox fixes its own size to its contents; fix another one to resize it.
    box.setFixedSize(boxWidth, box.height());
    // Makes sure the fixed size really took before the row is compared.
    QCOMPARE(box.width(), boxWidth);
    compareRow(box, xs);
}

void TestMessageBoxLayout::resizeWithoutVisibleButtonsPlacesNothing()
{
    Orvo::Message box;
    box.showButtons(3);
    box.setText(QStringLiteral("FEHLER: <br><br>Text"));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Hiding every button after the box is shown leaves each one with its last geometry, and the
    // resize below must not move any of them.
    box.showButtons(0);
    const QList<QPushButton *> buttons = box.findChildren<QPushButton *>();
    QList<QRect> before;
    for (const QPushButton *each : buttons)
        before << each->geometry();

    box.setFixedSize(400, box.height());
    QCOMPARE(box.width(), 400);
    for (int i = 0; i < buttons.size(); ++i)
        QCOMPARE(buttons.at(i)->geometry(), before.at(i));
}

void TestMessageBoxLayout::rowHoldsOnScreen_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("buttonWidth");
    QTest::addColumn<int>("boxWidth");
    QTest::addColumn<QVector<int>>("xs");

    // QMessageBox sizes itself to its contents: here to the row of buttons.
    QTest::newRow("three, in the order Ok, Cancel, Yes") << 3 << 80 << 274 << QVector<int>{9, 97, 185};
    QTest::newRow("two") << 2 << 80 << 188 << QVector<int>{10, 102};
    QTest::newRow("one") << 1 << 151 << 173 << QVector<int>{11};
}

// QDialogButtonBox lays the buttons out again after the box's resizeEvent,
// from the event loop; the row must be the one that stays on screen.
void TestMessageBoxLayout::rowHoldsOnScreen()
{
    QFETCH(int, mode);
    QFETCH(int, buttonWidth);
    QFETCH(int, boxWidth);
    QFETCH(QVector<int>, xs);
    Orvo::Message box;
    QVERIFY(showWithButtons(box, mode, buttonWidth));
    // Delivers the button box's posted relayout and any other pending events, so the check sees
    // the final row and not the one from resizeEvent.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    QCOMPARE(box.width(), boxWidth);
    compareRow(box, xs);
}

QTEST_MAIN(TestMessageBoxLayout)
#include "tst_messageboxlayout.moc"
