/*
 * Data-driven QtTest cases for MessageSelector, which picks the notice to show from a text of
 * blocks closed by [END], keeps a show counter per dated notice as a file in a messages/ folder,
 * and fills placeholders. Each selection row builds a temporary root with messages/ inside and
 * writes the starting counters as files. It then runs removeStaleCounters and select on the same
 * file text and compares the chosen text, the reported type, the nothing-to-show flag, the counter
 * files and the whole tree under root. Other slots repeat runs over several days, make counter
 * writes fail, or put links, FIFOs, device nodes or decoy folders where counters go. The static
 * blocks and fillPlaceholders are also called directly.
 */
#include "messageselector.h"
#include "nofilegrowth.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>


// Show counters are given and compared as "name=content", sorted by name.
using Counters = QStringList;
// Registers the list types used as test-data columns with the meta-type system, which
// QTest::addColumn and QFETCH need to carry them.
Q_DECLARE_METATYPE(Counters)
Q_DECLARE_METATYPE(QList<Counters>)

namespace {

// Default today for the selection rows; its day written as yyyyMMdd, 20080101, equals the
// first-day field of most dated headers below, so those notices are due.
const QDate newYear(2008, 1, 1);

// Creates one file in dir per entry, named by the text before the first '=' and holding the
// Latin-1 bytes after it. dir must end in a separator because the name is appended directly. A
// failing QVERIFY here records the failure and returns from this helper only.
void writeCounters(const QString &dir, const Counters &counters)
{
    for (const QString &counter : counters) {
        const int eq = counter.indexOf(QLatin1Char('='));
        QFile file(dir + counter.left(eq));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(counter.mid(eq + 1).toLatin1());
    }
}

// Turns each regular file in dir back into the "name=content" form that writeCounters takes,
// sorted by name with subfolders left out, so a whole folder is checked with one QCOMPARE; files
// that fail to open are skipped.
Counters readCounters(const QString &dir)
{
    Counters counters;
    for (const QString &name : QDir(dir).entryList(QDir::Files, QDir::Name)) {
        QFile file(dir + name);
        if (file.open(QIODevice::ReadOnly))
            counters << name + QLatin1Char('=') + QString::fromLatin1(file.readAll());
    }
    return counters;
}

} // namespace

// Each slot ending in _data fills the rows that QtTest feeds to the slot of the same name; the
// other slots take no data.
class TestMessageSelector : public QObject
{
    Q_OBJECT

private slots:
    void selection_data();
    void selection();
    void showLimitOverRuns_data();
    void showLimitOverRuns();
    void cleanUpTakesOnlyCounters();
    void failedCounterWriteKeepsOldCount();
    void counterLinkIsReplaced();
    void counterReadAsWhatItIs_data();
    void counterReadAsWhatItIs();
    void counterNamesStayInFolder_data();
    void counterNamesStayInFolder();
    void blocks_data();
    void blocks();
    void placeholders_data();
    void placeholders();
};

