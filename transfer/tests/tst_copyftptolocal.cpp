// The download job against a real FTP server: plan, transfer, questions,
// failures, cancel, unpacking and hostile listings.
#include "copyftptolocal.h"
#include "compressedfile.h"
#include "ftptestserver.h"
#include "jobfixture.h"
#include "modalboxanswerer.h"
#include "nofilegrowth.h"
#include "oftp.h"
#include "progressscale.h"
#include "testfiles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLCDNumber>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTextFrame>
#include <QtTest>

#include <memory>

namespace {

// A server root and a local directory side by side in one temporary folder.
struct Sandbox
{
    // QTemporaryDir removes itself with all its contents when the Sandbox goes away, so every test
    // starts from fresh folders.
    QTemporaryDir dir;
    // root and local are initialised after dir because members initialise in declaration order;
    // the server serves root, so its files appear below /pub.
    QString root = dir.filePath("root");
    QString local = dir.filePath("local");

    Sandbox()
    {
        QDir().mkpath(root + "/pub");
        QDir().mkpath(local);
    }

    // remote() maps a path below /pub to its file inside the server's root, for example
    // "docs/a.txt" to root + "/pub/docs/a.txt".
    QString remote(const QString &path) const { return root + "/pub/" + path; }
    // Joins with a single slash, the form that the job's own paths in events and log lines are
    // expected to take.
    QString localFile(const QString &path) const { return local + '/' + path; }
};

// Returns null after printing the server's reason when it does not start; every caller checks the
// result with QVERIFY.
std::unique_ptr<FtpTestServer> startServer(const QString &root, const QStringList &modes = {})
{
    auto server = std::make_unique<FtpTestServer>();
    for (const QString &mode : modes)
        server->addMode(mode);
    if (!server->start(root)) {
        qWarning("%s", qPrintable(server->errorString()));
        return nullptr;
    }
    return server;
}

// Listed in the order the job's first constructor argument takes them: host, port, user, password.
// outcome() changes entries 0, 1 and 3 by index.
QStringList connectionData(const FtpTestServer &server)
{
    return {server.host(), QString::number(server.port()), server.user(), server.password()};
}

// Keeps every command that is a prefix on its own or a prefix followed by a blank, in the order
// sent; "LIST" matches "LIST /pub/" but not a longer word that starts with LIST.
QStringList commandsStartingWith(const FtpTestServer &server, const QStringList &prefixes)
{
    QStringList found;
    for (const QString &command : server.commands()) {
        for (const QString &prefix : prefixes) {
            if (command.startsWith(prefix + ' ') || command == prefix)
                found << command;
        }
    }
    return found;
}

// One line of a canned LIST reply.
QByteArray listLine(char type, qint64 size, const QByteArray &name)
{
    // The type letter, fixed permissions, link count, owner and group, the size, a date without a
    // year and the name, ended by CR LF; for example, listLine('d', 4096, "sub") gives "drw-r--r--
    // 1 owner    group    4096 Jan 05 12:00 sub\r\n".
    return QByteArray(1, type) + "rw-r--r--   1 owner    group    " + QByteArray::number(size) + " Jan 05 12:00 "
           + name + "\r\n";
}

// What a line looks like in the log view: the rich text drops a blank that
// would open the line (the host is empty on a given connection).
QString shown(const QString &host, const QString &text)
{
    // For example, host "" and " Download erfolgreich beendet" give "Download erfolgreich
    // beendet", while host "h" gives "h Download erfolgreich beendet".
    return host.isEmpty() ? text.trimmed() : host + text;
}

// Every text begins with a blank because a log line is the host name directly followed by the
// text.
const QString waitLine = QStringLiteral(" Bitte warten, ...");
const QString canceledLine = QStringLiteral(" Download manuell abgebrochen");
const QString completeLine = QStringLiteral(" Download erfolgreich beendet");
const QString incompleteLine = QStringLiteral(" Download unvollständig beendet");

// portionLine, doneLine and totalLine build the expected texts without the host in front; callers
// prepend the host or pass them through shown().
QString portionLine(const QString &name, qint64 size)
{
    return QStringLiteral(" Bitte warten, die Datei %1 (%2 Bytes) wird heruntergeladen ...").arg(name).arg(size);
}

QString doneLine(const QString &localPath)
{
    return QStringLiteral(" Download der Datei: %1 abgeschlossen").arg(localPath);
}

QString totalLine(qint64 total)
{
    return QStringLiteral(" Gesamtgrösse aller Dateien für Download: %1 Bytes").arg(total);
}

} // namespace

// Lets a QList of Answer travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(ModalBoxAnswerer::Answer)

class TestCopyFtpToLocal : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void tree_data();
    void tree();
    void overwriteQuestion_data();
    void overwriteQuestion();
    void asciiMode_data();
    void asciiMode();
    void incompleteTransfer_data();
    void incompleteTransfer();
    void cancel_data();
    void cancel();
    void unpacking_data();
    void unpacking();
    void hostileListing();
    void nothingWanted();
    void outcome_data();
    void outcome();
    void hugeSizes_data();
    void hugeSizes();
    void listingLimits_data();
    void listingLimits();
    void breadthFirst();
    void failedCommit();
    void fullDisk();
    void silentServer_data();
    void silentServer();
    void connectionLostWithManyFilesLeft();
    void repeatedNames();
    void namesShownAsText_data();
    void namesShownAsText();
    void callerLimits_data();
    void callerLimits();
    void linksInLocalFolder_data();
    void linksInLocalFolder();
    void emptyLocalFolderIsRefused();
};

void TestCopyFtpToLocal::cleanup()
{
    // Runs after every test function; asciiMode() changes the static mode directly, and this reset
    // keeps its mode from leaking into later tests.
    CopyFtpToLocal::setTransferMode(QStringLiteral("BINARY"));
}

void TestCopyFtpToLocal::tree_data()
{
    QTest::addColumn<bool>("ownConnection");
    QTest::addColumn<bool>("widgets");
    QTest::addColumn<QString>("remoteDir");
    QTest::addColumn<QString>("listPrefix");
    QTest::addColumn<QString>("localSuffix");

    // The remote directory comes in three spellings (a doubled slash, no leading slash,
    // backslashes) with the prefix its LIST and RETR commands must carry; the local folder ends in
    // a slash, a backslash or nothing, yet the events expect box.local plus one "/" in every row.
    QTest::newRow("own connection, all widgets") << true << true << "/pub//" << "/pub/" << "/";
    QTest::newRow("given connection, all widgets") << false << true << "pub" << "pub/" << "\\";
    QTest::newRow("given connection, no widgets") << false << false << "\\pub\\" << "/pub/" << "";
}

