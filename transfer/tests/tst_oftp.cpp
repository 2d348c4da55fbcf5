// The connection's state lines and signals against a real FTP server.
#include "ftptestserver.h"
#include "oftp.h"
#include "oprogressbars.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

namespace {

// The log's plain text is split on newlines; an empty log gives an empty list rather than one
// empty string, so a run that wrote nothing compares equal to QStringList().
QStringList logLines(const QTextEdit &log)
{
    const QString text = log.toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// These are the suffixes of the state lines; each logged line is the host followed by one of them,
// and the expected lines below are built by joining the two.
const QString lookup = QStringLiteral(" wird gesucht ...");
const QString found = QStringLiteral(" gefunden, Verbindung wird aufgebaut ...");
const QString established = QStringLiteral(": Verbindung aufgebaut, bitte warten für Einloggen ...");
const QString loggedIn = QStringLiteral(": erfolgreich eingeloggt");
const QString closing = QStringLiteral(": Verbindung wird geschlossen ...");
const QString closed = QStringLiteral(": Verbindung ist geschlossen");

// Every signal of the connection, in order, with the number of log lines
// written when it came.
class SignalLog : public QObject
{
public:
    // Each note stores the signal's name with the log's line count at that moment, so a row checks
    // where each signal falls among the lines and not only its order; "which" reduces a QTextEdit
    // argument to "log", "other" or "null".
    SignalLog(OFtp *ftp, const QTextEdit *log, const OProgressBars *bars)
    {
        auto note = [this, log](const QString &name) { events << name + QLatin1Char('@') + QString::number(logLines(*log).size()); };
        auto which = [log](const QTextEdit *edit) { return edit == log ? QStringLiteral("log") : edit ? QStringLiteral("other") : QStringLiteral("null"); };
        connect(ftp, qOverload<>(&OFtp::connected), this, [=] { note("connected()"); });
        // The three-argument connected() overload must also pass the connection itself and the
        // progress panel given to setProgressBar.
        connect(ftp, qOverload<QTextEdit *, OFtp *, OProgressBars *>(&OFtp::connected), this,
                [=](QTextEdit *edit, OFtp *self, OProgressBars *panel) {
                    QCOMPARE(self, ftp);
                    QCOMPARE(panel, bars);
                    note("connected(" + which(edit) + ")");
                });
        connect(ftp, qOverload<>(&OFtp::unconnected), this, [=] { note("unconnected()"); });
        connect(ftp, qOverload<QTextEdit *>(&OFtp::unconnected), this,
                [=](QTextEdit *edit) { note("unconnected(" + which(edit) + ")"); });
        connect(ftp, qOverload<>(&OFtp::notLogged), this, [=] { note("notLogged()"); });
        connect(ftp, qOverload<QTextEdit *>(&OFtp::notLogged), this,
                [=](QTextEdit *edit) { note("notLogged(" + which(edit) + ")"); });
        connect(ftp, qOverload<>(&OFtp::errorOccured), this, [=] { note("errorOccured()"); });
    }

    QStringList events;
};

// The values choose how the state slot gets hooked up: not at all, through setLogEdit once or
// twice, with a null log, by a manual connect, or by a manual connect plus setLogEdit.
enum Wiring { NotWired, LogView, LogViewTwice, NullLogView, UserWired, UserWiredAndLogView };

} // namespace

// Wiring has to be a declared metatype before it can be used as a QTest data column.
Q_DECLARE_METATYPE(Wiring)

class TestOFtp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stateLinesAndSignals_data();
    void stateLinesAndSignals();
    void hostInGreen();
    void rejectedLoginClosesTheConnection();
    void failureAfterLoginKeepsTheConnection();
    void unknownStateIsIgnored();

private:
    // One server serves every test and is started once in initTestCase, with its root in this
    // empty temporary folder.
    QTemporaryDir root;
    FtpTestServer server;
};

void TestOFtp::initTestCase()
{
    QVERIFY(root.isValid());
    QVERIFY2(server.start(root.path()), qPrintable(server.errorString()));
}