// Columns hold the settings passed to select, the notice file text, the day the selector treats as
// today and the counters present before the run. They then hold the expected text, reported type,
// counters afterwards and nothing-to-show flag.
void TestMessageSelector::selection_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QStringList>("userData");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<Counters>("countersBefore");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QString>("expectedType");
    QTest::addColumn<Counters>("countersAfter");
    QTest::addColumn<bool>("nothingToShow");

    const QStringList noFields;
    const Counters none;

    // Update notices
    QTest::newRow("newer version") << "standard" << "2.04" << "" << noFields << "[mac][2.05]text[END]"
                                   << newYear << none << "text" << "standard" << none << false;
    // Equal versions show nothing: only a block whose version is greater than the installed one
    // qualifies.
    QTest::newRow("same version is not newer") << "standard" << "2.05" << "" << noFields << "[mac][2.05]text[END]"
                                               << newYear << none << "" << "standard" << none << true;
    // Versions compare as numbers once the dots are dropped: 2.1 becomes 21 and 2.05 becomes 205,
    // so 21 is not newer.
    QTest::newRow("dots removed: 2.1 is not newer than 2.05")
        << "standard" << "2.05" << "" << noFields << "[mac][2.1]text[END]" << newYear << none << ""
        << "standard" << none << true;
    // Likewise 2.10 becomes 210, which is greater than 205, so this block qualifies.
    QTest::newRow("dots removed: 2.10 is newer than 2.05")
        << "standard" << "2.05" << "" << noFields << "[mac][2.10]text[END]" << newYear << none << "text"
        << "standard" << none << false;
    // An installed version given as empty compares as 0, so block version 1 is newer.
    QTest::newRow("empty installed version counts as 0")
        << "standard" << "" << "" << noFields << "[mac][1]text[END]" << newYear << none << "text" << "standard"
        << none << false;
    // Blocks are tried in file order, and the first qualifying one wins even though a later block
    // has a higher version.
    QTest::newRow("first newer block wins") << "standard" << "2.04" << "" << noFields
                                            << "[mac][2.05]first[END][mac][3.00]second[END]" << newYear << none
                                            << "first" << "standard" << none << false;
    // Only [mac] blocks count as update notices here; the [windows] block is skipped despite its
    // higher version.
    QTest::newRow("other platforms passed over")
        << "standard" << "2.04" << "" << noFields << "[windows][9.99]win[END]\n[mac][2.05]mac text[END]"
        << newYear << none << "mac text" << "standard" << none << false;
    // The header still parses with blanks around its fields; of the text's own blanks, "   text "
    // is expected to come out as " text".
    QTest::newRow("blanks around the version field")
        << "standard" << "2.04" << "" << noFields << "  [mac] [2.05]   text [END]" << newYear << none << " text"
        << "standard" << none << false;
    // CR, LF and TAB are removed rather than turned into blanks, so "a\r\nb\tc" becomes "abc".
    QTest::newRow("line break joins words") << "standard" << "1" << "" << noFields << "[mac][2]a\r\nb\tc[END]"
                                            << newYear << none << "abc" << "standard" << none << false;
    // The marker is case-sensitive: [end] is plain text, so the first block runs to the first
    // [END] and the trailing [END] adds no empty block.
    QTest::newRow("[end] in lower case ends no block")
        << "standard" << "0" << "" << noFields << "[mac][1]one[end][mac][2]two[END][END]" << newYear << none
        << "one[end][mac][2]two" << "standard" << none << false;
    // A version field missing its closing bracket reads as 0, which is not newer than the
    // installed 0, so nothing shows.
    QTest::newRow("version field without closing bracket counts as 0")
        << "standard" << "0" << "" << noFields << "[mac][2.05 text[END]" << newYear << none << "" << "standard"
        << none << true;

    // Dated notices
    QTest::newRow("due today") << "info_abc" << "" << "" << noFields << "[INFO_ABC][20080101][3]today[END]"
                               << newYear << none << "today" << "info_abc"
                               << Counters{"temp[info_abc][20080101]=1"} << false;
    // A dated block is due only when its first day is not after today: 20080102 is passed over,
    // and 20071231 is shown and gets its own counter file named temp[type][first day] with the
    // type in lower case.
    QTest::newRow("due tomorrow: next block examined")
        << "info_abc" << "" << "" << noFields
        << "[INFO_ABC][20080102][3]tomorrow[END][INFO_ABC][20071231][3]yesterday[END]" << newYear << none
        << "yesterday" << "info_abc" << Counters{"temp[info_abc][20071231]=1"} << false;
    // A count of 2 under the limit of 3 is shown and raised to 3.
    QTest::newRow("counter raised") << "info" << "" << "" << noFields << "[INFO][20080101][3]again[END]"
                                    << newYear << Counters{"temp[info][20080101]=2"} << "again" << "info"
                                    << Counters{"temp[info][20080101]=3"} << false;
    // A count of 2 reaches the first block's limit of 2, so that block is passed over. The second
    // block shares key and day and has a limit of 5, so it is shown. The one shared counter goes
    // from 2 to 3.
    QTest::newRow("used up: counter unchanged, next block shown")
        << "quarnelo" << "" << "" << noFields << "[QUARNELO][20080101][2]old[END][QUARNELO][20080101][5]new[END]"
        << newYear << Counters{"temp[quarnelo][20080101]=2"} << "new" << "quarnelo"
        << Counters{"temp[quarnelo][20080101]=3"} << false;
    // With limit 0 a count of 0 already reaches it, so nothing shows and no counter file is
    // written.
    QTest::newRow("show limit 0 is used up at once")
        << "info" << "" << "" << noFields << "[INFO][20080101][0]never[END]" << newYear << none << "" << "info"
        << none << true;
    // Counter content that is no number counts as 0, so the block shows and the file is rewritten
    // as 1.
    QTest::newRow("counter that is no number counts as 0")
        << "info" << "" << "" << noFields << "[INFO][20080101][3]text[END]" << newYear
        << Counters{"temp[info][20080101]=x"} << "text" << "info" << Counters{"temp[info][20080101]=1"} << false;
    // The type key must match whole: info does not select a block keyed INFO_ABC.
    QTest::newRow("info does not select INFO_ABC") << "info" << "" << "" << noFields
                                                   << "[INFO_ABC][20080101][3]text[END]" << newYear << none << ""
                                                   << "info" << none << true;
    // Keys are matched in upper case, so a lower-case [info] header never matches.
    QTest::newRow("type key in lower case is never found")
        << "info" << "" << "" << noFields << "[info][20080101][3]text[END]" << newYear << none << "" << "info"
        << none << true;

    // Counter clean-up, against the text as received
    QTest::newRow("clean-up: counter of a vanished notice deleted, others kept")
        << "info_abc" << "" << "" << noFields << "[INFO_ABC][20080101][3]text[END]" << newYear
        << Counters{"temp[info_abc][20080101]=1", "temp[info_old][20070101]=2"} << "text" << "info_abc"
        << Counters{"temp[info_abc][20080101]=2"} << false;
    // Selection reads these headers; the clean-up keeps what selection counts.
    QTest::newRow("clean-up: blank between key and day keeps the counter")
        << "info_abc" << "" << "" << noFields << "[INFO_ABC] [20080101][2]text[END]" << newYear
        << Counters{"temp[info_abc][20080101]=1"} << "text" << "info_abc"
        << Counters{"temp[info_abc][20080101]=2"} << false;
    // CR LF between key and day still reads as the same header, both in selection and in clean-up,
    // so the counter is kept and raised from 1 to 2.
    QTest::newRow("clean-up: line break between key and day keeps the counter")
        << "info_abc" << "" << "" << noFields << "[INFO_ABC]\r\n[20080101][2]text[END]" << newYear
        << Counters{"temp[info_abc][20080101]=1"} << "text" << "info_abc"
        << Counters{"temp[info_abc][20080101]=2"} << false;
    // A header of another type split over a line break still keeps that type's counter, while the
    // selected INFO notice starts its own counter at 1.
    QTest::newRow("clean-up: spread header of another type keeps its counter")
        << "info" << "" << "" << noFields << "[INFO][20080101][3]text[END][QUARNELO]\n[20071224][1]alt[END]"
        << newYear << Counters{"temp[quarnelo][20071224]=1"} << "text" << "info"
        << Counters{"temp[info][20080101]=1", "temp[quarnelo][20071224]=1"} << false;
    // Today is 20080102 here so the split header is due. The counter for day 20080101 has no
    // matching header left and is deleted, and a new one is written for 20080102.
    QTest::newRow("clean-up: a spread header with another first day does not keep the counter")
        << "info" << "" << "" << noFields << "[INFO]\n[20080102][3]text[END]" << QDate(2008, 1, 2)
        << Counters{"temp[info][20080101]=1"} << "text" << "info" << Counters{"temp[info][20080102]=1"} << false;
    // Counters of other types stay as long as their header is still in the file.
    QTest::newRow("clean-up: counters of other notices in the file kept")
        << "info" << "" << "" << noFields << "[INFO][20080101][3]text[END][QUARNELO][20071224][1]alt[END]" << newYear
        << Counters{"temp[info][20080101]=1", "temp[quarnelo][20071224]=1"} << "text" << "info"
        << Counters{"temp[info][20080101]=2", "temp[quarnelo][20071224]=1"} << false;
    // A file with only blanks holds no header, so clean-up deletes all counters and nothing is
    // shown.
    QTest::newRow("clean-up: blank file deletes every counter")
        << "info" << "" << "" << noFields << "  \n" << newYear << Counters{"temp[info][20080101]=1"} << ""
        << "info" << none << true;

    // Counter names never lead out of messages/
    QTest::newRow("first day with a path: shown, no counter")
        << "info_abc" << "" << "" << noFields << "[INFO_ABC][../../evil][1]text[END]" << newYear << none << "text"
        << "info_abc" << none << false;
    // A backslash in the first day is rejected like a slash. The block still shows, but no counter
    // is created anywhere under root, which the tree check in selection() confirms.
    QTest::newRow("first day with a backslash: shown, no counter")
        << "info_abc" << "" << "" << noFields << "[INFO_ABC][..\\evil][1]text[END]" << newYear << none << "text"
        << "info_abc" << none << false;
    // A first day of just ".." is rejected as a counter name as well.
    QTest::newRow("first day '..': shown, no counter")
        << "info_abc" << "" << "" << noFields << "[INFO_ABC][..][1]text[END]" << newYear << none << "text"
        << "info_abc" << none << false;
    // A NUL would cut the file name short: the counter written would not be the notice's.
    QTest::newRow("first day with a NUL: shown, no counter")
        << "info_abc" << "" << "" << noFields
        << QStringLiteral("[INFO_ABC][2008") + QChar(0) + QStringLiteral("0101][1]text[END]") << newYear << none
        << "text" << "info_abc" << none << false;
    // A slash in the type also leaves the notice shown but uncounted.
    QTest::newRow("type with a slash: shown, no counter")
        << "info_a/b" << "" << "" << noFields << "[INFO_A/B][20080101][1]text[END]" << newYear << none << "text"
        << "info_a/b" << none << false;

    // Markup out of bounds counts as if nothing qualified
    const QString levels32 = QString("<div>").repeated(32) + "tief" + QString("</div>").repeated(32);
    // 32 nested <div> levels are the deepest accepted; 33 go one level past it.
    const QString levels33 = QString("<div>").repeated(33) + "zu tief" + QString("</div>").repeated(33);
    // At 32 levels the text shows unchanged and the counter rises from 1 to 2.
    QTest::newRow("markup 32 levels deep: shown, counted")
        << "info" << "" << "" << noFields << "[INFO][20080101][3]" + levels32 + "[END]" << newYear
        << Counters{"temp[info][20080101]=1"} << levels32 << "info" << Counters{"temp[info][20080101]=2"} << false;
    // At 33 levels the block is treated as not qualifying, so nothing shows and its counter stays
    // at 1.
    QTest::newRow("markup 33 levels deep: nothing to show, counter unchanged")
        << "info" << "" << "" << noFields << "[INFO][20080101][3]" + levels33 + "[END]" << newYear
        << Counters{"temp[info][20080101]=1"} << "" << "info" << Counters{"temp[info][20080101]=1"} << true;
    // An update notice with markup too deep falls back to the fallback text, reported as type
    // standard.
    QTest::newRow("markup too deep: the fallback instead")
        << "standard" << "1" << "Kein Update" << noFields << "[mac][2]" + levels33 + "[END]" << newYear << none
        << "Kein Update" << "standard" << none << false;
    // 10,001 <br> tags exceed the tag limit, so the fallback is used again.
    QTest::newRow("markup over 10,000 tags: the fallback instead")
        << "standard" << "1" << "Kein Update" << noFields << "[mac][2]" + QString("<br>").repeated(10001) + "[END]"
        << newYear << none << "Kein Update" << "standard" << none << false;
    // Depth is measured after placeholders are filled: 13 <ol> plus the 20 <ul> put in for
    // <mirn_user_ean> make 33 levels, one too many. So nothing shows and no counter is written.
    QTest::newRow("markup measured with the placeholders filled")
        << "info_abc" << "" << "" << QStringList{QString("<ul>").repeated(20)} << "[INFO_ABC][20080101][3]"
        + QString("<ol>").repeated(13) + "<mirn_user_ean>[END]" << newYear << none << "" << "info_abc" << none
        << true;
    // The fallback must pass the same limits. Block version 1 is not newer than installed 1, so
    // the fallback is chosen, but at 33 levels it is not shown either.
    QTest::newRow("a fallback too deep is not shown either")
        << "standard" << "1" << levels33 << noFields << "[mac][1]alt[END]" << newYear << none << "" << "standard"
        << none << true;

    // Fallback and unknown types
    QTest::newRow("unknown type shows the fallback as standard")
        << "foo" << "" << "Alles aktuell" << noFields << "[mac][9]update[END][FOO][20080101][3]foo[END]"
        << newYear << none << "Alles aktuell" << "standard" << none << false;
    // With no fallback, an unknown type reports nothing to show and keeps its own type name.
    QTest::newRow("unknown type without fallback: nothing to show")
        << "foo" << "" << "" << noFields << "[mac][9]update[END]" << newYear << none << "" << "foo" << none
        << true;
    // The fallback is filled as a standard message: <mirn_version> is replaced, but user
    // placeholders stay as text, even though the type is info_abc and user fields are given.
    QTest::newRow("fallback from info_ keeps user placeholders")
        << "info_abc" << "1.0" << "Hallo <mirn_user_name>, Version <mirn_version>" << QStringList{"7601", "Z1", "Muster"}
        << "" << newYear << none << "Hallo <mirn_user_name>, Version 1.0" << "standard" << none << false;
    // A block of only blanks counts as empty, so the fallback is taken.
    QTest::newRow("blank selected message takes the fallback")
        << "standard" << "1" << "Kein Update" << noFields << "[mac][2]   [END]" << newYear << none
        << "Kein Update" << "standard" << none << false;

    // Placeholders
    const QString allPlaceholders = QStringLiteral(
        "<mirn_path>|<mirn_version>|<mirn_server>|<mirn_user_ean>|<mirn_user_zsr>|<mirn_user_name>|"
        "<mirn_user_vorname>|<mirn_user_postf>|<mirn_user_strasse>|<mirn_user_plz>|<mirn_user_ort>");
    // An info_ type fills user placeholders from the user fields in the order ean, zsr, name,
    // vorname, postf, strasse, plz, ort. Fields past the three given become empty. Path and server
    // come from the settings built in selection().
    QTest::newRow("placeholders with fewer than eight user fields")
        << "info_abc" << "2.04" << "" << QStringList{"7601", "Z123", "Muster"}
        << "[INFO_ABC][20080101][1]" + allPlaceholders + "[END]" << newYear << none
        << "/opt/mirn/|2.04|ftp.example.com|7601|Z123|Muster|||||" << "info_abc"
        << Counters{"temp[info_abc][20080101]=1"} << false;
    // Every occurrence is replaced, and matching is case-sensitive.
    QTest::newRow("placeholders: every occurrence, case-sensitive")
        << "standard" << "1.0" << "" << noFields << "[mac][2.0]<mirn_version>/<mirn_version>/<MIRN_VERSION>[END]"
        << newYear << none << "1.0/1.0/<MIRN_VERSION>" << "standard" << none << false;
    // The plain info type fills path, version and server but leaves every user placeholder as
    // text.
    QTest::newRow("placeholders: info keeps user fields")
        << "info" << "2.04" << "" << QStringList{"7601", "Z123", "Muster"}
        << "[INFO][20080101][1]" + allPlaceholders + "[END]" << newYear << none
        << "/opt/mirn/|2.04|ftp.example.com|<mirn_user_ean>|<mirn_user_zsr>|<mirn_user_name>|"
           "<mirn_user_vorname>|<mirn_user_postf>|<mirn_user_strasse>|<mirn_user_plz>|<mirn_user_ort>"
        << "info" << Counters{"temp[info][20080101]=1"} << false;
}