void TestCopyFtpToLocal::tree()
{
    QFETCH(bool, ownConnection);
    QFETCH(bool, widgets);
    QFETCH(QString, remoteDir);
    QFETCH(QString, listPrefix);
    QFETCH(QString, localSuffix);

    Sandbox box;
    // otherdir and other.txt exist on the server but are not wanted, so neither may be listed or
    // fetched.
    QDir().mkpath(box.remote("docs/img/deep"));
    QDir().mkpath(box.remote("otherdir"));
    const QMap<QString, QByteArray> served{{"top.txt", pattern(10)},
                                           {"docs/a.txt", pattern(1000, 1)},
                                           {"docs/empty.txt", QByteArray()},
                                           {"docs/img/b.png", pattern(300000, 2)},
                                           {"docs/img/deep/c.bin", pattern(3, 3)},
                                           {"other.txt", pattern(5)},
                                           {"otherdir/x.txt", pattern(5)}};
    // The listing gives minutes; the local file gets them as local time.
    const QDateTime listed = QDateTime::currentDateTimeUtc().addDays(-3);
    // Keeps only whole minutes in UTC, the precision of a listing; for example, 14:37:52 becomes
    // 14:37:00.
    const QDateTime remoteTime(listed.date(), QTime(listed.time().hour(), listed.time().minute()), Qt::UTC);
    for (auto it = served.cbegin(); it != served.cend(); ++it) {
        QVERIFY(writeFile(box.remote(it.key()), it.value()));
        QFile file(box.remote(it.key()));
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The time is set after writing, since writing the content would renew it.
        QVERIFY(file.setFileTime(remoteTime, QFileDevice::FileModificationTime));
    }
    auto server = startServer(box.root);
    QVERIFY(server);

    // The display is parented to panel, so it is deleted with the panel, and the panel's palette
    // is the reference for its background at the end.
    QWidget panel;
    QTextEdit log;
    QProgressBar totalBar, fileBar;
    QPushButton cancelButton, pauseButton;
    auto *display = new QLCDNumber(&panel);
    OFtp given;
    // With a given connection, the test logs in itself and waits for done(), so the job must start
    // from a connection that is already logged in.
    if (!ownConnection) {
        QSignalSpy loggedIn(&given, &FtpClient::done);
        given.connectToHost(server->host(), server->port());
        given.login(server->user(), server->password());
        QVERIFY(loggedIn.wait());
        QCOMPARE(given.state(), FtpClient::LoggedIn);
    }
    // Commands sent before this point belong to the test's own login, so jobCommands holds only
    // what the job sent.
    const int commandsBefore = server->commands().size();

    // "." and ".." among the wanted names must be left out of the plan; in the row without
    // widgets, every widget pointer is null.
    auto *job = new CopyFtpToLocal(connectionData(*server), remoteDir, {".", "docs", "..", "top.txt"},
                                   box.local + localSuffix, widgets ? &log : nullptr,
                                   widgets ? &totalBar : nullptr, widgets ? &fileBar : nullptr,
                                   widgets ? &cancelButton : nullptr, widgets ? &pauseButton : nullptr,
                                   widgets ? display : nullptr);
    // Index 7 must come back as the final "ready 7" event.
    job->setJobIndex(7);
    JobRecorder recorder(job);
    if (widgets) {
        QCOMPARE(cancelButton.text(), QStringLiteral("Abbrechen"));
        QCOMPARE(pauseButton.text(), QStringLiteral("Pause"));
        pauseButton.click(); // recorded only: the job goes on
    }
    // Without an argument, the job is expected to connect and log in on its own from
    // connectionData(); with &given, it reuses the logged-in connection.
    if (ownConnection)
        job->start();
    else
        job->start(&given);
    QVERIFY(recorder.waitForEnd());

    // The plan: LISTs breadth first, then the files in the order queued.
    const QStringList jobCommands = server->commands().mid(commandsBefore);
    // Exactly one USER in each row: the job's own, or the test's login on the given connection.
    QCOMPARE(commandsStartingWith(*server, {"USER"}).size(), 1);
    // Every LIST comes before the first RETR, one listing level after the next, and the files
    // follow in the order in which they were found.
    QCOMPARE(commandsStartingWith(*server, {"LIST", "RETR"}),
             (QStringList{"LIST " + listPrefix, "LIST " + listPrefix + "docs", "LIST " + listPrefix + "docs/img",
                          "LIST " + listPrefix + "docs/img/deep", "RETR " + listPrefix + "top.txt",
                          "RETR " + listPrefix + "docs/a.txt", "RETR " + listPrefix + "docs/img/b.png",
                          "RETR " + listPrefix + "docs/img/deep/c.bin"}));
    if (!ownConnection) {
        // Neither connect nor login: the job goes straight to its listing.
        const QStringList own = jobCommands.filter(QRegularExpression("^(USER|PASS|LIST|RETR)"));
        QVERIFY(own.first().startsWith("LIST"));
        // The job is expected to close even a connection it was handed once it ends.
        QCOMPARE(given.state(), FtpClient::Unconnected);
    }

    // The local tree, every byte identical, no temporary file left.
    QCOMPARE(treeOf(box.local), (QStringList{"docs/", "docs/a.txt", "docs/empty.txt", "docs/img/", "docs/img/b.png",
                                             "docs/img/deep/", "docs/img/deep/c.bin", "top.txt"}));
    // docs/empty.txt is left out of fetched: no transfer, event or file-time check is expected for
    // it, only its content and a done line.
    const QStringList fetched{"top.txt", "docs/a.txt", "docs/img/b.png", "docs/img/deep/c.bin"};
    for (const QString &path : fetched + QStringList{"docs/empty.txt"})
        QCOMPARE(readFile(box.localFile(path)), served.value(path));

    // File times: the listed time, taken as local time, whole seconds.
    const QDateTime localTime(remoteTime.date(), remoteTime.time(), Qt::LocalTime);
    // lastModified() gives local time, so a listed 12:00 must read 12:00 locally and not 12:00 UTC
    // converted.
    for (const QString &path : fetched)
        QCOMPARE(QFileInfo(box.localFile(path)).lastModified(), localTime);

    const QString local = box.local + '/';
    // Each folder yields two events: a "file" event with the bare name, whose size the recorder
    // turns into "dir", and an "info" event with the full local path.
    QStringList events{"file docs dir", "info " + local + "docs dir", "file img dir", "info " + local + "docs/img dir",
                       "file deep dir", "info " + local + "docs/img/deep dir"};
    for (const QString &path : fetched) {
        const QString size = QString::number(served.value(path).size());
        events << "file " + local + path + ' ' + size << "info " + local + path + ' ' + size;
    }
    events << "finished" << "ready 7";
    QCOMPARE(recorder.events, events);
    // Entries 0 to 2 belong to the three folders, so indices 3 to 6 are the dates of the four
    // fetched files.
    for (int i = 3; i < 3 + fetched.size(); ++i)
        QCOMPARE(recorder.fileDates.at(i), localTime);

    // Everything below checks only what the widgets show.
    if (!widgets)
        return;
    // The test never gives the OFtp it hands over a host name, so on that connection every line
    // begins with the text alone.
    const QString host = ownConnection ? server->host() : QString();
    qint64 total = 0;
    for (const QString &path : fetched)
        total += served.value(path).size();
    // The lookup, connect and login lines come from OFtp's state handling and appear only for the
    // job's own connection.
    QStringList lines{shown(host, waitLine)};
    if (ownConnection) {
        lines << host + " wird gesucht ..." << host + " gefunden, Verbindung wird aufgebaut ..."
              << host + ": Verbindung aufgebaut, bitte warten für Einloggen ..." << host + ": erfolgreich eingeloggt";
    }
    lines << shown(host, totalLine(total));
    for (const QString &path :
         QStringList{"top.txt", "docs/a.txt", "docs/empty.txt", "docs/img/b.png", "docs/img/deep/c.bin"}) {
        // An empty file is expected to get no portion line but still its done line.
        if (!served.value(path).isEmpty())
            lines << shown(host, portionLine(QFileInfo(path).fileName(), served.value(path).size()));
        lines << shown(host, doneLine(local + path));
    }
    // The closing lines come from the own connection's state changes, before the final result
    // line.
    if (ownConnection)
        lines << host + ": Verbindung wird geschlossen ..." << host + ": Verbindung ist geschlossen";
    lines << shown(host, completeLine);
    QCOMPARE(logLines(log), lines);

    // 10 + 1000 + 300000 + 3 = 301013 bytes fit in int, so the bar counts single bytes and ends
    // exactly at its maximum.
    QCOMPARE(totalBar.maximum(), int(total));
    QCOMPARE(totalBar.value(), int(total));
    // Nothing remains at the end, and the display's background must match the panel's.
    QCOMPARE(display->value(), 0.0);
    QCOMPARE(display->palette().color(QPalette::Window), panel.palette().color(QPalette::Window));
}

void TestCopyFtpToLocal::overwriteQuestion_data()
{
    QTest::addColumn<bool>("force");
    QTest::addColumn<QList<ModalBoxAnswerer::Answer>>("answers");
    QTest::addColumn<QStringList>("contents");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("complete");

    using A = ModalBoxAnswerer;
    // Each row gives the answers in the order the boxes appear, the final contents of a, b and c,
    // how many boxes must appear, and whether the run ends complete.
    QTest::newRow("Ja each time") << false << QList<A::Answer>{A::click("Ja"), A::click("Ja"), A::click("Ja")}
                                  << QStringList{"new a", "new b", "new c"} << 3 << true;
    // A single "Ja, alle" covers all three files, so only one box appears.
    QTest::newRow("Ja, alle") << false << QList<A::Answer>{A::click("Ja, alle")}
                              << QStringList{"new a", "new b", "new c"} << 1 << true;
    // Skipped files make the run incomplete even though every transfer that was made succeeded.
    QTest::newRow("Nein, Ja, Nein") << false
                                    << QList<A::Answer>{A::click("Nein"), A::click("Ja"), A::click("Nein")}
                                    << QStringList{"old a", "new b", "old c"} << 3 << false;
    // Abandoning stops before any file is replaced, so one box is all that appears.
    QTest::newRow("Escape abandons the job") << false << QList<A::Answer>{A::escape()}
                                             << QStringList{"old a", "old b", "old c"} << 1 << false;
    QTest::newRow("close control abandons the job") << false << QList<A::Answer>{A::closeControl()}
                                                    << QStringList{"old a", "old b", "old c"} << 1 << false;
    QTest::newRow("forced: no question") << true << QList<A::Answer>{} << QStringList{"new a", "new b", "new c"} << 0
                                         << true;
}

void TestCopyFtpToLocal::overwriteQuestion()
{
    QFETCH(bool, force);
    QFETCH(QList<ModalBoxAnswerer::Answer>, answers);
    QFETCH(QStringList, contents);
    QFETCH(int, questions);
    QFETCH(bool, complete);

    Sandbox box;
    for (const char *name : {"a", "b", "c"}) {
        QVERIFY(writeFile(box.remote(name + QStringLiteral(".txt")), QByteArray("new ") + name));
        QVERIFY(writeFile(box.localFile(name + QStringLiteral(".txt")), QByteArray("old ") + name));
    }
    auto server = startServer(box.root);
    QVERIFY(server);

    // Created before the job starts, so its timer is already polling when the first box opens.
    ModalBoxAnswerer answerer(answers);
    QTextEdit log;
    QProgressBar totalBar;
    auto *job = new CopyFtpToLocal(connectionData(*server), "/pub", {"a.txt", "b.txt", "c.txt"}, box.local, &log,
                                   &totalBar, nullptr, nullptr, nullptr, nullptr);
    // forceOverwriteAll() must suppress every question: zero boxes and all three files new.
    if (force)
        job->forceOverwriteAll();
    JobRecorder recorder(job);
    job->start();
    QVERIFY(recorder.waitForEnd());

    // unexpected stays 0 only if no box appeared after the planned answers ran out.
    QCOMPARE(answerer.unexpected, 0);
    QCOMPARE(answerer.seen.size(), questions);
    if (questions > 0) {
        const ModalBoxAnswerer::Seen &first = answerer.seen.first();
        QCOMPARE(first.title, QStringLiteral("Achtung"));
        QCOMPARE(first.text, "Wollen Sie die Datei\n" + box.local + "/a.txt\nüberschreiben?");
        QCOMPARE(first.icon, int(QMessageBox::Warning));
        // The buttons are sorted because their order in a QMessageBox follows the platform's
        // button layout.
        QStringList buttons = first.buttons;
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"Ja", "Ja, alle", "Nein"}));
        QCOMPARE(first.defaultButton, QStringLiteral("Nein"));
    }
    QStringList found;
    for (const char *name : {"a", "b", "c"})
        found << readFile(box.localFile(name + QStringLiteral(".txt")));
    QCOMPARE(found, contents);
    QCOMPARE(treeOf(box.local), (QStringList{"a.txt", "b.txt", "c.txt"}));
    // One RETR for each file that ended with new content; a skipped or abandoned file is never
    // requested.
    QCOMPARE(commandsStartingWith(*server, {"RETR"}).size(), contents.filter("new").size());
    // However the questions were answered, the job always ends with finished and then ready.
    QCOMPARE(recorder.events.mid(recorder.events.size() - 2), (QStringList{"finished", "ready 0"}));
    QCOMPARE(logLines(log).last(), server->host() + (complete ? completeLine : incompleteLine));
}