void TestOFtp::stateLinesAndSignals_data()
{
    QTest::addColumn<Wiring>("wiring");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("events");

    const QString h = QStringLiteral("ftp.example.com");
    const QStringList session{h + lookup, h + found, h + established, h + loggedIn, h + closing, h + closed};
    // The two connected signals come after four lines (lookup, found, established, logged in), and
    // the two unconnected signals come after all six.
    const QStringList withLog{"connected()@4", "connected(log)@4", "unconnected()@6", "unconnected(log)@6"};

    QTest::newRow("log view set") << LogView << h << session << withLog;
    // The rich-text log drops the blank that would open a line.
    QStringList bare;
    // The trimmed suffixes are the expected lines when the host is empty, for example " wird
    // gesucht ..." becomes "wird gesucht ...".
    for (const QString &line : {lookup, found, established, loggedIn, closing, closed})
        bare << line.trimmed();
    QTest::newRow("empty host") << LogView << QString() << bare << withLog;
    // Shown as the text it is, never read as markup.
    const QString markup = QStringLiteral("<b>h</b><br>Download erfolgreich beendet<table><tr><td>");
    QStringList literal;
    // mid(h.size()) removes the 15-character host, leaving the suffix, and the markup string is
    // put in its place.
    for (const QString &line : session)
        literal << markup + line.mid(h.size());
    QTest::newRow("host that reads as markup") << LogView << markup << literal << withLog;
    // With the slot wired but no log, no lines are written, yet connected() and both unconnected
    // signals still fire, the second one with a null log; the connected overload that takes a log
    // is not emitted.
    QTest::newRow("no log view, wired by the user")
        << UserWired << h << QStringList() << QStringList{"connected()@0", "unconnected()@0", "unconnected(null)@0"};
    QTest::newRow("null log view") << NullLogView << h << QStringList()
                                   << QStringList{"connected()@0", "unconnected()@0", "unconnected(null)@0"};
    // Nothing is emitted unless the slot is wired by setLogEdit or by hand.
    QTest::newRow("not wired") << NotWired << h << QStringList() << QStringList();

    QStringList twice;
    for (const QString &line : session)
        twice << line << line;
    // Every state change runs the slot twice, so each line is doubled; the first connected pair
    // comes at 7 lines (three doubled lines plus the first logged-in line), and the second pair
    // comes at 8.
    const QStringList twiceEvents{"connected()@7",   "connected(log)@7",   "connected()@8",   "connected(log)@8",
                                  "unconnected()@11", "unconnected(log)@11", "unconnected()@12", "unconnected(log)@12"};
    QTest::newRow("log view set twice") << LogViewTwice << h << twice << twiceEvents;
    // A manual connect plus setLogEdit gives the same doubled result as calling setLogEdit twice.
    QTest::newRow("wired by the user and log view set") << UserWiredAndLogView << h << twice << twiceEvents;
}

void TestOFtp::stateLinesAndSignals()
{
    QFETCH(Wiring, wiring);
    QFETCH(QString, host);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, events);

    QTextEdit log;
    OProgressBars panel;
    OFtp ftp;
    ftp.setHost(host);
    ftp.setProgressBar(&panel);
    // This uses the string-based connect, so it succeeds only if ftp_stateChanged(int) is a slot
    // known to the meta-object system.
    if (wiring == UserWired || wiring == UserWiredAndLogView)
        QVERIFY(QObject::connect(&ftp, SIGNAL(stateChanged(int)), &ftp, SLOT(ftp_stateChanged(int))));
    if (wiring == LogView || wiring == LogViewTwice || wiring == UserWiredAndLogView)
        ftp.setLogEdit(&log);
    // The expected doubled lines show that the second call adds a connection rather than replacing
    // the first.
    if (wiring == LogViewTwice)
        ftp.setLogEdit(&log);
    if (wiring == NullLogView)
        ftp.setLogEdit(nullptr);
    SignalLog signalLog(&ftp, &log, &panel);

    QSignalSpy done(&ftp, &FtpClient::done);
    ftp.connectToHost(server.host(), server.port());
    ftp.login(server.user(), server.password());
    QVERIFY(done.wait());
    // done(false) means the login finished without error.
    QCOMPARE(done.last().first().toBool(), false);
    QCOMPARE(ftp.state(), FtpClient::LoggedIn);
    ftp.close();
    QVERIFY(done.wait());
    QCOMPARE(ftp.state(), FtpClient::Unconnected);

    QCOMPARE(logLines(log), lines);
    QCOMPARE(signalLog.events, events);
}