// Runs one row against a fresh folder and checks both the returned message and what is left on
// disk.
void TestMessageSelector::selection()
{
    QFETCH(QString, type);
    QFETCH(QString, version);
    QFETCH(QString, fallback);
    QFETCH(QStringList, userData);
    QFETCH(QString, file);
    QFETCH(QDate, today);
    QFETCH(Counters, countersBefore);
    QFETCH(QString, expectedText);
    QFETCH(QString, expectedType);
    QFETCH(Counters, countersAfter);
    QFETCH(bool, nothingToShow);

    // A fresh root per row, removed when the slot ends, keeps counters from one row out of the
    // next.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // The trailing slash is needed because writeCounters appends names directly, and the selector
    // gets the same folder string.
    const QString messagesDir = root.path() + QStringLiteral("/messages/");
    QVERIFY(QDir().mkpath(messagesDir));
    writeCounters(messagesDir, countersBefore);

    // Field order is type, server, path, version, fallback, user fields; the path and server
    // values are what the placeholder rows expect.
    const MessageSettings settings{type, "ftp.example.com", "/opt/mirn/", version, fallback, userData};
    const MessageSelector selector(messagesDir, today);
    // Clean-up runs before select on the same text, so select reads the counters that clean-up has
    // already pruned.
    selector.removeStaleCounters(file);
    const SelectedMessage selected = selector.select(file, settings);

    QCOMPARE(selected.text, expectedText);
    QCOMPARE(selected.type, expectedType);
    QCOMPARE(selected.nothingToShow, nothingToShow);
    QCOMPARE(readCounters(messagesDir), countersAfter);
    // Nothing appears anywhere but as a counter in messages/.
    QStringList expectedEntries{"messages/"};
    // The expected tree is messages/ plus one entry per expected counter, so any stray file or
    // folder under root fails the comparison.
    for (const QString &counter : countersAfter)
        expectedEntries << "messages/" + counter.left(counter.indexOf(QLatin1Char('=')));
    expectedEntries.sort();
    QCOMPARE(treeOf(root.path()), expectedEntries);
}

