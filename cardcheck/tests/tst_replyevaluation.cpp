/*
 * Checks how a reply of the card service becomes an outcome. An outcome holds standard output
 * lines for the card record, a message for the box with its lifetime, and whether to quit.
 * evaluateReply scans the raw reply bytes for status attributes and error words, and for status 0
 * it builds twelve record lines from the reply's elements. networkErrorOutcome and
 * undecidedReplyOutcome build the outcomes for a failed request and for an unrecognised reply.
 * Expected output is compared through standardOutputOf, which turns the debug lines into the bytes
 * written to standard output.
 */
#include "handleroutput.h"
#include "replyevaluation.h"

#include <QtTest>

namespace {

// Passed to evaluateReply as the status value that means a blocked card.
const QString blocked = QStringLiteral("14");

// A reply of the service for a known card, with every value of the record.
const QByteArray sample = R"(<?xml version="1.0" encoding="UTF-8"?>
<covercard statut="0">
 <ofac-id> 0012300 </ofac-id>
 <agency id="7" nom="Muster Kasse">Muster Kasse AG</agency>
 <client assure-id="123.45.678" sex="1" cardholderIdentifier="7561234567897">
  <last-name>MÜLLER</last-name>
  <first-name>HANS-PETER</first-name>
  <birth-date>1970-01-31</birth-date>
  <street> Bahnhofstrasse 1</street>
  <zip>8000</zip>
  <city>Zürich</city>
  <country>CH</country>
 </client>
</covercard>
)";

// Each entry is a label, a tab, the value in quotes, then blank, line feed, blank, line feed. The
// values show the conversions: the ofac-id trimmed and stripped of leading and trailing zeros,
// names in mixed case, the date dotted, sex 1 as männlich, and the 13 digits grouped 3.4.4.2.
const QByteArray sampleRecord = "Ofac ID\t \"123\" \n \n"
                                "Versicherer Name\t \"Muster Kasse\" \n \n"
                                "Client Name\t \"M\xc3\xbcller\" \n \n"
                                "Client Vorname\t \"Hans-Peter\" \n \n"
                                "Client Geburtsdatum\t \"31.01.1970\" \n \n"
                                "Client Strasse\t \" Bahnhofstrasse 1\" \n \n"
                                "Client PLZ\t \"8000\" \n \n"
                                "Client Ort\t \"Z\xc3\xbcrich\" \n \n"
                                "Client Staat\t \"CH\" \n \n"
                                "Client Vers.Nr\t \"123.45.678\" \n \n"
                                "Client Geschlecht\t \"m\xc3\xa4nnlich\" \n \n"
                                "Client AHV\t \"756.1234.5678.97\" \n \n";

QByteArray withStatus(const char* status)
{
    // Swaps only the status attribute, so the rest of the record stays as in the sample.
    return QByteArray(sample).replace("statut=\"0\"", status);
}

QByteArray sampleWith(const QByteArray& before, const QByteArray& after)
{
    // QByteArray::replace changes every occurrence, and each row picks a string that occurs once
    // in the sample.
    return QByteArray(sample).replace(before, after);
}

} // namespace

class TestReplyEvaluation : public QObject
{
    Q_OBJECT

private slots:
    void outcome_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("standardOutput");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("quit");