void TestOFtp::hostInGreen()
{
    QTextEdit log;
    OFtp ftp;
    ftp.setHost("server");
    ftp.setLogEdit(&log);
    QSignalSpy done(&ftp, &FtpClient::done);
    ftp.connectToHost(server.host(), server.port());
    QVERIFY(done.wait());

    // The first fragment must be exactly the host in colour (0x00, 0x77, 0x00), and the following
    // fragment, the suffix, must have a different colour, so only the host is coloured.
    QTextBlock block = log.document()->firstBlock();
    QVERIFY(block.isValid());
    QTextBlock::iterator fragment = block.begin();
    QCOMPARE(fragment.fragment().text(), QStringLiteral("server"));
    QCOMPARE(fragment.fragment().charFormat().foreground().color(), QColor(0x00, 0x77, 0x00));
    ++fragment;
    QCOMPARE(fragment.fragment().text(), lookup);
    QVERIFY(fragment.fragment().charFormat().foreground().color() != QColor(0x00, 0x77, 0x00));
}

void TestOFtp::rejectedLoginClosesTheConnection()
{
    QTextEdit log;
    OFtp ftp;
    ftp.setHost("h");
    ftp.setLogEdit(&log);
    SignalLog signalLog(&ftp, &log, nullptr);
    QSignalSpy unconnected(&ftp, qOverload<>(&OFtp::unconnected));

    ftp.connectToHost(server.host(), server.port());
    ftp.login(server.user(), "wrong");
    // The wait is up to 15000 ms, since the rejected login and the close that follows it must both
    // finish.
    QVERIFY(unconnected.wait(15000));

    // No logged-in line appears; closing and closed follow straight after the third line.
    QCOMPARE(logLines(log), (QStringList{"h" + lookup, "h" + found, "h" + established, "h" + closing, "h" + closed}));
    // errorOccured() and the notLogged overload that carries the log both come after three lines,
    // before the close starts; unconnected comes after all five.
    QCOMPARE(signalLog.events, (QStringList{"errorOccured()@3", "notLogged(log)@3", "unconnected()@5",
                                            "unconnected(log)@5"}));
}

void TestOFtp::failureAfterLoginKeepsTheConnection()
{
    // Neither wired nor given a log: errorOccured() does not depend on it.
    OFtp ftp;
    QSignalSpy errors(&ftp, qOverload<>(&OFtp::errorOccured));
    QSignalSpy done(&ftp, &FtpClient::done);
    ftp.connectToHost(server.host(), server.port());
    ftp.login(server.user(), server.password());
    QVERIFY(done.wait());
    QCOMPARE(errors.count(), 0);

    // Fetching a missing file fails after login: done(true) and exactly one errorOccured(), while
    // the state stays LoggedIn.
    ftp.get("/missing.txt");
    QVERIFY(done.wait());
    QCOMPARE(done.last().first().toBool(), true);
    QCOMPARE(errors.count(), 1);
    // A close would have been queued inside done().
    QVERIFY(!ftp.hasPendingCommands());
    QCOMPARE(ftp.state(), FtpClient::LoggedIn);
}

void TestOFtp::unknownStateIsIgnored()
{
    QTextEdit log;
    OFtp ftp;
    ftp.setLogEdit(&log);
    SignalLog signalLog(&ftp, &log, nullptr);
    // The values 6 and -1 are passed as states the slot has no line for; neither may write to the
    // log or emit any signal.
    QVERIFY(QMetaObject::invokeMethod(&ftp, "ftp_stateChanged", Q_ARG(int, 6)));
    QVERIFY(QMetaObject::invokeMethod(&ftp, "ftp_stateChanged", Q_ARG(int, -1)));
    QCOMPARE(logLines(log), QStringList());
    QCOMPARE(signalLog.events, QStringList());
}

QTEST_MAIN(TestOFtp)
#include "tst_oftp.moc"