// Each row gives the text, what each run is expected to show, and the counter folder after each
// run.
void TestMessageSelector::showLimitOverRuns_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("shown"); // one per run, a day apart
    QTest::addColumn<QList<Counters>>("countersAfterRun");

    // Runs 1 to 3 raise the first counter to its limit of 3. On run 4 that block is used up, so
    // the block with first day 20071201 shows and starts its counter, and the first counter stays
    // because its header is still in the text.
    QTest::newRow("limit 3, then the next block")
        << "info_abc" << "[INFO_ABC][20080101][3]dreimal[END]\n[INFO_ABC][20071201][9]danach[END]"
        << QStringList{"dreimal", "dreimal", "dreimal", "danach"}
        << QList<Counters>{{"temp[info_abc][20080101]=1"},
                           {"temp[info_abc][20080101]=2"},
                           {"temp[info_abc][20080101]=3"},
                           {"temp[info_abc][20071201]=1", "temp[info_abc][20080101]=3"}};
    // The clean-up looks for the header as selection reads it, too.
    QTest::newRow("header over two lines: 1, 2, then used up")
        << "info" << "[INFO]\r\n[20080101][2]Wartung[END]" << QStringList{"Wartung", "Wartung", "", ""}
        << QList<Counters>{{"temp[info][20080101]=1"},
                           {"temp[info][20080101]=2"},
                           {"temp[info][20080101]=2"},
                           {"temp[info][20080101]=2"}};
    // Blanks inside the header parse the same as the line break above: two showings, then nothing,
    // with the count held at 2.
    QTest::newRow("header with blanks: 1, 2, then used up")
        << "info" << "[INFO] [20080101] [2] Wartung[END]" << QStringList{" Wartung", " Wartung", "", ""}
        << QList<Counters>{{"temp[info][20080101]=1"},
                           {"temp[info][20080101]=2"},
                           {"temp[info][20080101]=2"},
                           {"temp[info][20080101]=2"}};
}

