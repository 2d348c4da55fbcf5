/*
 * Pins how message texts are read for their control tags, without showing any box. readMessageTags
 * yields an icon, an optional show interval, a window title, and the modal and question flags.
 * isQuestionText and closesOnFocusLoss each answer one question about the same text. Each test
 * pairs a data table of texts with expected values, and tag names match in any case but only
 * inside angle brackets.
 */
#include "messagetags.h"

#include <QtTest>

using Orvo::MessageTags;
using Orvo::readMessageTags;

// addColumn and QFETCH can carry the enum in a column only once it is declared as a metatype.
Q_DECLARE_METATYPE(QMessageBox::Icon)

class TestMessageTags : public QObject
{
    Q_OBJECT

private slots:
    void icon_data();
    void icon();
    void interval_data();
    void interval();
    void title_data();
    void title();
    void modality_data();
    void modality();
    void focusLoss_data();
    void focusLoss();
};

void TestMessageTags::icon_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QMessageBox::Icon>("icon");

    QTest::newRow("no tag") << "FEHLER: <br><br>Karte gesperrt" << QMessageBox::NoIcon;
    // Both info and the spelling infomation give the Information icon, but information sets no
    // icon, even though it does close on focus loss.
    QTest::newRow("info") << "<info>Hinweis" << QMessageBox::Information;
    QTest::newRow("infomation") << "Hinweis<infomation>" << QMessageBox::Information;
    QTest::newRow("information is no icon tag") << "<information>Hinweis" << QMessageBox::NoIcon;
    QTest::newRow("warn") << "<warn>" << QMessageBox::Warning;
    QTest::newRow("warning") << "x<warning>y" << QMessageBox::Warning;
    QTest::newRow("critic") << "<critic>" << QMessageBox::Critical;
    QTest::newRow("critical") << "<critical>" << QMessageBox::Critical;
    QTest::newRow("question") << "<question>" << QMessageBox::Question;
    QTest::newRow("capitals") << "<WARNING>Achtung" << QMessageBox::Warning;
    QTest::newRow("mixed case question") << "<Question>" << QMessageBox::Question;
    // Priority is fixed rather than positional: question beats critical, critical beats warning
    // and warning beats info, whichever tag comes first.
    QTest::newRow("info before critical") << "<info><critical>" << QMessageBox::Critical;
    QTest::newRow("critical before info") << "<critical><info>" << QMessageBox::Critical;
    QTest::newRow("warning over info") << "<warn>x<info>" << QMessageBox::Warning;
    QTest::newRow("critical over warning") << "<warning><critic>" << QMessageBox::Critical;
    QTest::newRow("question over warning") << "<warning><question>" << QMessageBox::Question;
    QTest::newRow("question over critical") << "<question><critical>" << QMessageBox::Question;
    QTest::newRow("tag needs its brackets") << "info warning" << QMessageBox::NoIcon;
}

void TestMessageTags::icon()
{
    QFETCH(QString, text);
    QFETCH(QMessageBox::Icon, icon);
    QCOMPARE(readMessageTags(text).icon, icon);
}

void TestMessageTags::interval_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("interval");

    QTest::newRow("none") << "Bitte warten" << false << 0;
    QTest::newRow("alone") << "<5000>" << true << 5000;
    QTest::newRow("inside text") << "Karte<8000> gesperrt" << true << 8000;
    // Only digits between the brackets count, and the first such tag wins.
    QTest::newRow("first of two wins") << "<3000> und <9000>" << true << 3000;
    QTest::newRow("leading zeros") << "<0042>" << true << 42;
    QTest::newRow("zero") << "<0>" << true << 0;
    QTest::newRow("sign is no interval") << "<-5000>" << false << 0;
    QTest::newRow("blank is no interval") << "< 5000>" << false << 0;
    QTest::newRow("empty brackets") << "<>" << false << 0;
    QTest::newRow("no closing bracket") << "<5000" << false << 0;
    // A number too big for int is still reported as found, but with the value 0.
    QTest::newRow("too large for int gives 0") << "<99999999999>" << true << 0;
    // Other tags, including a title, may come before the interval; HTML tags such as <br> and <b>
    // are not intervals.
    QTest::newRow("other tags before") << "<info><title:x><250>" << true << 250;
    QTest::newRow("html tag is none") << "<br><b>5</b>" << false << 0;
}