void TestCopyFtpToLocal::asciiMode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("split");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<int>("converted");
    // Each LF without a CR gains one and the LF after a CR does not: the 7 bytes "a\nb\r\nc\n"
    // become 9 with two CRs inserted.
    QTest::newRow("ASCII converts") << "ASCII" << 0 << QByteArray("a\r\nb\r\nc\r\n") << 2;
    // "a\nb\r" and "\nc\n" come in two portions.
    QTest::newRow("ASCII, CR LF cut between portions") << "ASCII" << 4 << QByteArray("a\r\nb\r\nc\r\n") << 2;
    // Only the exact upper-case "ASCII" is expected to turn conversion on.
    QTest::newRow("ascii in lower case does not") << "ascii" << 0 << QByteArray("a\nb\r\nc\n") << 0;
    QTest::newRow("BINARY does not") << "BINARY" << 0 << QByteArray("a\nb\r\nc\n") << 0;
}

void TestCopyFtpToLocal::asciiMode()
{
    QFETCH(QString, mode);
    QFETCH(int, split);
    QFETCH(QByteArray, written);
    QFETCH(int, converted);

    Sandbox box;
    const QByteArray sent("a\nb\r\nc\n");
    QVERIFY(writeFile(box.remote("t.txt"), sent));
    QStringList modes;
    // Without a split, the file arrives as one portion.
    if (split > 0)
        modes << QStringLiteral("split-retr:/pub/t.txt=%1").arg(split);
    auto server = startServer(box.root, modes);
    QVERIFY(server);

    // Set directly through the static member; cleanup() restores BINARY through setTransferMode().
    CopyFtpToLocal::transferMode = mode;
    QTextEdit log;
    QProgressBar totalBar;
    auto *job = new CopyFtpToLocal(connectionData(*server), "/pub", {"t.txt"}, box.local, &log, &totalBar, nullptr,
                                   nullptr, nullptr, nullptr);
    JobRecorder recorder(job);
    job->start();
    QVERIFY(recorder.waitForEnd());

    const QString h = server->host();
    const QString local = box.localFile("t.txt");
    QCOMPARE(readFile(local), written);
    QStringList expected{h + portionLine("t.txt", sent.size())};
    if (converted)
        expected << h + QStringLiteral(" %1 Return-Zeichen wurden konvertiert (ASCII-Modus)").arg(converted);
    expected << h + doneLine(local);
    const QStringList lines = logLines(log);
    const int first = lines.indexOf(expected.first());
    // first is greater than 0 because the wait and total lines come before the portion line.
    QVERIFY(first > 0);
    QCOMPARE(lines.mid(first, expected.size()), expected);
    // Bars and completion count the bytes as they came.
    QCOMPARE(totalBar.value(), sent.size());
    QCOMPARE(lines.last(), h + completeLine);
    // The file event carries the written size, 9 in the ASCII rows, not the 7 bytes sent.
    QCOMPARE(recorder.events.first(), QStringLiteral("file %1 %2").arg(local).arg(written.size()));
}

void TestCopyFtpToLocal::incompleteTransfer_data()
{
    // a.txt as the server holds it (0: not at all) and as its listing gives it.
    QTest::addColumn<int>("servedSize");
    QTest::addColumn<int>("listedSize");
    QTest::addColumn<QString>("mode");
    // In every row a.txt must fail while b.txt, queued after it, still arrives whole.
    QTest::newRow("file arrives short") << 10 << 10 << "short:/pub/a.txt=3";
    // servedSize 0 puts no a.txt on the server, so only the substituted listing names it.
    QTest::newRow("RETR fails") << 0 << 10 << "";
    // The listed size is reached with the first portion, the rest follows.
    QTest::newRow("file grew after the listing") << 200 << 100 << "split-retr:/pub/a.txt=100";
    QTest::newRow("error reply after the data") << 10 << 10 << "fail-after-retr:/pub/a.txt";
    // Stopped at the first byte past the listed size.
    QTest::newRow("transfer never ends") << 100 << 100 << "endless-retr:/pub/a.txt";
}

void TestCopyFtpToLocal::incompleteTransfer()
{
    QFETCH(int, servedSize);
    QFETCH(int, listedSize);
    QFETCH(QString, mode);

    Sandbox box;
    // 2000 bytes that must arrive unchanged whatever happened to a.txt.
    const QByteArray b = pattern(2000, 5);
    QVERIFY(writeFile(box.remote("b.txt"), b));
    QStringList modes;
    if (!mode.isEmpty())
        modes << mode;
    if (servedSize > 0)
        QVERIFY(writeFile(box.remote("a.txt"), pattern(servedSize)));
    // The real listing is replaced only when the sizes differ, so the job plans with the listed
    // size, for example 100 against 200 served.
    if (listedSize != servedSize) {
        const QString listing = box.dir.filePath("listing");
        QVERIFY(writeFile(listing, listLine('-', listedSize, "a.txt") + listLine('-', b.size(), "b.txt")));
        modes << "listing:/pub=" + listing;
    }
    // An old local a.txt whose content and time must survive every failed transfer.
    QVERIFY(writeFile(box.localFile("a.txt"), "old"));
    const QDateTime oldTime = QFileInfo(box.localFile("a.txt")).lastModified();
    auto server = startServer(box.root, modes);
    QVERIFY(server);

    QWidget panel;
    QTextEdit log;
    QProgressBar totalBar, fileBar;
    auto *display = new QLCDNumber(&panel);
    auto *job = new CopyFtpToLocal(connectionData(*server), "/pub", {"a.txt", "b.txt"}, box.local, &log, &totalBar,
                                   &fileBar, nullptr, nullptr, display);
    job->forceOverwriteAll();
    JobRecorder recorder(job);
    // What the display shows while the bars move: never less than nothing.
    double leastShown = 0;
    // leastShown drops below 0 only if the display ever shows a negative number of remaining bytes
    // while either bar moves.
    for (QProgressBar *bar : {&totalBar, &fileBar})
        connect(bar, &QProgressBar::valueChanged, job, [&] { leastShown = qMin(leastShown, display->value()); });
    job->start();
    QVERIFY(recorder.waitForEnd());
    QCOMPARE(leastShown, 0.0);

    // a.txt is still requested in every row, even when the server cannot serve it.
    QCOMPARE(commandsStartingWith(*server, {"RETR"}), (QStringList{"RETR /pub/a.txt", "RETR /pub/b.txt"}));
    QCOMPARE(readFile(box.localFile("a.txt")), QByteArray("old"));
    QCOMPARE(QFileInfo(box.localFile("a.txt")).lastModified(), oldTime);
    QCOMPARE(readFile(box.localFile("b.txt")), b);
    QCOMPARE(treeOf(box.local), (QStringList{"a.txt", "b.txt"}));
    const QString bPath = box.localFile("b.txt");
    QCOMPARE(recorder.events, (QStringList{QStringLiteral("file %1 %2").arg(bPath).arg(b.size()),
                                           QStringLiteral("info %1 %2").arg(bPath).arg(b.size()), "finished",
                                           "ready 0"}));

    const QString h = server->host();
    const QStringList lines = logLines(log);
    // The portion line gives the listed size, and it is missing only in the row where the server
    // has no a.txt.
    QCOMPARE(lines.contains(h + portionLine("a.txt", listedSize)), servedSize > 0);
    QVERIFY(!lines.contains(h + doneLine(box.localFile("a.txt"))));
    const int bFirst = lines.indexOf(h + portionLine("b.txt", b.size()));
    QVERIFY(bFirst > 0);
    // b.txt's done line directly follows its portion line.
    QCOMPARE(lines.at(bFirst + 1), h + doneLine(bPath));
    QCOMPARE(lines.last(), h + incompleteLine);
}

void TestCopyFtpToLocal::cancel_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("oldFile");
    // when picks the moment of the cancel, and oldFile puts a local big.bin in place beforehand.
    QTest::newRow("within the first event window of start") << "start" << true;
    QTest::newRow("during the listing") << "listing" << false;
    QTest::newRow("during a transfer, no local file") << "transfer" << false;
    QTest::newRow("during a transfer, old local file kept") << "transfer" << true;
    // No byte comes any more, long before the idle limit would end it.
    QTest::newRow("during a stalled transfer") << "stalled" << true;
    // Answered "Ja" after the cancel: the file is still left alone.
    QTest::newRow("while the overwrite question is open") << "question" << true;
    // The server stalls the transfer and never answers ABOR, or never QUIT.
    QTest::newRow("ABOR ignored") << "ignored abort" << true;
    QTest::newRow("QUIT never answered") << "silent quit" << true;
}