// Simulates one program start per day, with counters kept in the same folder between runs.
void TestMessageSelector::showLimitOverRuns()
{
    QFETCH(QString, type);
    QFETCH(QString, file);
    QFETCH(QStringList, shown);
    QFETCH(QList<Counters>, countersAfterRun);

    QTemporaryDir root;
    const QString messagesDir = root.path() + QStringLiteral("/messages/");
    QVERIFY(QDir().mkpath(messagesDir));
    const MessageSettings settings{type, "", "", "", "", {}};

    for (int run = 0; run < shown.size(); ++run) {
        // A new selector per run with today moved forward by run days; every day is on or after
        // both first days, so both blocks stay due.
        const MessageSelector selector(messagesDir, newYear.addDays(run));
        selector.removeStaleCounters(file);
        QCOMPARE(selector.select(file, settings).text, shown.at(run));
        QCOMPARE(readCounters(messagesDir), countersAfterRun.at(run));
    }
}

// Fills messages/ with look-alike names (other case, a Temp folder, .txt files) next to a stale
// and a live counter, and expects clean-up to delete only temp[info_old][20070101].
void TestMessageSelector::cleanUpTakesOnlyCounters()
{
    QTemporaryDir root;
    const QString messagesDir = root.path() + QStringLiteral("/messages/");
    QVERIFY(QDir().mkpath(messagesDir + QStringLiteral("Temp")));
    writeCounters(messagesDir, {"Template.txt=Vorlage", "temp.txt=Notiz", "TEMP.TXT=x", "TEMP[INFO_OLD][20070101]=1",
                                "temp[info_old][20070101]=1", "temp[info_abc][20080101]=1"});

    // Only clean-up runs here and select is not called, so the live counter stays at 1.
    MessageSelector(messagesDir, newYear).removeStaleCounters(QStringLiteral("[INFO_ABC][20080101][3]text[END]"));

    // Only the stale counter in the form this program writes goes.
    QCOMPARE(treeOf(root.path()),
             (QStringList{"messages/", "messages/TEMP.TXT", "messages/TEMP[INFO_OLD][20070101]", "messages/Temp/",
                          "messages/Template.txt", "messages/temp.txt", "messages/temp[info_abc][20080101]"}));
}