void TestMessageTags::interval()
{
    QFETCH(QString, text);
    QFETCH(bool, found);
    QFETCH(int, interval);
    const MessageTags tags = readMessageTags(text);
    QCOMPARE(tags.showInterval.has_value(), found);
    if (found)
        QCOMPARE(*tags.showInterval, interval);
}

void TestMessageTags::title_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");

    // Meldung is the title when the text has no title tag.
    QTest::newRow("no tag") << "Text" << "Meldung";
    QTest::newRow("tag") << "<title:Kartenabfrage>Bitte warten" << "Kartenabfrage";
    QTest::newRow("keeps the case of the title") << "x<title:HIN Client>" << "HIN Client";
    // The title runs from after the colon to the first closing bracket, keeps its case and may
    // span line breaks.
    QTest::newRow("ends at the first bracket") << "<title:Fehler>Text<br>" << "Fehler";
    QTest::newRow("capitals in the tag") << "<TITLE:Achtung>" << "Achtung";
    QTest::newRow("mixed case tag") << "<Title:Achtung>" << "Achtung";
    QTest::newRow("empty title alone") << "<title:>" << "Meldung";
    QTest::newRow("empty title, later bracket") << "<title:>Text<br>" << "";
    QTest::newRow("no closing bracket") << "<title:Fehler" << "Meldung";
    QTest::newRow("one character") << "<title:x>" << "x";
    QTest::newRow("first tag counts") << "<title:Eins><title:Zwei>" << "Eins";
    // The lower-case tag is searched first; a tag in another case counts only when no closed
    // lower-case tag exists.
    QTest::newRow("a lower-case tag counts before one in capitals") << "<TITLE:Eins><title:Zwei>" << "Zwei";
    QTest::newRow("capitals without a closed lower-case tag") << "<TITLE:Eins><title:" << "Eins";
    QTest::newRow("umlaut") << QString::fromUtf8("<title:Prüfung>") << QString::fromUtf8("Prüfung");
    QTest::newRow("spans a line break") << "<title:A\nB>" << "A\nB";
}

void TestMessageTags::title()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QCOMPARE(readMessageTags(text).windowTitle, title);
}

void TestMessageTags::modality_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("modal");
    QTest::addColumn<bool>("question");

    QTest::newRow("plain") << "Text" << false << false;
    QTest::newRow("modal") << "<modal>Text" << true << false;
    QTest::newRow("modal in capitals") << "Text<MODAL>" << true << false;
    // A question is always modal as well, and isQuestionText agrees with the question flag.
    QTest::newRow("question") << "<question>Weiter?" << true << true;
    QTest::newRow("question in capitals") << "<QUESTION>Weiter?" << true << true;
    QTest::newRow("both") << "<modal><question>" << true << true;
    QTest::newRow("without brackets") << "modal question" << false << false;
}

void TestMessageTags::modality()
{
    QFETCH(QString, text);
    QFETCH(bool, modal);
    QFETCH(bool, question);
    const MessageTags tags = readMessageTags(text);
    QCOMPARE(tags.modal, modal);
    QCOMPARE(tags.question, question);
    QCOMPARE(Orvo::isQuestionText(text), question);
}

void TestMessageTags::focusLoss_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("closes");

    QTest::newRow("plain") << "Text" << false;
    QTest::newRow("info") << "<info>Text" << true;
    QTest::newRow("information") << "Text<information>" << true;
    QTest::newRow("capitals") << "<INFO>" << true;
    // Only info and information close on focus loss; infomation, which does give the Information
    // icon, does not.
    QTest::newRow("infomation does not close") << "<infomation>" << false;
    QTest::newRow("warning does not close") << "<warning>" << false;
}

void TestMessageTags::focusLoss()
{
    QFETCH(QString, text);
    QFETCH(bool, closes);
    QCOMPARE(Orvo::closesOnFocusLoss(text), closes);
}

// No QApplication is created, so these functions must work without any GUI object.
QTEST_APPLESS_MAIN(TestMessageTags)
#include "tst_messagetags.moc"
