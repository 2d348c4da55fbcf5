/*
 * Checks the bytes that a DebugLine becomes once the message handler writes it, which stream each
 * message type goes to, and that logging filter rules do not stop a line. Each bytes row builds a
 * line with DebugLine's stream operators and takes its text(). handlerOutput runs that text
 * through the handler and returns what reached standard output and standard error. writeDebugLine
 * is checked on its own through DebugCapture. The locale codec and the filter rules are
 * process-wide, so each test sets them around one call.
 */
#include "debugcapture.h"
#include "debugline.h"
#include "handleroutput.h"

#include <QLoggingCategory>
#include <QTextCodec>
#include <QUrl>
#include <QtTest>

// Needed so that QtMsgType can be a column of test data and be read back by QFETCH in
// messageTypes.
Q_DECLARE_METATYPE(QtMsgType)

// The bytes of a debug line are read by the program that starts cardcheck.
class TestDebugLine : public QObject
{
    Q_OBJECT

private slots:
    void bytes_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<QByteArray>("written");

        QTest::newRow("literal alone") << (DebugLine() << "replyFinished SSL").text() << QByteArray()
                                       << QByteArray("replyFinished SSL \n");
        // Each streamed item is followed by one blank, strings are quoted, and the handler adds
        // the line feed: "Nummer ist falsch: " plus a blank, then "\"12345\"" plus a blank, then
        // "\n", which leaves two blanks after the colon.
        QTest::newRow("literal and string")
            << (DebugLine() << "Nummer ist falsch: " << QStringLiteral("12345")).text() << QByteArray()
            << QByteArray("Nummer ist falsch:  \"12345\" \n");
        QTest::newRow("integer alone") << (DebugLine() << 0).text() << QByteArray() << QByteArray("0 \n");
        QTest::newRow("negative integer") << (DebugLine() << -99).text() << QByteArray() << QByteArray("-99 \n");
        // A literal, even "\n", is written unquoted with its blank, so a record entry ends in "\n
        // \n": the literal's line feed and blank, then the handler's line feed.
        QTest::newRow("record entry")
            << (DebugLine() << "Client PLZ\t" << QStringLiteral("1234") << "\n").text() << QByteArray()
            << QByteArray("Client PLZ\t \"1234\" \n \n");
        QTest::newRow("quote and backslash unescaped")
            << (DebugLine() << QStringLiteral("a\"b\\c")).text() << QByteArray() << QByteArray("\"a\"b\\c\" \n");
        QTest::newRow("line feed in a value splits the line")
            << (DebugLine() << QStringLiteral("Bahnhof\nstrasse") << 7).text() << QByteArray()
            << QByteArray("\"Bahnhof\nstrasse\" 7 \n");
        QTest::newRow("byte array and literal")
            << (DebugLine() << QByteArray() << "<br><br>").text() << QByteArray() << QByteArray("\"\" <br><br> \n");
        QTest::newRow("umlauts, UTF-8 locale")
            << (DebugLine() << "Client Geschlecht\t" << QStringLiteral("männlich")).text() << QByteArray()
            << QByteArray("Client Geschlecht\t \"m\xc3\xa4nnlich\" \n");
        // The same character becomes the single Latin-1 byte here instead of two UTF-8 bytes, so
        // the written bytes follow the locale codec.
        QTest::newRow("umlauts, Latin-1 locale")
            << (DebugLine() << QStringLiteral("Müller")).text() << QByteArray("ISO-8859-1")
            << QByteArray("\"M\xfcller\" \n");
        // Writing stops at the first NUL and only the line feed follows, so neither the rest nor
        // the closing quote is written.
        QTest::newRow("NUL ends the written line")
            << (DebugLine() << QStringLiteral("ab") + QChar(0) + QStringLiteral("cd")).text() << QByteArray()
            << QByteArray("\"ab\n");
        QTest::newRow("NUL in a byte array ends the written line")
            << (DebugLine() << QByteArray("ab\0cd", 5) << "<br><br>").text() << QByteArray()
            << QByteArray("\"ab\n");
        QTest::newRow("URL in the toolkit's form")
            << (DebugLine() << QUrl(QStringLiteral("http://host/p?carte=1"))).text() << QByteArray()
            << QByteArray("QUrl(\"http://host/p?carte=1\") \n");
    }

    void bytes()
    {
        QFETCH(QString, line);
        QFETCH(QByteArray, codec);
        QFETCH(QByteArray, written);

        // An empty codec column leaves the locale codec as it is, and those rows expect UTF-8.
        if (!codec.isEmpty())
            QTextCodec::setCodecForLocale(QTextCodec::codecForName(codec));
        const HandlerOutput output = handlerOutput(QtDebugMsg, {line});
        // Reset before any QCOMPARE, since a failed comparison returns at once and would leave
        // Latin-1 in place for the later rows.
        QTextCodec::setCodecForLocale(nullptr);
        QCOMPARE(output.standardOutput, written);
        QCOMPARE(output.standardError, QByteArray());
    }

    void messageTypes_data()
    {
        QTest::addColumn<QtMsgType>("type");
        QTest::addColumn<QByteArray>("standardOutput");
        QTest::addColumn<QByteArray>("standardError");

        // Only debug messages go to standard output, without a prefix. Warnings and critical
        // messages go to standard error with their kind as a prefix. Info messages are not written
        // at all.
        QTest::newRow("debug") << QtDebugMsg << QByteArray("x\n") << QByteArray();
        QTest::newRow("warning") << QtWarningMsg << QByteArray() << QByteArray("Warning: x\n");
        QTest::newRow("critical") << QtCriticalMsg << QByteArray() << QByteArray("Critical: x\n");
        QTest::newRow("info is not written") << QtInfoMsg << QByteArray() << QByteArray();
    }

    void messageTypes()
    {
        QFETCH(QtMsgType, type);
        QFETCH(QByteArray, standardOutput);
        QFETCH(QByteArray, standardError);

        const HandlerOutput output = handlerOutput(type, {QStringLiteral("x")});
        QCOMPARE(output.standardOutput, standardOutput);
        QCOMPARE(output.standardError, standardError);
    }

    void reachesTheHandlerUnchanged_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::newRow("no rules") << QString();
        // Rules that turn off debug messages, or every kind of message, must not keep the line
        // from the handler.
        QTest::newRow("every debug message off") << QStringLiteral("*.debug=false");
        QTest::newRow("everything off") << QStringLiteral("*=false");
    }

    void reachesTheHandlerUnchanged()
    {
        QFETCH(QString, rules);

        const DebugLine line = DebugLine() << "Nummer ist falsch: " << QStringLiteral("a\"\n\tb");
        QLoggingCategory::setFilterRules(rules);
        const DebugCapture debug;
        writeDebugLine(line);
        QLoggingCategory::setFilterRules(QString());
        // The captured text keeps the quote, line feed and tab raw and ends in the last item's
        // blank, with no line feed, because only the handler's output adds one.
        QCOMPARE(debug.lines(), QStringList{QStringLiteral("Nummer ist falsch:  \"a\"\n\tb\" ")});
    }
};

QTEST_GUILESS_MAIN(TestDebugLine)
#include "tst_debugline.moc"