void TestCopyFtpToLocal::cancel()
{
    // From the cancel on: no command but ABOR and QUIT, nothing changed
    // locally, and the job ends at once.
    QFETCH(QString, when);
    QFETCH(bool, oldFile);

    Sandbox box;
    // Together with z.txt's one byte, this size gives the total of 1048577 bytes expected in the
    // log.
    const int bigSize = 1 << 20;
    QVERIFY(writeFile(box.remote("big.bin"), pattern(bigSize)));
    QVERIFY(writeFile(box.remote("z.txt"), "z"));
    if (oldFile)
        QVERIFY(writeFile(box.localFile("big.bin"), "old"));
    const QFileInfo before(box.localFile("big.bin"));
    const QStringList treeBefore = treeOf(box.local);
    // A listing that never ends unless the job stops it.
    const QString endless = box.dir.filePath("listing");
    QVERIFY(writeFile(endless, listLine('-', 1, "x{n}")));
    const QStringList modes = when == "stalled" ? QStringList{"stall-retr:/pub/big.bin=1000"}
        : when == "listing"                     ? QStringList{"endless-listing:/pub=" + endless}
        : when == "ignored abort"               ? QStringList{"ignore-abor"}
        : when == "silent quit"                 ? QStringList{"throttle=65536", "silent-quit"}
                                                : QStringList{"throttle=65536"};
    auto server = startServer(box.root, modes);
    QVERIFY(server);

    OFtp ftp;
    QSignalSpy loggedIn(&ftp, &FtpClient::done);
    // Counts connection failures; only the row whose server ignores ABOR expects one.
    QSignalSpy errors(&ftp, qOverload<>(&OFtp::errorOccured));
    ftp.connectToHost(server->host(), server->port());
    ftp.login(server->user(), server->password());
    QVERIFY(loggedIn.wait());

    QTextEdit log;
    QProgressBar totalBar, fileBar;
    // An empty connection list, since the job runs on the ftp connection handed to start().
    auto *job = new CopyFtpToLocal({}, "/pub", {"big.bin", "z.txt"}, box.local, &log, &totalBar, &fileBar, nullptr,
                                   nullptr, nullptr);
    if (when != "question")
        job->forceOverwriteAll();
    JobRecorder recorder(job);
    // guard goes null once the job deletes itself, so cancelJob never touches a deleted job.
    QPointer<CopyFtpToLocal> guard(job);
    QElapsedTimer sinceCancel;
    // Cancels at most once and starts the clock that the 5-second bound is measured from.
    const auto cancelJob = [&] {
        if (!sinceCancel.isValid() && guard) {
            sinceCancel.start();
            guard->cancel();
        }
    };
    std::unique_ptr<ModalBoxAnswerer> answerer;
    QTimer questionWatch;
    if (when == "start") {
        // Runs inside start(), while it lets pending events through.
        QTimer::singleShot(0, job, cancelJob);
    } else if (when == "question") {
        // Cancels as soon as a modal box is up, then lets an answerer click "Ja"; the local file
        // must still stay as it was.
        connect(&questionWatch, &QTimer::timeout, job, [&] {
            if (QApplication::activeModalWidget() && !answerer) {
                cancelJob();
                answerer = std::make_unique<ModalBoxAnswerer>(QList<ModalBoxAnswerer::Answer>{ModalBoxAnswerer::click("Ja")});
            }
        });
        questionWatch.start(10);
    } else if (when == "listing") {
        // Connected before the job's own receiver, so the job sees the cancel
        // with the first entry.
        connect(&ftp, &FtpClient::listInfo, job, cancelJob);
    } else {
        // The first progress on the file bar queues the cancel for a later turn of the event loop
        // instead of cancelling inside the bar's signal.
        connect(&fileBar, &QProgressBar::valueChanged, job, [&](int value) {
            if (value > 0)
                QTimer::singleShot(0, job, cancelJob);
        });
    }
    job->start(&ftp);
    QVERIFY(recorder.waitForEnd());
    QVERIFY(sinceCancel.isValid());
    // The job must end within 5 seconds of the cancel, even when the server stalls or never
    // answers ABOR or QUIT.
    QVERIFY2(sinceCancel.elapsed() < 5000, qPrintable(QString::number(sinceCancel.elapsed())));

    const bool transfer = when == "transfer" || when == "stalled" || when == "ignored abort" || when == "silent quit";
    QStringList fetching;
    // A cancel inside start() comes before the job's LIST, so no command of the run is expected at
    // all.
    if (when != "start")
        fetching << "LIST /pub/";
    if (transfer)
        fetching << "RETR /pub/big.bin";
    QCOMPARE(commandsStartingWith(*server, {"LIST", "RETR"}), fetching);
    QStringList lines{"Bitte warten, ..."};
    QStringList events;
    if (when == "question")
        lines << totalLine(bigSize + 1).trimmed();
    if (transfer) {
        // The target as the file system then shows it: old or missing.
        lines << totalLine(bigSize + 1).trimmed() << portionLine("big.bin", bigSize).trimmed();
        // The file event carries only the name, and both events give the target's size as it then
        // is: 3 bytes for the old file or 0 when missing.
        events << QStringLiteral("file big.bin %1").arg(before.size())
               << QStringLiteral("info %1 %2").arg(box.localFile("big.bin")).arg(before.size());
        QCOMPARE(recorder.fileDates.first(), before.lastModified());
    }
    // Nothing wanted arrived.
    lines << canceledLine.trimmed() << incompleteLine.trimmed();
    events << "canceled" << "finished" << "ready 0";
    QCOMPARE(logLines(log), lines);
    QCOMPARE(recorder.events, events);

    // The local tree, size and time must match the state before the run in every row.
    QCOMPARE(treeOf(box.local), treeBefore);
    const QFileInfo after(box.localFile("big.bin"));
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.lastModified(), before.lastModified());
    QCOMPARE(readFile(box.localFile("big.bin")), oldFile ? QByteArray("old") : QByteArray("<missing>"));

    // QTRY waits, since the connection may still be closing after the job is gone.
    QTRY_COMPARE(ftp.state(), FtpClient::Unconnected);
    // A server that ignores ABOR has its connection closed without a QUIT.
    const bool quitSent = when != "ignored abort";
    if (quitSent)
        QVERIFY(server->waitForCommand("QUIT"));
    QStringList sent = server->commands();
    // Finds the last LIST, RETR or PASS sent and keeps only what followed it; after removing
    // ABORs, nothing but a QUIT may remain.
    const auto lastOfRun = std::find_if(sent.crbegin(), sent.crend(), [](const QString &command) {
        return command.startsWith("LIST") || command.startsWith("RETR") || command.startsWith("PASS");
    });
    // crend() minus the reverse iterator is the index just after the found command; for example,
    // with 10 commands and the last RETR at index 7, this gives 8, and mid(8) keeps indices 8 and
    // 9.
    sent = sent.mid(int(sent.crend() - lastOfRun));
    sent.removeAll("ABOR");
    QCOMPARE(sent, quitSent ? QStringList{"QUIT"} : QStringList{});
    // A cancel is no failure of the connection; a server that ignores ABOR is.
    QCOMPARE(errors.count(), quitSent ? 0 : 1);
}

void TestCopyFtpToLocal::unpacking_data()
{
    QTest::addColumn<QString>("remoteName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("decompress");
    QTest::addColumn<QString>("localName");
    QTest::addColumn<QByteArray>("localContent");

    // 200 copies of a 19-byte line make 3800 bytes of repeating text.
    const QByteArray plain = QByteArray("line of the report\n").repeated(200);
    const QByteArray packed = compressedFile(plain);
    QByteArray bad = packed;
    // Offset 40 lies past the 22-byte marker and the 4-byte length that qCompress puts first, so
    // the six bytes break the compressed block itself.
    bad.replace(40, 6, "broken");
    QTest::newRow(".cpr unpacked") << "report.pdf.cpr" << packed << true << "report.pdf" << plain;
    // The marker decides, not the name: a file without ".cpr" is unpacked in place.
    QTest::newRow("plain name unpacked in place") << "report.pdf" << packed << true << "report.pdf" << plain;
    QTest::newRow("bad block stays as it arrived") << "bad.cpr" << bad << true << "bad.cpr" << bad;
    // 20 bytes are fewer than the marker alone: a 4-byte length, 17 characters and the terminating
    // zero that QDataStream writes.
    QTest::newRow("under 22 bytes") << "tiny.cpr" << packed.left(20) << true << "tiny.cpr" << packed.left(20);
    // With decompress off, even a good packed file stays exactly as it arrived.
    QTest::newRow("decompress off") << "report.pdf.cpr" << packed << false << "report.pdf.cpr" << packed;
}

void TestCopyFtpToLocal::unpacking()
{
    QFETCH(QString, remoteName);
    QFETCH(QByteArray, content);
    QFETCH(bool, decompress);
    QFETCH(QString, localName);
    QFETCH(QByteArray, localContent);

    Sandbox box;
    QVERIFY(writeFile(box.remote(remoteName), content));
    const QDateTime listed = QDateTime::currentDateTimeUtc().addDays(-2);
    const QDateTime remoteTime(listed.date(), QTime(listed.time().hour(), listed.time().minute()), Qt::UTC);
    {
        QFile file(box.remote(remoteName));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(remoteTime, QFileDevice::FileModificationTime));
    }
    auto server = startServer(box.root);
    QVERIFY(server);

    // No widgets at all: the job must run without a log or bars.
    auto *job = new CopyFtpToLocal(connectionData(*server), "/pub", {remoteName}, box.local, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr);
    // decompress is a public member and is set before start().
    job->decompress = decompress;
    JobRecorder recorder(job);
    job->start();
    QVERIFY(recorder.waitForEnd());

    const QString local = box.localFile(localName);
    QCOMPARE(treeOf(box.local), QStringList{localName});
    QCOMPARE(readFile(local), localContent);
    const QDateTime localTime(remoteTime.date(), remoteTime.time(), Qt::LocalTime);
    // The unpacked file keeps the listed time, like any fetched file.
    QCOMPARE(QFileInfo(local).lastModified(), localTime);
    // The events carry the size of the file that holds the data at the end, the unpacked one when
    // unpacking succeeds.
    QCOMPARE(recorder.events, (QStringList{QStringLiteral("file %1 %2").arg(local).arg(localContent.size()),
                                           QStringLiteral("info %1 %2").arg(local).arg(localContent.size()),
                                           "finished", "ready 0"}));
}