void TestMessageSelector::failedCounterWriteKeepsOldCount()
{
    QTemporaryDir root;
    const QString messagesDir = root.path() + QStringLiteral("/messages/");
    QVERIFY(QDir().mkpath(messagesDir));
    writeCounters(messagesDir, {"temp[info][20080101]=2"});
    const MessageSelector selector(messagesDir, newYear);

    SelectedMessage selected;
    {
        // select runs while this NoFileGrowth object lives, and the test expects the counter write
        // to fail under it. isSet is checked first so the row cannot pass without that condition
        // in place.
        const NoFileGrowth fullDisk;
        QVERIFY(fullDisk.isSet());
        selected = selector.select(QStringLiteral("[INFO][20080101][9]text[END]"), {"info", "", "", "", "", {}});
    }
    QCOMPARE(selected.text, QStringLiteral("text")); // shown all the same
    // The old count of 2 survives the failed write instead of being emptied or cut short.
    QCOMPARE(readCounters(messagesDir), Counters{"temp[info][20080101]=2"});
}

void TestMessageSelector::counterLinkIsReplaced()
{
    // A counter that is a link to a file outside messages/: the new count
    // replaces the link, the file it pointed to stays as it was.
    QTemporaryDir root;
    const QString messagesDir = root.path() + QStringLiteral("/messages/");
    QVERIFY(QDir().mkpath(messagesDir));
    QVERIFY(writeFile(root.path() + QStringLiteral("/victim.txt"), "victim"));
    // The relative target resolves from messages/ to victim.txt in root, beside the folder.
    QVERIFY(QFile::link(QStringLiteral("../victim.txt"), messagesDir + QStringLiteral("temp[info][20080101]")));

    const MessageSelector selector(messagesDir, newYear);
    const SelectedMessage selected =
        selector.select(QStringLiteral("[INFO][20080101][9]text[END]"), {"info", "", "", "", "", {}});

    QCOMPARE(selected.text, QStringLiteral("text"));
    QCOMPARE(readFile(root.path() + QStringLiteral("/victim.txt")), QByteArray("victim"));
    // The link itself is gone, and the new count 1 sits in a regular file at the counter's name.
    QVERIFY(!QFileInfo(messagesDir + QStringLiteral("temp[info][20080101]")).isSymLink());
    QCOMPARE(readCounters(messagesDir), Counters{"temp[info][20080101]=1"});
}