        // Rows without a box expect a lifetime of 0; rows with a box expect 8000.
        const QByteArray none;
        const QString noBox;
        QTest::newRow("status 0: the record") << sample << sampleRecord << noBox << true;
        QTest::newRow("status 60") << withStatus("statut=\"60\"") << none
                                   << QStringLiteral("Versicherter unbekannt.") << false;
        QTest::newRow("status 67") << withStatus("statut=\"67\"") << none
                                   << QStringLiteral("Anwendungsproblem. Ev. Lesefehler.") << false;
        QTest::newRow("blocked card") << withStatus("statut=\"14\"") << none << QStringLiteral("Karte gesperrt.")
                                      << false;
        // Status priority is fixed whatever the order in the reply: 60 beats 67, 67 beats the
        // blocked status, and the blocked status beats the error words; 60 wins even beside status
        // 0.
        QTest::newRow("60 before 67") << withStatus("statut=\"67\" statut=\"60\"") << none
                                      << QStringLiteral("Versicherter unbekannt.") << false;
        QTest::newRow("60 beside 0") << sample + "<x statut=\"60\"/>" << none
                                     << QStringLiteral("Versicherter unbekannt.") << false;
        QTest::newRow("67 before the blocked status") << withStatus("statut=\"14\" statut=\"67\"") << none
                                                      << QStringLiteral("Anwendungsproblem. Ev. Lesefehler.") << false;
        QTest::newRow("blocked before not found") << withStatus("statut=\"14\"") + "error not found" << none
                                                  << QStringLiteral("Karte gesperrt.") << false;
        // Error and not found, both matched in any case, give the server message even beside
        // status 0; not found alone still yields the record.
        QTest::newRow("Error and Not Found beside status 0") << sample + "<!-- Not Found -->ErRoR" << none
                                                             << QStringLiteral("Server meldet: nicht gefunden. URL falsch?")
                                                             << false;
        QTest::newRow("not found without error: the record") << sample + "<!-- not found -->" << sampleRecord
                                                             << noBox << true;
        // Only the exact attribute statut="0" counts. 00, single quotes, capitals or an empty
        // reply leave the outcome undecided, with no box and no quit.
        QTest::newRow("status 00: undecided") << withStatus("statut=\"00\"") << none << noBox << false;
        QTest::newRow("single quotes: undecided") << withStatus("statut='0'") << none << noBox << false;
        QTest::newRow("upper case: undecided") << withStatus("STATUT=\"0\"") << none << noBox << false;
        QTest::newRow("empty reply: undecided") << QByteArray() << none << noBox << false;
        // The scan stops at a NUL byte, so a status after it is not seen and the record from
        // before it is written.
        QTest::newRow("status 60 after a NUL byte is not seen")
            << sample + QByteArray(1, '\0') + "<x statut=\"60\"/>" << sampleRecord << noBox << true;
        // With none of the elements present, the ofac-id holds text cut from the reply itself, the
        // other values are empty and a missing sex gives weiblich.
        QTest::newRow("no ofac-id, agency or client")
            << QByteArray("<r statut=\"0\"/>")
            << QByteArray("Ofac ID\t \"t=\"0\"/>\" \n \n"
                          "Versicherer Name\t \"\" \n \n"
                          "Client Name\t \"\" \n \n"
                          "Client Vorname\t \"\" \n \n"
                          "Client Geburtsdatum\t \"\" \n \n"
                          "Client Strasse\t \"\" \n \n"
                          "Client PLZ\t \"\" \n \n"
                          "Client Ort\t \"\" \n \n"
                          "Client Staat\t \"\" \n \n"
                          "Client Vers.Nr\t \"\" \n \n"
                          "Client Geschlecht\t \"weiblich\" \n \n"
                          "Client AHV\t \"\" \n \n")
            << noBox << true;
    }

    void outcome()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, standardOutput);
        QFETCH(QString, box);
        QFETCH(bool, quit);

        const ReplyOutcome outcome = evaluateReply(body, blocked);
        QCOMPARE(standardOutputOf(outcome.debugLines), standardOutput);
        QCOMPARE(outcome.boxMessage, box);
        // The lifetime follows from whether there is a box: 8000 ms or 0.
        QCOMPARE(outcome.boxLifetime, box.isEmpty() ? 0 : 8000);
        QCOMPARE(outcome.quit, quit);
        // isUndecided must be true exactly when there is neither a box nor a quit.
        QCOMPARE(outcome.isUndecided(), box.isEmpty() && !quit);
    }

    // One entry of the record, from the sample reply with one change.
    void entry_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QByteArray>("line");

        // Zeros alone strip to an empty value, and a run of 131072 zeros before 12300 still strips
        // to 123.
        QTest::newRow("ofac-id zeros only") << sampleWith(" 0012300 ", "000") << 0 << QByteArray("Ofac ID\t \"\" \n \n");
        QTest::newRow("ofac-id after a long run of zeros")
            << sampleWith(" 0012300 ", QByteArray(131072, '0') + "12300") << 0 << QByteArray("Ofac ID\t \"123\" \n \n");
        QTest::newRow("ofac-id inner zeros stay") << sampleWith(" 0012300 ", "1002") << 0
                                                  << QByteArray("Ofac ID\t \"1002\" \n \n");
        // The agency name is the text after nom= up to the tag's closing bracket with the quotes
        // removed, so a later attribute joins the name as id=7.
        QTest::newRow("agency with an attribute after the name")
            << sampleWith("id=\"7\" nom=\"Muster Kasse\"", "nom=\"Muster Kasse\" id=\"7\"") << 1
            << QByteArray("Versicherer Name\t \"Muster Kasse id=7\" \n \n");
        // A name keeps its first letter, lower-cases the rest and capitalises only the letter
        // after the first hyphen: MUSTER-BEISPIEL-PROBE becomes Muster-Beispiel-probe. Lower-case
        // input is never raised.
        QTest::newRow("name in capitals") << sampleWith("MÜLLER", "MUSTER") << 2
                                          << QByteArray("Client Name\t \"Muster\" \n \n");
        QTest::newRow("double name") << sampleWith("MÜLLER", "MUSTER-BEISPIEL") << 2
                                     << QByteArray("Client Name\t \"Muster-Beispiel\" \n \n");
        QTest::newRow("only the first hyphen starts a part") << sampleWith("MÜLLER", "MUSTER-BEISPIEL-PROBE") << 2
                                                             << QByteArray("Client Name\t \"Muster-Beispiel-probe\" \n \n");
        QTest::newRow("nothing is upper-cased") << sampleWith("MÜLLER", "muster") << 2
                                                << QByteArray("Client Name\t \"muster\" \n \n");
        // A date already dotted stays as it is, while 1970-01-31 becomes 31.01.1970.
        QTest::newRow("dotted date stays") << sampleWith("1970-01-31", "31.01.1970") << 4
                                           << QByteArray("Client Geburtsdatum\t \"31.01.1970\" \n \n");
        // A line feed stays inside the quotes, and bytes that are not valid UTF-8 become U+FFFD.
        QTest::newRow("line feed in a value") << sampleWith("Zürich", "Z\nrich") << 7
                                              << QByteArray("Client Ort\t \"Z\nrich\" \n \n");
        QTest::newRow("invalid UTF-8 becomes a replacement character") << sampleWith("Zürich", "Z\xfcrich") << 7
                                                                       << QByteArray("Client Ort\t \"Z\xef\xbf\xbdrich\" \n \n");
        // Without a zip element, the zip value is read from position 4 of the client element's
        // text, as this row pins.
        QTest::newRow("no zip: the client text from position 4")
            << QByteArray("<r statut=\"0\"><client sex=\"1\"><city>Bern</city></client></r>") << 6
            << QByteArray("Client PLZ\t \"ent sex=\"1\"><city>Bern</city>\" \n \n");
        // When the first end tag lies before the start tag, the value runs on to the end of the
        // client text.
        QTest::newRow("end tag also before the start tag: the first end tag counts")
            << sampleWith("<city>Zürich</city>", "</city><city>Zürich</city>") << 7
            << QByteArray("Client Ort\t \"Z\xc3\xbcrich</city>\n  <country>CH</country>\n \" \n \n");
        QTest::newRow("client end tag before its start: the client text runs to the end")
            << QByteArray("<r statut=\"0\"></client><client sex=\"1\"><city>Bern</city></client></r>") << 6
            << QByteArray("Client PLZ\t \"ent sex=\"1\"><city>Bern</city></client></r>\" \n \n");
        QTest::newRow("agency end tag before its start: the agency text runs to the end")
            << QByteArray("<r statut=\"0\"></agency><agency id=\"7\"></agency><k nom=\"Kasse\"/></r>") << 1
            << QByteArray("Versicherer Name\t \"Kasse/\" \n \n");
        // A closing bracket between the agency start tag and nom= does not stop the name lookup.
        QTest::newRow("agency with a > before nom=")
            << sampleWith("<agency id=\"7\" nom=", "<agency id=\"7\"><n nom=") << 1
            << QByteArray("Versicherer Name\t \"Muster Kasse\" \n \n");
        // Without assure-id, the number is read from position 10 of the client text up to a quote.
        QTest::newRow("no assure-id: the client text from position 10 to a quote")
            << sampleWith("assure-id=\"123.45.678\" ", "") << 9 << QByteArray("Client Vers.Nr\t \"x=\" \n \n");
        // Only sex exactly 1 gives männlich; 2, a blank before 1, or an empty value all give
        // weiblich.
        QTest::newRow("sex 2") << sampleWith("sex=\"1\"", "sex=\"2\"") << 10
                               << QByteArray("Client Geschlecht\t \"weiblich\" \n \n");
        QTest::newRow("sex blank 1") << sampleWith("sex=\"1\"", "sex=\" 1\"") << 10
                                     << QByteArray("Client Geschlecht\t \"weiblich\" \n \n");
        QTest::newRow("sex empty") << sampleWith("sex=\"1\"", "sex=\"\"") << 10
                                   << QByteArray("Client Geschlecht\t \"weiblich\" \n \n");
        // The value is trimmed, then 13 digits starting with 756 are grouped 3.4.4.2. A
        // 13-character value with dots stays unchanged, and any other length or prefix gives an
        // empty value.
        QTest::newRow("AHV with blanks around")
            << sampleWith("\"7561234567897\"", "\" 7561234567897 \"") << 11
            << QByteArray("Client AHV\t \"756.1234.5678.97\" \n \n");
        QTest::newRow("AHV already dotted: too long") << sampleWith("7561234567897", "756.1234.5678.97") << 11
                                                      << QByteArray("Client AHV\t \"\" \n \n");
        QTest::newRow("AHV 13 characters with dots stays") << sampleWith("7561234567897", "756.12345.678") << 11
                                                           << QByteArray("Client AHV\t \"756.12345.678\" \n \n");
        QTest::newRow("AHV not 756") << sampleWith("7561234567897", "7461234567897") << 11
                                     << QByteArray("Client AHV\t \"\" \n \n");
        QTest::newRow("AHV 756 and nine digits") << sampleWith("7561234567897", "756123456789") << 11
                                                 << QByteArray("Client AHV\t \"\" \n \n");
    }

    void entry()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, entry);
        QFETCH(QByteArray, line);

        const ReplyOutcome outcome = evaluateReply(body, blocked);
        // Every row here is a status 0 reply, so the outcome quits and carries all twelve entries.
        QVERIFY(outcome.quit);
        QCOMPARE(outcome.debugLines.size(), 12);
        // entry indexes the twelve lines in the order of sampleRecord.
        QCOMPARE(standardOutputOf({outcome.debugLines.at(entry)}), line);
    }

    void networkError_data()
    {
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<QString>("boxText");

        // A plain error text from the network toolkit passes to the box unchanged.
        QTest::newRow("toolkit's text") << QStringLiteral("Connection refused") << QStringLiteral("Connection refused");
        // An HTTP error's text ends with the server's reason phrase.
        const QString head = QStringLiteral("Error transferring http://h/ - server replied: ");
        // In the box, <, >, & and double quotes become entities, so a server's reason phrase shows
        // literally and sets none of the box's tags.
        QTest::newRow("rich text") << head + QStringLiteral("<table><tr><td>x</td></tr></table> & <img src=\"/x\">")
                                   << head + QStringLiteral("&lt;table&gt;&lt;tr&gt;&lt;td&gt;x&lt;/td&gt;&lt;/tr&gt;"
                                                            "&lt;/table&gt; &amp; &lt;img src=&quot;/x&quot;&gt;");
        QTest::newRow("the box's own tags")
            << head + QStringLiteral("<modal><question><title:x><40><info>")
            << head + QStringLiteral("&lt;modal&gt;&lt;question&gt;&lt;title:x&gt;&lt;40&gt;&lt;info&gt;");
    }

    // The box shows the error text as plain text; the line has it as it is.
    void networkError()
    {
        QFETCH(QString, errorText);
        QFETCH(QString, boxText);

        const ReplyOutcome outcome = networkErrorOutcome(errorText);
        // The debug output is one line: the raw text in quotes, a blank and a line feed.
        QCOMPARE(standardOutputOf(outcome.debugLines), QByteArray('"' + errorText.toUtf8() + "\" \n"));
        QCOMPARE(outcome.boxMessage, boxText + QStringLiteral("<br><br>Ist der HIN Client gestartet ?"
                                                              "<br>Sind Sie angemeldet bei HIN ?"));
        // A network error keeps the box up for 30000 ms and does not quit.
        QCOMPARE(outcome.boxLifetime, 30000);
        QVERIFY(!outcome.quit);
    }

    void undecidedReply()
    {
        // The HTTP status appears in both the output line and the box text.
        const ReplyOutcome outcome = undecidedReplyOutcome(204);
        QCOMPARE(standardOutputOf(outcome.debugLines), QByteArray("\"Unrecognised reply (HTTP status 204)\" \n"));
        QCOMPARE(outcome.boxMessage, QStringLiteral("Unrecognised reply (HTTP status 204)<br><br>Ist der HIN Client "
                                                    "gestartet ?<br>Sind Sie angemeldet bei HIN ?"));
        QCOMPARE(outcome.boxLifetime, 30000);
        QVERIFY(!outcome.quit);
    }
};

// Runs with a QCoreApplication only, since evaluation needs no widgets.
QTEST_GUILESS_MAIN(TestReplyEvaluation)
#include "tst_replyevaluation.moc"