void TestCopyFtpToLocal::hostileListing()
{
    // Names that cannot be local path components, at the top level and below
    // a wanted directory; the server serves them from elsewhere if asked.
    Sandbox box;
    QDir().mkpath(box.remote("sub"));
    QVERIFY(writeFile(box.remote("good.txt"), "good"));
    QVERIFY(writeFile(box.remote("sub/ok.txt"), "ok"));
    const QString bait = box.dir.filePath("bait");
    QVERIFY(writeFile(bait, "bait"));
    // Slashes, backslashes, dot names and a symbolic link, listed both at the top level and again
    // inside sub.
    const QByteArray hostile = listLine('-', 4, "../x") + listLine('-', 4, "a/b") + listLine('-', 4, "..\\x")
                               + listLine('d', 4096, "..") + listLine('d', 4096, ".") + listLine('d', 4096, "../up")
                               + listLine('l', 11, "link -> /etc/passwd");
    const QString top = box.dir.filePath("top-listing");
    const QString below = box.dir.filePath("sub-listing");
    QVERIFY(writeFile(top, hostile + listLine('-', 4, "good.txt") + listLine('d', 4096, "sub")));
    QVERIFY(writeFile(below, hostile + listLine('-', 2, "ok.txt")));
    QStringList modes{"listing:/pub=" + top, "listing:/pub/sub=" + below};
    // If the job ever requested one of these names, the server would hand out bait, which would
    // then appear in the tree.
    for (const QString &name :
         QStringList{"../x", "a/b", "..\\x", "link", "sub/../x", "sub/a/b", "sub/..\\x", "sub/link"})
        modes << "file:/pub/" + name + "=" + bait;
    auto server = startServer(box.root, modes);
    QVERIFY(server);

    // The whole sandbox is recorded, so anything written next to local and not just inside it
    // would show.
    const QStringList outside = treeOf(box.dir.path());
    auto *job = new CopyFtpToLocal(connectionData(*server), "/pub",
                                   {"../x", "a/b", "..\\x", "..", "../up", "link", "good.txt", "sub"}, box.local,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    JobRecorder recorder(job);
    job->start();
    QVERIFY(recorder.waitForEnd());

    // Only the acceptable names are listed and fetched.
    QCOMPARE(commandsStartingWith(*server, {"LIST", "RETR"}),
             (QStringList{"LIST /pub/", "LIST /pub/sub", "RETR /pub/good.txt", "RETR /pub/sub/ok.txt"}));
    QCOMPARE(treeOf(box.local), (QStringList{"good.txt", "sub/", "sub/ok.txt"}));
    QStringList expectedOutside = outside;
    expectedOutside << "local/good.txt" << "local/sub/" << "local/sub/ok.txt";
    expectedOutside.sort();
    QCOMPARE(treeOf(box.dir.path()), expectedOutside);
}

void TestCopyFtpToLocal::nothingWanted()
{
    // Wanted names "." and ".." leave nothing to look for: total 0, normal end.
    Sandbox box;
    QVERIFY(writeFile(box.remote("a.txt"), "a"));
    auto server = startServer(box.root);
    QVERIFY(server);

    QTextEdit log;
    QProgressBar totalBar;
    auto *job = new CopyFtpToLocal(connectionData(*server), "/pub", {".", ".."}, box.local, &log, &totalBar, nullptr,
                                   nullptr, nullptr, nullptr);
    JobRecorder recorder(job);
    job->start();
    QVERIFY(recorder.waitForEnd());

    const QStringList lines = logLines(log);
    // A total of 0 is still written, and the run counts as successful.
    QVERIFY(lines.contains(server->host() + totalLine(0)));
    QCOMPARE(lines.last(), server->host() + completeLine);
    // No file events at all, only finished and ready.
    QCOMPARE(recorder.events, (QStringList{"finished", "ready 0"}));
    QCOMPARE(commandsStartingWith(*server, {"RETR"}), QStringList());
    QCOMPARE(treeOf(box.local), QStringList());
}

void TestCopyFtpToLocal::outcome_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("wanted");
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QString>("reported"); // the log line that names what did not come

    // Only the first two rows end complete; every other row misses at least one file it set out to
    // fetch.
    QTest::newRow("all there") << "" << QStringList{"a.txt", "b.txt"} << QStringList{"a.txt", "b.txt"} << true << "";
    QTest::newRow("entries skipped on purpose")
        << "" << QStringList{"a.txt", "sub"} << QStringList{"a.txt", "sub/", "sub/c.txt"} << true << "";
    // refused, password and host fail before any LIST, so the local tree stays empty.
    QTest::newRow("nobody listens") << "refused" << QStringList{"a.txt"} << QStringList() << false << "";
    QTest::newRow("password rejected") << "password" << QStringList{"a.txt"} << QStringList() << false << "";
    // Not found, and shown in every line as the text it is.
    QTest::newRow("host that reads as markup") << "host" << QStringList{"a.txt"} << QStringList() << false << "";
    QTest::newRow("wanted name missing") << "" << QStringList{"a.txt", "missing.txt"} << QStringList{"a.txt"}
                                         << false << "";
    QTest::newRow("one file short") << "short" << QStringList{"a.txt", "b.txt"} << QStringList{"a.txt"} << false
                                    << "";
    // gone is listed as a folder, so it is created locally before its own LIST fails.
    QTest::newRow("listing of a directory fails") << "" << QStringList{"a.txt", "gone"}
                                                  << QStringList{"a.txt", "gone/"} << false << "";
    QTest::newRow("wanted name is a symlink") << "" << QStringList{"a.txt", "link"} << QStringList{"a.txt"} << false
                                              << " Nicht geladen: /pub/link (symbolischer Link)";
    QTest::newRow("name with a slash") << "" << QStringList{"a.txt", "../x"} << QStringList{"a.txt"} << false
                                       << " Nicht geladen: /pub/../x (Name nicht zulässig)";
    QTest::newRow("name with a backslash") << "" << QStringList{"a.txt", "<i>back\\slash"} << QStringList{"a.txt"}
                                           << false << " Nicht geladen: /pub/<i>back\\slash (Name nicht zulässig)";
    QTest::newRow("name with a control character")
        << "" << QStringList{"a.txt", "bell\aname"} << QStringList{"a.txt"} << false
        << " Nicht geladen: /pub/bell\aname (Name nicht zulässig)";
    // 9223372036854775808 is 2^63, one past the largest qint64.
    QTest::newRow("size beyond 63 bits") << "" << QStringList{"a.txt", "huge"} << QStringList{"a.txt"} << false
                                         << " Nicht geladen: /pub/huge (Grösse nicht verwendbar)";
    // Its RETR names another file, which the server does not have.
    QTest::newRow("name that is not UTF-8") << "" << QStringList{"a.txt", QStringLiteral("n\uFFFDx")}
                                            << QStringList{"a.txt"} << false << "";
    // Its target name is taken by a folder: the packed file stays.
    QTest::newRow("packed file that does not unpack")
        << "unpack" << QStringList{"a.txt", "c.txt.cpr"} << QStringList{"a.txt", "c.txt.cpr", "c.txt/"} << false
        << " Entpacken fehlgeschlagen: LOCAL/c.txt.cpr";
}

void TestCopyFtpToLocal::outcome()
{
    // "erfolgreich" only when every file the job set out to fetch arrived.
    QFETCH(QString, fault);
    QFETCH(QStringList, wanted);
    QFETCH(QStringList, tree);
    QFETCH(bool, complete);
    QFETCH(QString, reported);

    Sandbox box;
    QVERIFY(writeFile(box.remote("a.txt"), "a"));
    QVERIFY(writeFile(box.remote("b.txt"), "bb"));
    QVERIFY(QDir().mkpath(box.remote("sub")) && writeFile(box.remote("sub/c.txt"), "c"));
    const QByteArray packed = compressedFile("plain c");
    QVERIFY(writeFile(box.remote("c.txt.cpr"), packed));
    // "gone" is listed but not there, so its own LIST fails.
    const QString listing = box.dir.filePath("listing");
    // One listing holds good files and every kind of rejected entry; the wanted list decides which
    // of them a row meets.
    QVERIFY(writeFile(listing, listLine('-', 1, "a.txt") + listLine('-', 2, "b.txt") + listLine('d', 4096, "gone")
                                   + listLine('d', 4096, ".") + listLine('d', 4096, "..") + listLine('-', 4, "../x")
                                   + listLine('l', 5, "link -> a.txt") + listLine('-', 1, "<i>back\\slash")
                                   + listLine('-', 1, "bell\aname") + listLine('-', 1, "n\xffx")
                                   + listLine('-', 1, "huge").replace(" 1 ", " 9223372036854775808 ")
                                   + listLine('-', packed.size(), "c.txt.cpr") + listLine('d', 4096, "sub")));
    // Inside a fetched folder: skipped without counting against the run.
    const QString subListing = box.dir.filePath("sub-listing");
    QVERIFY(writeFile(subListing, listLine('d', 4096, ".") + listLine('d', 4096, "..")
                                      + listLine('l', 8, "inner -> ../a.txt") + listLine('-', 1, "c.txt")));
    QStringList modes{"listing:/pub=" + listing, "listing:/pub/sub=" + subListing};
    if (fault == "short")
        modes << "short:/pub/b.txt=1";
    // A local folder named c.txt occupies the name that the unpacked file would take.
    if (fault == "unpack")
        QVERIFY(QDir().mkdir(box.localFile("c.txt")));
    auto server = startServer(box.root, modes);
    QVERIFY(server);
    QStringList data = connectionData(*server);
    QTcpServer closed;
    // The port of a listener that has just closed, so nothing answers there.
    if (fault == "refused") {
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        data[1] = QString::number(closed.serverPort());
        closed.close();
    } else if (fault == "password") {
        data[3] += "wrong";
    } else if (fault == "host") {
        // A host name full of table markup: it is never found, and the log must still show it as
        // text without building a table.
        data[0] = "<b>x</b><table><tr><td>";
    }

    QTextEdit log;
    QProgressBar totalBar;
    auto *job = new CopyFtpToLocal(data, "/pub", wanted, box.local, &log, &totalBar, nullptr, nullptr, nullptr,
                                   nullptr);
    job->decompress = true;
    JobRecorder recorder(job);
    job->start();
    QVERIFY(recorder.waitForEnd(10000));

    QCOMPARE(recorder.events.mid(recorder.events.size() - 2), (QStringList{"finished", "ready 0"}));
    if (fault == "refused" || fault == "password" || fault == "host")
        QCOMPARE(commandsStartingWith(*server, {"LIST", "RETR"}), QStringList());
    QCOMPARE(treeOf(box.local), tree);
    const QStringList lines = logLines(log);
    // Every line starts with data[0], the host as given, including the markup host.
    QCOMPARE(lines.last(), data[0] + (complete ? completeLine : incompleteLine));
    if (!reported.isEmpty())
        QVERIFY2(lines.contains(data[0] + QString(reported).replace("LOCAL", box.local)),
                 qPrintable(lines.join('\n')));
    // A table in the log would appear as a child frame of the root frame.
    QVERIFY(log.document()->rootFrame()->childFrames().isEmpty());
}