void TestMessageSelector::counterReadAsWhatItIs_data()
{
    // Names which kind of entry the row creates at the counter's path before select runs.
    QTest::addColumn<QString>("entry"); // what lies at the counter's name
    QTest::addColumn<Counters>("countersAfter");

    // Anything but a small regular file counts 0: it is never waited on,
    // nor read without end.
    QTest::newRow("FIFO") << "fifo" << Counters{"temp[info][20080101]=1"};
    QTest::newRow("device node") << "device" << Counters{"temp[info][20080101]=1"};
    // A count of 2 behind 1,024 blanks would use up the limit of 2 if it were read, so the
    // expected 1 shows it is read as 0.
    QTest::newRow("count after 1 KiB of blanks") << "long" << Counters{"temp[info][20080101]=1"};
}

void TestMessageSelector::counterReadAsWhatItIs()
{
    QFETCH(QString, entry);
    QFETCH(Counters, countersAfter);

    QTemporaryDir root;
    const QString messagesDir = root.path() + QStringLiteral("/messages/");
    QVERIFY(QDir().mkpath(messagesDir));
    // encodeName gives the local 8-bit path that the POSIX calls take.
    const QByteArray counter = QFile::encodeName(messagesDir + QStringLiteral("temp[info][20080101]"));
    if (entry == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(counter.constData(), 0600), 0);
    // Creating a character device usually needs privileges, so without them the row is skipped
    // rather than failed.
    if (entry == QLatin1String("device") && ::mknod(counter.constData(), S_IFCHR | 0600, makedev(1, 5)) != 0)
        QSKIP("making a device node needs root");
    if (entry == QLatin1String("long"))
        QVERIFY(writeFile(QFile::decodeName(counter), QByteArray(1024, ' ') + "2"));

    const MessageSelector selector(messagesDir, newYear);
    // Every entry counts 0 here, so the block with limit 2 shows and the counter is left as a
    // regular file holding 1.
    const SelectedMessage selected = selector.select(QStringLiteral("[INFO][20080101][2]text[END]"),
                                                     {"info", "", "", "", "", {}});
    QCOMPARE(selected.text, QStringLiteral("text"));
    QCOMPARE(readCounters(messagesDir), countersAfter);
}

void TestMessageSelector::counterNamesStayInFolder_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("file");

    QTest::newRow("first day climbing out") << "info_abc" << "[INFO_ABC][../../../escape][3]text[END]";
    // The type itself carries ../ parts; its header is the type in upper case, so it matches and
    // the text shows.
    QTest::newRow("type climbing out") << "info_/../../../escape" << "[INFO_/../../../ESCAPE][20080101][3]text[END]";
}

void TestMessageSelector::counterNamesStayInFolder()
{
    QFETCH(QString, type);
    QFETCH(QString, file);

    // Folders named like the first part of a hostile counter name would let
    // the name resolve to a place outside messages/.
    QTemporaryDir root;
    // messages/ sits two levels below root, so a name that climbs out with ../ still lands where
    // treeOf sees it.
    const QString messagesDir = root.path() + QStringLiteral("/install/messages/");
    // Decoy folders named like the start of the climbing counter names, so such a name could
    // resolve through them.
    QVERIFY(QDir().mkpath(messagesDir + QStringLiteral("temp[info_abc][..")));
    QVERIFY(QDir().mkpath(messagesDir + QStringLiteral("temp[info_")));
    // Snapshot of the tree before the run; clean-up and select must leave it exactly as it was.
    const QStringList before = treeOf(root.path());

    const MessageSelector selector(messagesDir, newYear);
    selector.removeStaleCounters(file);
    const SelectedMessage selected = selector.select(file, {type, "", "", "", "", {}});

    QCOMPARE(selected.text, QStringLiteral("text"));
    QCOMPARE(treeOf(root.path()), before);
}

