/*
 * Tests checkCardNumber on a table of arguments and the query URL built for a valid number. For
 * each invalid row, it also checks what Covercard shows: one debug line, one visible box with
 * hidden buttons and an active 5000 ms single-shot timer, and no child object, so no query.
 * cleanup deletes every box so that each row starts with none.
 */
#include "cardnumber.h"
#include "cardquery.h"
#include "covercard.h"
#include "debugcapture.h"
#include "orvomessage.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <algorithm>

namespace {

// Twenty digits that begin with 80756.
const QString valid = QStringLiteral("80756012345678901234");
// The three error texts are compared verbatim with checkCardNumber's error.
const QString wrongCharacters = QStringLiteral("Die Nummer enthält ungültige Zeichen. Es dürfen nur Zahlen sein.");
const QString wrongPrefix = QStringLiteral("Die Nummer beginnt nicht mit 80756.");
const QString wrongLength = QStringLiteral("Die Nummer enthält nicht 20 Zeichen.");

QList<Orvo::Message*> visibleBoxes()
{
    QList<Orvo::Message*> boxes;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<Orvo::Message*>(window); box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

} // namespace

class TestCardNumber : public QObject
{
    Q_OBJECT

private slots:
    void check_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("error");

        QTest::newRow("valid") << valid << valid << QString();
        // Whitespace around the argument is ignored.
        QTest::newRow("blanks around") << QStringLiteral(" \t") + valid + QStringLiteral(" \n") << valid << QString();
        // Characters before 80756 are skipped, as a card reader may send them.
        QTest::newRow("reader characters before 80756") << QStringLiteral(";%B") + valid << valid << QString();
        // Only 20 characters from 80756 on are read; what follows, even a letter, is ignored.
        QTest::newRow("more than 20 characters, rest unread")
            << valid + QStringLiteral("99x?") << valid << QString();
        // 80756 is found at index 5, and only 15 characters remain from there, so the length check
        // fails on "807560123456789".
        QTest::newRow("80756 not in front")
            << QStringLiteral("12345807560123456789") << QStringLiteral("807560123456789") << wrongLength;
        QTest::newRow("19 digits") << valid.left(19) << valid.left(19) << wrongLength;
        // Without 80756 the number is the whole argument.
        QTest::newRow("no 80756") << QStringLiteral("12345678901234567890") << QStringLiteral("12345678901234567890")
                                  << wrongPrefix;
        // Blanks and hyphens inside count as wrong characters, not as separators.
        QTest::newRow("blank inside") << QStringLiteral("80756 12345678901234") << QStringLiteral("80756 12345678901234")
                                      << wrongCharacters;
        QTest::newRow("hyphen inside") << QStringLiteral("80756-12345678901234") << QStringLiteral("80756-12345678901234")
                                       << wrongCharacters;
        // This argument also lacks 80756, but the character error is reported, so characters are
        // checked first.
        QTest::newRow("letter, wrong prefix too") << QStringLiteral("A1234") << QStringLiteral("A1234")
                                                  << wrongCharacters;
        // A full-width digit is rejected, though Unicode counts it as a digit.
        QTest::newRow("full-width digit")
            << QStringLiteral("8075601234567890123\uFF14") << QStringLiteral("8075601234567890123\uFF14")
            << wrongCharacters;
        // Empty fails the prefix check, not the length check.
        QTest::newRow("empty") << QString() << QString() << wrongPrefix;
        QTest::newRow("umlaut") << QStringLiteral("ä") << QStringLiteral("ä") << wrongCharacters;
    }

    void check()
    {
        QFETCH(QString, argument);
        QFETCH(QString, number);
        QFETCH(QString, error);

        const CardNumberCheck check = checkCardNumber(argument);
        QCOMPARE(check.number, number);
        QCOMPARE(check.error, error);
    }

    void query()
    {
        QCOMPARE(cardQueryUrl(QStringLiteral("cards.example.com:8080"), valid).toString(QUrl::FullyEncoded),
                 QStringLiteral("http://cards.example.com:8080/covercard/servlet/ch.ofac.ca.covercard."
                                "CaValidationHorizontale?type=XML&langue=1&carte=80756012345678901234"
                                "&ReturnType=STPLUS"));
    }

    // A wrong number: one debug line, one error box for 5 s, no query.
    void errorBox_data() { check_data(); }

    void errorBox()
    {
        QFETCH(QString, argument);
        QFETCH(QString, number);
        QFETCH(QString, error);
        // Valid rows send a query, which this test does not cover.
        if (error.isEmpty())
            return; // a valid number sends the query: cardcheck_e2e

        const DebugCapture debug;
        Covercard covercard;
        covercard.setCoverCardData(argument);

        // The debug line quotes the number as checked, not the raw argument.
        QCOMPARE(debug.lines(), QStringList{QStringLiteral("Nummer ist falsch:  \"") + number + QStringLiteral("\" ")});
        const QList<Orvo::Message*> boxes = visibleBoxes();
        QCOMPARE(boxes.size(), 1);
        // The box text is the error behind a "FEHLER: <br><br>" head.
        QCOMPARE(boxes.first()->text(), QStringLiteral("FEHLER: <br><br>") + error);
        for (const QPushButton* button : boxes.first()->findChildren<QPushButton*>())
            QVERIFY(button->isHidden());
        const QList<QTimer*> timers = boxes.first()->findChildren<QTimer*>();
        QVERIFY(std::any_of(timers.cbegin(), timers.cend(), [](const QTimer* timer) {
            return timer->isActive() && timer->isSingleShot() && timer->interval() == 5000;
        }));
        // Any child at all would mean a network manager, and so a query.
        QVERIFY(!covercard.findChild<QObject*>()); // no network manager: no query
    }

    void cleanup()
    {
        // The boxes belong to the desktop widget; each row starts without any.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // The boxes are top-level windows, so deleting the test objects would not remove them.
            if (qobject_cast<Orvo::Message*>(window))
                delete window;
        }
    }
};

QTEST_MAIN(TestCardNumber)
#include "tst_cardnumber.moc"