void TestCopyFtpToLocal::hugeSizes_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QStringList>("fetched");

    // 2^63 - 1 fits a qint64 on its own and is requested, but the served file is far shorter, so
    // the run ends incomplete.
    QTest::newRow("one entry of 2^63 - 1") << listLine('-', 9223372036854775807, "huge") << "9223372036854775807"
                                           << QStringList{"RETR /pub/huge"};
    // 4 + 5000000000000000000 fits; adding 2^63 - 1 or another 5000000000000000000 would pass the
    // qint64 maximum, so huge and big2 are skipped and only the first two are requested.
    QTest::newRow("entries adding up past 2^63")
        << listLine('-', 4, "small.txt") + listLine('-', 5000000000000000000, "big1")
               + listLine('-', 9223372036854775807, "huge") + listLine('-', 5000000000000000000, "big2")
        << "5000000000000000004" << QStringList{"RETR /pub/small.txt", "RETR /pub/big1"};
}

void TestCopyFtpToLocal::hugeSizes()
{
    // Sizes the totals cannot hold skip their entry; nothing overflows (the
    // sanitizer build stops at signed overflow).
    QFETCH(QByteArray, listing);
    QFETCH(QString, total);
    QFETCH(QStringList, fetched);

    Sandbox box;
    QVERIFY(writeFile(box.remote("small.txt"), "smal"));
    QVERIFY(writeFile(box.remote("huge"), "only a few bytes"));
    const QString listingFile = box.dir.filePath("listing");
    QVERIFY(writeFile(listingFile, listing));
    auto server = startServer(box.root, {"listing:/pub=" + listingFile});
    QVERIFY(server);

    QWidget panel;
    QTextEdit log;
    QProgressBar totalBar, fileBar;
    auto *display = new QLCDNumber(&panel);
    auto *job = new CopyFtpToLocal(connectionData(*server), "/pub", {"small.txt", "big1", "huge", "big2"},
                                   box.local, &log, &totalBar, &fileBar, nullptr, nullptr, display);
    JobRecorder recorder(job);
    job->start();
    QVERIFY(recorder.waitForEnd());

    QCOMPARE(commandsStartingWith(*server, {"RETR"}), fetched);
    const QStringList lines = logLines(log);
    QVERIFY(lines.contains(server->host() + QStringLiteral(" Gesamtgrösse aller Dateien für Download: ") + total
                           + QStringLiteral(" Bytes")));
    QCOMPARE(lines.last(), server->host() + incompleteLine);
    // In the second row only small.txt exists in full; big1 has no file on the server and huge
    // arrives short.
    QCOMPARE(treeOf(box.local), fetched.size() == 2 ? QStringList{"small.txt"} : QStringList());
}

void TestCopyFtpToLocal::listingLimits_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("lists");

    // 1 + 64 levels below the remote directory.
    QTest::newRow("64 levels") << "loop" << 65;
    // "/pub/" + 33 names of 120 bytes with their slashes: 3,997 bytes; 34
    // would make 4,118.
    QTest::newRow("4,096 bytes") << QString(120, 'n') << 34;
    // The bound counts UTF-8 bytes: 60 characters of two bytes each go as
    // deep as 120 of one byte.
    QTest::newRow("names of 60 two-byte characters") << QString(60, QChar(0xFC)) << 34;
    // "/pub/" + 33 names of 123 bytes with their slashes: exactly 4,096.
    QTest::newRow("exactly 4,096 bytes") << QString(123, 'n') << 34;
}

void TestCopyFtpToLocal::listingLimits()
{
    // A directory that lists itself as its own child, at every level.
    QFETCH(QString, name);
    QFETCH(int, lists);

    Sandbox box;
    const QString listing = box.dir.filePath("listing");
    QVERIFY(writeFile(listing, listLine('d', 4096, name.toUtf8())));
    auto server = startServer(box.root, {"listing-tree:/pub=" + listing});
    QVERIFY(server);

    QTextEdit log;
    QProgressBar totalBar;
    auto *job = new CopyFtpToLocal(connectionData(*server), "/pub", {name}, box.local, &log, &totalBar, nullptr,
                                   nullptr, nullptr, nullptr);
    JobRecorder recorder(job);
    job->start();
    QVERIFY(recorder.waitForEnd());

    // 65 LISTs where the depth bound stops the run, 34 where the path length bound stops it first.
    QCOMPARE(commandsStartingWith(*server, {"LIST"}).size(), lists);
    QCOMPARE(logLines(log).last(), server->host() + incompleteLine);
    // In the depth row, the 64 levels below the remote directory become 64 nested local folders.
    if (name == "loop")
        QCOMPARE(treeOf(box.local).size(), 64);
}

void TestCopyFtpToLocal::breadthFirst()
{
    // Two directories per level, listed in an order that is not the
    // alphabetical one: LISTs and transfers follow the listings, level by
    // level.
    Sandbox box;
    const QMap<QString, QByteArray> listings{
        {"", listLine('-', 1, "z.txt") + listLine('d', 4096, "b") + listLine('d', 4096, "a")},
        {"b", listLine('d', 4096, "b2") + listLine('-', 1, "fb.txt") + listLine('d', 4096, "b1")},
        {"a", listLine('-', 1, "fa.txt") + listLine('d', 4096, "a1") + listLine('d', 4096, "a2")},
        {"b/b2", listLine('-', 1, "x.txt")},
        {"b/b1", QByteArray()},
        {"a/a1", listLine('-', 1, "y.txt")},
        {"a/a2", listLine('d', 4096, "deep")},
        {"a/a2/deep", listLine('-', 1, "w.txt")}};
    QStringList modes;
    for (auto it = listings.cbegin(); it != listings.cend(); ++it) {
        QDir().mkpath(box.remote(it.key()));
        // Each listing goes into its own file, named after the path with "/" turned into "-", for
        // example "listing-a-a2-deep".
        const QString file = box.dir.filePath("listing-" + QString(it.key()).replace('/', '-'));
        QVERIFY(writeFile(file, it.value()));
        modes << "listing:/pub/" + it.key() + "=" + file;
    }
    for (const QString &path :
         QStringList{"z.txt", "b/fb.txt", "a/fa.txt", "b/b2/x.txt", "a/a1/y.txt", "a/a2/deep/w.txt"})
        QVERIFY(writeFile(box.remote(path), "1"));
    auto server = startServer(box.root, modes);
    QVERIFY(server);

    // Wanted in the order a, b, z.txt, yet the expected LISTs follow the listing's order, b before
    // a.
    auto *job = new CopyFtpToLocal(connectionData(*server), "/pub", {"a", "b", "z.txt"}, box.local, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr);
    JobRecorder recorder(job);
    job->start();
    QVERIFY(recorder.waitForEnd());

    // The files come only after all listings, folder by folder in the order in which the folders
    // were listed.
    QCOMPARE(commandsStartingWith(*server, {"LIST", "RETR"}),
             (QStringList{"LIST /pub/", "LIST /pub/b", "LIST /pub/a", "LIST /pub/b/b2", "LIST /pub/b/b1",
                          "LIST /pub/a/a1", "LIST /pub/a/a2", "LIST /pub/a/a2/deep", "RETR /pub/z.txt",
                          "RETR /pub/b/fb.txt", "RETR /pub/a/fa.txt", "RETR /pub/b/b2/x.txt", "RETR /pub/a/a1/y.txt",
                          "RETR /pub/a/a2/deep/w.txt"}));
    QStringList created;
    for (const QString &event : recorder.events.filter(QRegularExpression("^info .* dir$")))
        created << event.mid(5 + box.local.size() + 1).chopped(4);
    QCOMPARE(created, (QStringList{"b", "a", "b/b2", "b/b1", "a/a1", "a/a2", "a/a2/deep"}));
}

void TestCopyFtpToLocal::failedCommit()
{
    // The finished download cannot be put in place (a directory has taken its
    // name meanwhile): no completion, the next file still comes.
    Sandbox box;
    QVERIFY(writeFile(box.remote("a.txt"), pattern(1000)));
    QVERIFY(writeFile(box.remote("b.txt"), "b"));
    auto server = startServer(box.root);
    QVERIFY(server);

    QTextEdit log;
    QProgressBar totalBar, fileBar;
    auto *job = new CopyFtpToLocal(connectionData(*server), "/pub", {"a.txt", "b.txt"}, box.local, &log, &totalBar,
                                   &fileBar, nullptr, nullptr, nullptr);
    JobRecorder recorder(job);
    bool blocked = false;
    // At a.txt's first progress, a folder takes its local name, before the job can put the
    // finished file there.
    connect(&fileBar, &QProgressBar::valueChanged, job, [&](int value) {
        if (value > 0 && !blocked)
            blocked = QDir().mkdir(box.localFile("a.txt"));
    });
    job->start();
    QVERIFY(recorder.waitForEnd());

    QVERIFY(blocked);
    const QString bPath = box.localFile("b.txt");
    // a.txt yields no events at all, while b.txt's follow as usual.
    QCOMPARE(recorder.events, (QStringList{"file " + bPath + " 1", "info " + bPath + " 1", "finished", "ready 0"}));
    QCOMPARE(treeOf(box.local), (QStringList{"a.txt/", "b.txt"}));
    const QStringList lines = logLines(log);
    QVERIFY(!lines.contains(server->host() + doneLine(box.localFile("a.txt"))));
    QCOMPARE(lines.last(), server->host() + incompleteLine);
}