void TestMessageSelector::blocks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    // Markers in a row do not produce an empty block between them.
    QTest::newRow("markers in a row give no empty block") << "a[END][END]b[END]" << QStringList{"a", "b"};
    QTest::newRow("text after the last marker is a block") << "a[END]b" << QStringList{"a", "b"};
    QTest::newRow("line ends and TABs vanish") << "a\r\n\tb[END]" << QStringList{"ab"};
    QTest::newRow("lower-case marker is text") << "a[end]b" << QStringList{"a[end]b"};
    // Line ends are dropped before splitting, so [EN\r\nD] rejoins into a marker.
    QTest::newRow("marker split by a line end still ends a block") << "a[EN\r\nD]b" << QStringList{"a", "b"};
    // Empty text yields an empty list, not one empty block.
    QTest::newRow("empty text") << "" << QStringList{};
}

void TestMessageSelector::blocks()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(MessageSelector::blocks(text), expected);
}

void TestMessageSelector::placeholders_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QStringList>("userData");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");

    const QString allPlaceholders = QStringLiteral(
        "<mirn_path>|<mirn_version>|<mirn_server>|<mirn_user_ean>|<mirn_user_zsr>|<mirn_user_name>|"
        "<mirn_user_vorname>|<mirn_user_postf>|<mirn_user_strasse>|<mirn_user_plz>|<mirn_user_ort>");
    QTest::newRow("all eight user fields, each its own value")
        << "info_abc" << "/opt/mirn/" << "2.04" << "ftp.example.com"
        << QStringList{"7601000000000", "Z123456", "Muster", "Anna", "Postfach 12", "Hauptweg 3", "8000", "Zürich"}
        << allPlaceholders
        << "/opt/mirn/|2.04|ftp.example.com|7601000000000|Z123456|Muster|Anna|Postfach 12|Hauptweg 3|8000|Zürich";
    // Values are inserted once: a user field holding a placeholder name appears as given and is
    // not filled again.
    QTest::newRow("a user field that holds another placeholder appears as given")
        << "info_abc" << "/opt/mirn/" << "2.04" << "ftp.example.com"
        << QStringList{"<mirn_user_zsr>", "Z1", "<mirn_path>"} << "<mirn_user_ean>/<mirn_user_zsr>/<mirn_user_name>"
        << "<mirn_user_zsr>/Z1/<mirn_path>";
    // Even values holding their own placeholder twice are not expanded again, so the result stops
    // growing after one pass.
    QTest::newRow("values that hold later placeholders are not expanded again")
        << "info_abc" << "<mirn_version><mirn_version>" << "<mirn_server><mirn_server>"
        << "<mirn_user_ean><mirn_user_ean>" << QStringList{"<mirn_user_zsr><mirn_user_zsr>", "z"}
        << "<mirn_path>|<mirn_version>|<mirn_server>|<mirn_user_ean>"
        << "<mirn_version><mirn_version>|<mirn_server><mirn_server>|<mirn_user_ean><mirn_user_ean>|"
           "<mirn_user_zsr><mirn_user_zsr>";
    // With an empty path, filling <mirn_path> joins "<mirn_" and "version>" into <mirn_version>,
    // which is expected to stay as text.
    QTest::newRow("a placeholder that only forms around a replaced one stays text")
        << "standard" << "" << "2.04" << "ftp.example.com" << QStringList{} << "<mirn_<mirn_path>version>"
        << "<mirn_version>";
    // Stray angle brackets around or inside placeholders are left alone; only complete names are
    // replaced.
    QTest::newRow("other angle brackets are text")
        << "standard" << "/p/" << "1" << "host" << QStringList{} << "a < b <<mirn_server>> <mirn_server <mirn_path>>"
        << "a < b <host> <mirn_server /p/>";
}

void TestMessageSelector::placeholders()
{
    QFETCH(QString, type);
    QFETCH(QString, path);
    QFETCH(QString, version);
    QFETCH(QString, server);
    QFETCH(QStringList, userData);
    QFETCH(QString, message);
    QFETCH(QString, expected);

    const MessageSettings settings{type, server, path, version, "", userData};
    // fillPlaceholders is called directly, with the type passed alongside the settings that also
    // hold it.
    QCOMPARE(MessageSelector::fillPlaceholders(message, type, settings), expected);
}

// QTEST_GUILESS_MAIN supplies a main that creates a QCoreApplication and runs every slot of the
// class.
QTEST_GUILESS_MAIN(TestMessageSelector)
#include "tst_messageselector.moc"
