/*
 * Checks MessageMarkup::withinBounds against a table of messages, each paired with whether its
 * markup should stay within bounds. The rows put the limits at 32 levels of nesting and 10,000
 * tags. They show that depth is counted as the parser builds elements: what it closes by itself,
 * empty elements, self-closed tags, comments and stray end tags add no depth, while end tags
 * hidden in quotes or attributes close nothing. withinBounds runs once for each row.
 */
#include "messagemarkup.h"

#include <QTest>

class TestMessageMarkup : public QObject
{
    Q_OBJECT

private slots:
    void withinBounds_data();
    void withinBounds();
};

void TestMessageMarkup::withinBounds_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("within");

    // Builds levels copies of open, an x, then levels copies of close: nested("<div>", "</div>",
    // 2) gives "<div><div>x</div></div>".
    auto nested = [](const char *open, const char *close, int levels) {
        return QString(open).repeated(levels) + "x" + QString(close).repeated(levels);
    };

    QTest::newRow("plain text") << "Neue Version 2.05 ist bereit." << true;
    QTest::newRow("32 levels") << nested("<div>", "</div>", 32) << true;
    QTest::newRow("33 levels") << nested("<div>", "</div>", 33) << false;
    QTest::newRow("33 levels, never closed") << QString("<b>").repeated(33) << false;
    // 5,000 copies of "<b>x</b>" hold 10,000 tags, one opening and one closing each, so the "<br>"
    // added in the next row makes 10,001 and crosses the limit.
    QTest::newRow("10,000 tags") << QString("<b>x</b>").repeated(5000) << true;
    QTest::newRow("10,001 tags") << QString("<b>x</b>").repeated(5000) + "<br>" << false;
    QTest::newRow("2,000,000 breaks") << QString("<br>").repeated(2000000) << false;
    QTest::newRow("tags without a name count too") << QString("< >").repeated(10001) << false;
    // A '<' opens a tag only up to a '>', and this string has none, so 10,001 repeats add no tags.
    QTest::newRow("a tag runs to its '>'") << QString("a < b ").repeated(10001) << true;
    QTest::newRow("deep tables") << QString("<table><tr><td>").repeated(6000) << false;
    // Each repeat opens three elements, so 11 repeats reach 33 levels and 10 reach 30, either side
    // of the 32-level limit.
    QTest::newRow("11 tables, 33 levels") << QString("<table><tr><td>").repeated(11) << false;
    QTest::newRow("10 tables, 30 levels") << QString("<table><tr><td>").repeated(10) << true;
    QTest::newRow("deep lists") << QString("<ul><li>").repeated(17) << false;

    // What the parser closes by itself is not counted as nesting.
    QTest::newRow("unclosed list items are siblings") << "<ul>" + QString("<li>Punkt").repeated(100) + "</ul>" << true;
    QTest::newRow("unclosed paragraphs are siblings") << QString("<p>Absatz").repeated(100) << true;
    QTest::newRow("unclosed cells and rows are siblings")
        << "<table>" + QString("<tr><td>a<td>b<th>c").repeated(100) + "</table>" << true;
    QTest::newRow("empty elements and closed tags hold nothing")
        << QString("<br><img src=\"a.png\"><hr><meta name=x><div/><span />").repeated(40) << true;
    QTest::newRow("an end tag closes what its element holds")
        << QString("<div><b><i>x</div>").repeated(40) << true;
    // The stray "</div>" closes none of the opened <b> elements, so 33 of them exceed 32 levels.
    QTest::newRow("an end tag without its element is ignored") << QString("</div><b>").repeated(33) << false;
    QTest::newRow("comments are no elements") << QString("<!-- <div><div> -->").repeated(40) << true;
    QTest::newRow("end tag names in any case") << QString("<DIV>x</div>").repeated(40) << true;

    // Markup that hides tags from a simple reader, not from the parser.
    QTest::newRow("end tags inside quoted attributes close nothing")
        << QString("<div title=\"</div>\">").repeated(33) << false;
    QTest::newRow("end tags inside single quotes close nothing")
        << QString("<div title='</div>'>").repeated(33) << false;
    QTest::newRow("a '<' inside a tag belongs to it") << QString("<div a <i>x").repeated(33) << false;
    QTest::newRow("a slash inside that '<' closes the element") << QString("<div a </div>").repeated(40) << true;
    QTest::newRow("a slash inside a value does not close the element")
        << QString("<div x=a/b>").repeated(33) << false;
    QTest::newRow("a slash after the attributes closes the element")
        << QString("<div x=a/>").repeated(40) << true;
    QTest::newRow("a quoted name is a name") << QString("<\"div\">").repeated(33) << false;
    // Expected false at only 32 repeats: each cell outside a row is given its own table and row,
    // so the depth grows by more than one per repeat.
    QTest::newRow("cells outside a row get a table and a row each")
        << QString("<td/></tr>").repeated(32) << false;
}

void TestMessageMarkup::withinBounds()
{
    QFETCH(QString, message);
    QFETCH(bool, within);
    QCOMPARE(MessageMarkup::withinBounds(message), within);
}

QTEST_APPLESS_MAIN(TestMessageMarkup)
#include "tst_messagemarkup.moc"