void TestCopyFtpToLocal::fullDisk()
{
    // The last bytes of a file wait in the file's buffer until it is put in
    // place; when the disk refuses them there, the old file stays.
    Sandbox box;
    QVERIFY(writeFile(box.remote("a.txt"), pattern(1000)));
    QVERIFY(writeFile(box.localFile("a.txt"), "old"));
    auto server = startServer(box.root);
    QVERIFY(server);

    QTextEdit log;
    QProgressBar totalBar;
    auto *job = new CopyFtpToLocal(connectionData(*server), "/pub", {"a.txt"}, box.local, &log, &totalBar, nullptr,
                                   nullptr, nullptr, nullptr);
    job->forceOverwriteAll();
    JobRecorder recorder(job);
    {
        // Held only while the job runs; the scope ends before the checks read the files.
        const NoFileGrowth noRoom;
        QVERIFY(noRoom.isSet());
        job->start();
        QVERIFY(recorder.waitForEnd());
    }

    // No file events, since no file was put in place.
    QCOMPARE(recorder.events, (QStringList{"finished", "ready 0"}));
    QCOMPARE(treeOf(box.local), QStringList{"a.txt"});
    QCOMPARE(readFile(box.localFile("a.txt")), QByteArray("old"));
    QCOMPARE(logLines(log).last(), server->host() + incompleteLine);
}

void TestCopyFtpToLocal::silentServer_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("complete");
    // Each row makes the server fail at a different step: before the listing, before a data
    // connection, after the transfer start, or when closing.
    QTest::newRow("LIST never answered") << "answer:LIST=none" << false;
    QTest::newRow("PASV never answered") << "answer:PASV=none" << false;
    QTest::newRow("no data after 150") << "answer:RETR=150" << false;
    // Every file has arrived by then: a failed close loses nothing.
    QTest::newRow("QUIT never answered") << "answer:QUIT=none" << true;
    QTest::newRow("QUIT refused") << "answer:QUIT=500" << true;
}

void TestCopyFtpToLocal::silentServer()
{
    // A server that stops answering cannot hold the job: the connection's
    // idle time limit fails the command, and the job ends incomplete.
    QFETCH(QString, mode);
    QFETCH(bool, complete);

    Sandbox box;
    QVERIFY(writeFile(box.remote("a.txt"), "a"));
    auto server = startServer(box.root, {mode});
    QVERIFY(server);
    OFtp ftp;
    // A half-second idle limit keeps every row well within the 10-second wait.
    ftp.setIdleTimeout(500);
    QSignalSpy loggedIn(&ftp, &FtpClient::done);
    ftp.connectToHost(server->host(), server->port());
    ftp.login(server->user(), server->password());
    QVERIFY(loggedIn.wait());
    QCOMPARE(ftp.state(), FtpClient::LoggedIn);

    QTextEdit log;
    QProgressBar totalBar;
    auto *job = new CopyFtpToLocal({}, "/pub", {"a.txt"}, box.local, &log, &totalBar, nullptr, nullptr, nullptr,
                                   nullptr);
    JobRecorder recorder(job);
    job->start(&ftp);
    QVERIFY(recorder.waitForEnd(10000));

    QCOMPARE(recorder.events.mid(recorder.events.size() - 2), (QStringList{"finished", "ready 0"}));
    QCOMPARE(treeOf(box.local), complete ? QStringList{"a.txt"} : QStringList());
    // These lines have no host in front, since the given connection never had one set.
    QCOMPARE(logLines(log).last(), (complete ? completeLine : incompleteLine).trimmed());
    // Whatever happened, the connection is closed when the job ends.
    QCOMPARE(ftp.state(), FtpClient::Unconnected);
}

void TestCopyFtpToLocal::connectionLostWithManyFilesLeft()
{
    // The server drops the connection during the first of many files: every
    // later transfer fails at once, and the job still ends normally.
    Sandbox box;
    QDir().mkpath(box.remote("d"));
    QVERIFY(writeFile(box.remote("first.bin"), pattern(100000)));
    QByteArray lines = listLine('-', 100000, "first.bin");
    // 20000 entries of one byte each must all fail quickly enough to end within waitForEnd's
    // default 30 seconds.
    const int left = 20000;
    for (int i = 0; i < left; ++i)
        lines += listLine('-', 1, "f" + QByteArray::number(i));
    const QString listing = box.dir.filePath("listing");
    QVERIFY(writeFile(listing, lines));
    auto server = startServer(box.root, {"listing:/pub/d=" + listing,
                                         "file:/pub/d/first.bin=" + box.remote("first.bin"),
                                         "drop-during-retr:/pub/d/first.bin"});
    QVERIFY(server);

    auto *job = new CopyFtpToLocal(connectionData(*server), "/pub", {"d"}, box.local, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr);
    JobRecorder recorder(job);
    job->start();
    QVERIFY(recorder.waitForEnd());

    // mid(2) skips folder d's two events; no file event may follow.
    QCOMPARE(recorder.events.mid(2), (QStringList{"finished", "ready 0"}));
    QCOMPARE(treeOf(box.local), QStringList{"d/"});
}

void TestCopyFtpToLocal::repeatedNames()
{
    // A name the server lists again within one listing counts once: one
    // transfer, one LIST, one log line for a name that is not fetched.
    Sandbox box;
    QVERIFY(QDir().mkpath(box.remote("d")));
    QVERIFY(writeFile(box.remote("a.txt"), "a"));
    QVERIFY(writeFile(box.remote("d/x.txt"), "x"));
    const QByteArray top = listLine('-', 1, "a.txt") + listLine('d', 4096, "d") + listLine('-', 1, "a.txt")
                           + listLine('-', 1, "bad\\name") + listLine('d', 4096, "d") + listLine('-', 1, "bad\\name");
    const QString topListing = box.dir.filePath("top");
    const QString subListing = box.dir.filePath("sub");
    // top + top lists every name once more, so a.txt, d and bad\name each appear four times.
    QVERIFY(writeFile(topListing, top + top));
    // x.txt appears three times inside d.
    QVERIFY(writeFile(subListing, listLine('-', 1, "x.txt").repeated(3)));
    auto server = startServer(box.root, {"listing:/pub=" + topListing, "listing:/pub/d=" + subListing});
    QVERIFY(server);

    QTextEdit log;
    QProgressBar totalBar;
    auto *job = new CopyFtpToLocal(connectionData(*server), "/pub", {"a.txt", "d", "bad\\name"}, box.local, &log,
                                   &totalBar, nullptr, nullptr, nullptr, nullptr);
    job->forceOverwriteAll(); // a second copy would not ask
    JobRecorder recorder(job);
    job->start();
    QVERIFY(recorder.waitForEnd());

    QCOMPARE(commandsStartingWith(*server, {"LIST", "RETR"}),
             (QStringList{"LIST /pub/", "LIST /pub/d", "RETR /pub/a.txt", "RETR /pub/d/x.txt"}));
    QCOMPARE(treeOf(box.local), (QStringList{"a.txt", "d/", "d/x.txt"}));
    const QStringList lines = logLines(log);
    const QString h = server->host();
    // A total of 2: a.txt and d/x.txt, one byte each, each counted once.
    QVERIFY(lines.contains(h + totalLine(2)));
    // bad\name is reported once, though it is listed four times.
    QCOMPARE(lines.filter("Nicht geladen"), QStringList{h + " Nicht geladen: /pub/bad\\name (Name nicht zulässig)"});
}

void TestCopyFtpToLocal::namesShownAsText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder"); // a folder of that name holding one of that name again, holding f.txt

    // A name holding a line-break tag and the completion text, which must not pass for a second
    // line or a result.
    QTest::newRow("a name that reads as a line and a result") << "a<br>Download erfolgreich beendet" << false;
    // Sixteen nested table openings, used as the name of two nested folders.
    QTest::newRow("folder names of nested tables") << QString("<table><tr><td>").repeated(16) << true;
}

void TestCopyFtpToLocal::namesShownAsText()
{
    // The log is rich text; names from the server go in as text.
    QFETCH(QString, name);
    QFETCH(bool, folder);

    Sandbox box;
    // In the folder row, the file is f.txt two levels down, inside two folders that both carry the
    // markup name.
    const QString path = folder ? name + '/' + name + "/f.txt" : name;
    QVERIFY(QDir().mkpath(QFileInfo(box.remote(path)).path()));
    QVERIFY(writeFile(box.remote(path), "data"));
    auto server = startServer(box.root);
    QVERIFY(server);

    QTextEdit log;
    QProgressBar totalBar;
    auto *job = new CopyFtpToLocal(connectionData(*server), "/pub", {name}, box.local, &log, &totalBar, nullptr,
                                   nullptr, nullptr, nullptr);
    JobRecorder recorder(job);
    QElapsedTimer running;
    running.start();
    job->start();
    QVERIFY(recorder.waitForEnd());
    // Each line goes in at once; markup nested this deep would take minutes.
    QVERIFY2(running.elapsed() < 10000, qPrintable(QString::number(running.elapsed())));

    const QString h = server->host();
    const QStringList lines = logLines(log);
    // The portion line uses the file's own name: f.txt in the folder row, the markup name in the
    // other.
    QVERIFY2(lines.contains(h + portionLine(QFileInfo(path).fileName(), 4)), qPrintable(lines.join('\n')));
    QVERIFY(lines.contains(h + doneLine(box.localFile(path))));
    QCOMPARE(lines.last(), h + completeLine);
    QVERIFY(log.document()->rootFrame()->childFrames().isEmpty()); // no table
}

void TestCopyFtpToLocal::callerLimits_data()
{
    QTest::addColumn<qint64>("maxFileSize");
    QTest::addColumn<bool>("filesOnly");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QString>("reported");

    const QStringList all{"a.txt", "big.txt", "d/", "d/x.txt"};
    // A limit of 0 applies no size bound.
    QTest::newRow("no limits") << qint64(0) << false << "" << all << "";
    // big.txt has 11 bytes, one past the limit of 10, while a.txt's 10 bytes are allowed.
    QTest::newRow("file over the size limit") << qint64(10) << false << "" << QStringList{"a.txt", "d/", "d/x.txt"}
                                              << " Nicht geladen: /pub/big.txt (grösser als 10 Bytes)";
    // a.txt is listed at 10 bytes but keeps coming, so it must be dropped once it passes the
    // limit, without a second "Nicht geladen" line.
    QTest::newRow("transfer delivering more than the limit")
        << qint64(10) << false << "endless-retr:/pub/a.txt" << QStringList{"d/", "d/x.txt"}
        << " Nicht geladen: /pub/big.txt (grösser als 10 Bytes)";
    // With files only, d is reported as a folder and never listed.
    QTest::newRow("files only") << qint64(0) << true << "" << QStringList{"a.txt", "big.txt"}
                                << " Nicht geladen: /pub/d (Ordner)";
}

void TestCopyFtpToLocal::callerLimits()
{
    QFETCH(qint64, maxFileSize);
    QFETCH(bool, filesOnly);
    QFETCH(QString, mode);
    QFETCH(QStringList, tree);
    QFETCH(QString, reported);

    Sandbox box;
    QVERIFY(QDir().mkpath(box.remote("d")));
    QVERIFY(writeFile(box.remote("a.txt"), pattern(10)));
    QVERIFY(writeFile(box.remote("big.txt"), pattern(11)));
    QVERIFY(writeFile(box.remote("d/x.txt"), "x"));
    auto server = startServer(box.root, mode.isEmpty() ? QStringList() : QStringList{mode});
    QVERIFY(server);

    QTextEdit log;
    QProgressBar totalBar;
    auto *job = new CopyFtpToLocal(connectionData(*server), "/pub", {"a.txt", "big.txt", "d"}, box.local, &log,
                                   &totalBar, nullptr, nullptr, nullptr, nullptr);
    // Both limits are set before start().
    job->setMaxFileSize(maxFileSize);
    job->setFilesOnly(filesOnly);
    JobRecorder recorder(job);
    job->start();
    QVERIFY(recorder.waitForEnd());

    QCOMPARE(treeOf(box.local), tree);
    QCOMPARE(commandsStartingWith(*server, {"LIST"}),
             (filesOnly ? QStringList{"LIST /pub/"} : QStringList{"LIST /pub/", "LIST /pub/d"}));
    const QString h = server->host();
    const QStringList lines = logLines(log);
    QCOMPARE(lines.filter("Nicht geladen"), reported.isEmpty() ? QStringList() : QStringList{h + reported});
    // Any reported entry makes the run incomplete.
    QCOMPARE(lines.last(), h + (reported.isEmpty() ? completeLine : incompleteLine));
}

void TestCopyFtpToLocal::linksInLocalFolder_data()
{
    // A link stands in the local folder before the run; treeOf() shows a
    // link to a folder as a folder. One file is then looked at.
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("linkTarget");
    QTest::addColumn<QStringList>("wanted");
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QString>("fetched");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("complete");
    // A relative link target is resolved from the link's own folder, so "../outside" leads from
    // local to the sandbox's outside folder.
    QTest::newRow("file link to an outside file") << "f.txt" << "../outside/victim.txt" << QStringList{"f.txt"}
                                                  << QStringList{"f.txt"} << "f.txt" << QByteArray("served") << true;
    QTest::newRow("dangling file link") << "f.txt" << "../outside/none.txt" << QStringList{"f.txt"}
                                        << QStringList{"f.txt"} << "f.txt" << QByteArray("served") << true;
    // The unpacked file takes the name of the link.
    QTest::newRow("unpacked file's name is a link") << "r.pdf" << "../outside/victim.txt" << QStringList{"r.pdf.cpr"}
                                                    << QStringList{"r.pdf"} << "r.pdf" << QByteArray("unpacked")
                                                    << true;
    // Both folder rows end incomplete because the linked folder is not entered.
    QTest::newRow("folder link to an outside folder") << "sub" << "../outside/dir" << QStringList{"sub", "f.txt"}
                                                      << QStringList{"f.txt", "sub/"} << "f.txt"
                                                      << QByteArray("served") << false;
    // Two levels down, the link needs "../../" to reach outside.
    QTest::newRow("folder link on the way down") << "sub/deeper" << "../../outside/dir" << QStringList{"sub"}
                                                 << QStringList{"sub/", "sub/a.txt", "sub/deeper/"} << "sub/a.txt"
                                                 << QByteArray("served a") << false;
}

void TestCopyFtpToLocal::linksInLocalFolder()
{
    // The job writes nothing outside its local folder: a link that stands at
    // a file's name is replaced, a folder that is a link is not entered.
    QFETCH(QString, link);
    QFETCH(QString, linkTarget);
    QFETCH(QStringList, wanted);
    QFETCH(QStringList, tree);
    QFETCH(QString, fetched);
    QFETCH(QByteArray, content);
    QFETCH(bool, complete);

    Sandbox box;
    const QString outside = box.dir.filePath("outside");
    QVERIFY(QDir().mkpath(outside + "/dir"));
    QVERIFY(writeFile(outside + "/victim.txt", "victim"));
    const QStringList outsideBefore = treeOf(outside);
    QDir().mkpath(box.remote("sub/deeper/more"));
    QVERIFY(writeFile(box.remote("sub/deeper/more/c.txt"), "served c"));
    QVERIFY(writeFile(box.remote("f.txt"), "served"));
    QVERIFY(writeFile(box.remote("sub/a.txt"), "served a"));
    QVERIFY(writeFile(box.remote("sub/deeper/b.txt"), "served b"));
    QVERIFY(writeFile(box.remote("r.pdf.cpr"), compressedFile("unpacked")));
    // Creates the link's parent folder first: sub in the last row.
    QDir().mkpath(QFileInfo(box.localFile(link)).path());
    // QFile::link() makes a symbolic link on Unix.
    QVERIFY(QFile::link(linkTarget, box.localFile(link)));
    auto server = startServer(box.root);
    QVERIFY(server);

    QTextEdit log;
    QProgressBar totalBar;
    auto *job = new CopyFtpToLocal(connectionData(*server), "/pub", wanted, box.local, &log, &totalBar, nullptr,
                                   nullptr, nullptr, nullptr);
    job->forceOverwriteAll();
    job->decompress = true;
    JobRecorder recorder(job);
    job->start();
    QVERIFY(recorder.waitForEnd());

    // outside must keep its names, and victim.txt its content.
    QCOMPARE(treeOf(outside), outsideBefore);
    QCOMPARE(readFile(outside + "/victim.txt"), QByteArray("victim"));
    QCOMPARE(treeOf(box.local), tree);
    QCOMPARE(readFile(box.localFile(fetched)), content);
    // A file's link is gone, a folder's stays.
    QCOMPARE(QFileInfo(box.localFile(link)).isSymLink(), !complete);
    QCOMPARE(logLines(log).last(), server->host() + (complete ? completeLine : incompleteLine));
}

void TestCopyFtpToLocal::emptyLocalFolderIsRefused()
{
    // An empty local folder name would mean the root folder.
    Sandbox box;
    const QString name = QStringLiteral("download-job-with-an-empty-local-folder");
    // The name is absent from the root before the run, so any trace of it there afterwards comes
    // from the job.
    QVERIFY(!QFileInfo::exists("/" + name));
    QVERIFY(writeFile(box.remote(name + ".txt"), "served"));
    QDir().mkpath(box.remote(name));
    QVERIFY(writeFile(box.remote(name + "/f.txt"), "served"));
    auto server = startServer(box.root);
    QVERIFY(server);
    // The working folder is recorded too, since an empty folder name could also resolve against
    // it.
    const QStringList here = treeOf(QDir::currentPath());

    QTextEdit log;
    QProgressBar totalBar;
    auto *job = new CopyFtpToLocal(connectionData(*server), "/pub", {name + ".txt", name}, QString(), &log,
                                   &totalBar, nullptr, nullptr, nullptr, nullptr);
    JobRecorder recorder(job);
    job->start();
    QVERIFY(recorder.waitForEnd());

    const bool inRoot = QFileInfo::exists("/" + name + ".txt") || QFileInfo::exists("/" + name);
    // The root is cleaned before the check, so a failing run leaves nothing behind there.
    QFile::remove("/" + name + ".txt");
    QDir("/" + name).removeRecursively();
    QVERIFY(!inRoot);
    QCOMPARE(treeOf(QDir::currentPath()), here);
    // No file events, only finished and ready.
    QCOMPARE(recorder.events, (QStringList{"finished", "ready 0"}));
    QCOMPARE(logLines(log).last(), server->host() + incompleteLine);
}

// QTEST_MAIN creates the QApplication that the widgets and message boxes need.
QTEST_MAIN(TestCopyFtpToLocal)
#include "tst_copyftptolocal.moc"
