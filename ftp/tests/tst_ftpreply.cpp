/*
 * Checks the two steps that turn bytes from the control connection into replies: FtpLineBuffer
 * cuts appended chunks into lines of bounded length, and FtpReplyAssembler joins lines into one
 * reply, answering each line with Incomplete, Complete or Malformed. Two helpers that read values
 * out of a finished reply are tested as well: passiveDataPort for the data port in a PASV or EPSV
 * reply, and announcedSize for the byte count in a transfer's opening reply.
 */
#include "ftplinebuffer.h"
#include "ftpreply.h"

#include <QTest>

// How reply lines from the control connection become replies.
class TestFtpReply : public QObject
{
    Q_OBJECT

private slots:
    void assemble_data();
    void assemble();
    void lineBuffer_data();
    void lineBuffer();
    void lineBufferBound();
    void passivePort_data();
    void passivePort();
    void announcedSize_data();
    void announcedSize();
};

void TestFtpReply::assemble_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("malformed");

    QTest::newRow("one line") << QByteArray("220 Welcome\r\n") << QList<int>{220} << QStringList{"Welcome"} << false;
    // A bare code with no text gives an empty text, not a malformed reply.
    QTest::newRow("code only") << QByteArray("226\r\n") << QList<int>{226} << QStringList{""} << false;
    QTest::newRow("LF line ends") << QByteArray("331 Password\n230 In\n") << QList<int>{331, 230}
                                  << QStringList{"Password", "In"} << false;
    // Lines of a multi-line reply are joined with LF; the code and separator are stripped from the
    // first and last lines and from each inner line that begins with the reply's own code and a
    // hyphen.
    QTest::newRow("multi-line greeting")
        << QByteArray("220-Welcome\r\n220-You are user 1\r\n220-Local time 10:00\r\n220-This is a private system\r\n"
                      "220-IPv6 connections are also welcome\r\n220 You will be disconnected after 15 minutes\r\n")
        << QList<int>{220}
        << QStringList{"Welcome\nYou are user 1\nLocal time 10:00\nThis is a private system\n"
                       "IPv6 connections are also welcome\nYou will be disconnected after 15 minutes"}
        << false;
    QTest::newRow("two-line 226") << QByteArray("150 Accepted\r\n226-File successfully transferred\r\n226 0.001 seconds\r\n")
                                  << QList<int>{150, 226}
                                  << QStringList{"Accepted", "File successfully transferred\n0.001 seconds"} << false;
    // Only the reply's own code followed by a blank ends it; inner lines that start with a blank
    // or with another code are kept whole.
    QTest::newRow("other codes inside a multi-line reply")
        << QByteArray("211-Features:\r\n 226 not the end\r\n200-nor this\r\n211 End\r\n") << QList<int>{211}
        << QStringList{"Features:\n 226 not the end\n200-nor this\nEnd"} << false;
    // A whole reply is bounded like one line (64 KiB): a server that never
    // ends a multi-line reply must not make us buffer without end.
    const QByteArray featureLine = ' ' + QByteArray(99, 'f');
    QByteArray longReply = "211-start\r\n";
    QString longText = "start";
    for (int i = 0; i < 600; ++i) {
        longReply += featureLine + "\r\n";
        longText += '\n' + featureLine;
    }
    // "start" has 5 characters, the 600 lines add 101 each (LF and 100) and "\nEnd" 4 more: 5 +
    // 60600 + 4 = 60609, under the bound.
    QTest::newRow("multi-line reply of 60,609 characters") << longReply + "211 End\r\n" << QList<int>{211}
                                                           << QStringList{longText + "\nEnd"} << false;
    // 100 more lines bring the stream to 71,411 bytes with no closing line, so the assembler must
    // give up with Malformed instead of waiting on.
    for (int i = 0; i < 100; ++i)
        longReply += featureLine + "\r\n";
    QTest::newRow("multi-line reply over 64 KiB") << longReply << QList<int>{} << QStringList{} << true;
    QTest::newRow("no code") << QByteArray("hello\r\n") << QList<int>{} << QStringList{} << true;
    // 650 is refused as a code out of range.
    QTest::newRow("code out of range") << QByteArray("650 what\r\n") << QList<int>{} << QStringList{} << true;
    // Three digits followed straight by a letter are no code.
    QTest::newRow("code glued to text") << QByteArray("220x\r\n") << QList<int>{} << QStringList{} << true;
}

void TestFtpReply::assemble()
{
    QFETCH(QByteArray, stream);
    FtpLineBuffer lines;
    FtpReplyAssembler assembler;
    lines.append(stream);
    QList<int> codes;
    QStringList texts;
    bool malformed = false;
    QByteArray line;
    // The loop stops at the first Malformed, so no reply after it is counted.
    while (!malformed && lines.takeLine(&line)) {
        switch (assembler.addLine(line)) {
        case FtpReplyAssembler::Incomplete:
            break;
        case FtpReplyAssembler::Complete:
            // reply() is read at once on Complete, before any further line is added.
            codes.append(assembler.reply().code);
            texts.append(assembler.reply().text);
            break;
        case FtpReplyAssembler::Malformed:
            malformed = true;
            break;
        }
    }
    QTEST(codes, "codes");
    QTEST(texts, "texts");
    QTEST(malformed, "malformed");
}

void TestFtpReply::lineBuffer_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QByteArray>("rest");

    // A CR at the end of one chunk and its LF at the start of the next still end a single line;
    // "e" without an end stays in the buffer.
    QTest::newRow("split CR LF") << QList<QByteArray>{"ab\r", "\ncd\r\ne"} << QList<QByteArray>{"ab", "cd"}
                                 << QByteArray("e");
    // A bare LF also ends a line, and two in a row give an empty line.
    QTest::newRow("bare LF") << QList<QByteArray>{"a\n\nb\n"} << QList<QByteArray>{"a", "", "b"} << QByteArray();
    QTest::newRow("byte by byte") << QList<QByteArray>{"x", "y", "\r", "\n", "z"} << QList<QByteArray>{"xy"}
                                  << QByteArray("z");
    // This line's end arrives in a later chunk, after another line was already taken from the
    // buffer.
    QTest::newRow("line ended after a line taken") << QList<QByteArray>{"ok\nabcdef", "\nz"}
                                                   << QList<QByteArray>{"ok", "abcdef"} << QByteArray("z");
    QTest::newRow("longest line allowed")
        << QList<QByteArray>{QByteArray(FtpLineBuffer::MaxLineLength, 'a') + "\r\n"}
        << QList<QByteArray>{QByteArray(FtpLineBuffer::MaxLineLength, 'a')} << QByteArray();
    // A lone trailing CR may still begin a CR LF, so it ends no line and takeRest returns the
    // 65536 bytes without it.
    QTest::newRow("longest last line allowed") << QList<QByteArray>{QByteArray(65536, 'a'), "\r"}
                                               << QList<QByteArray>() << QByteArray(65536, 'a');
}

void TestFtpReply::lineBuffer()
{
    QFETCH(QList<QByteArray>, chunks);
    FtpLineBuffer buffer;
    QList<QByteArray> lines;
    QByteArray line;
    for (const QByteArray &chunk : chunks) {
        buffer.append(chunk);
        while (buffer.takeLine(&line))
            lines.append(line);
    }
    // Lines within the bound never set overflowed.
    QVERIFY(!buffer.overflowed());
    QTEST(lines, "lines");
    QTEST(buffer.takeRest(), "rest");
}

void TestFtpReply::lineBufferBound()
{
    // Too long whether or not its end has arrived yet: no endless buffering.
    for (const QByteArray &data : {QByteArray(FtpLineBuffer::MaxLineLength + 1, 'a') + '\n',
                                   QByteArray(FtpLineBuffer::MaxLineLength + 2, 'a')}) {
        FtpLineBuffer buffer;
        // The short line ahead of the long one is still delivered; only after it does takeLine
        // refuse and overflowed turn true.
        buffer.append("ok\n" + data);
        QByteArray line;
        QVERIFY(buffer.takeLine(&line));
        QCOMPARE(line, QByteArray("ok"));
        QVERIFY(!buffer.takeLine(&line));
        QVERIFY(buffer.overflowed());
    }
    // A last line without its end is held to the same bound.
    FtpLineBuffer last;
    // 65537 bytes without an end exceed the bound, so takeRest returns nothing.
    last.append(QByteArray(65537, 'a'));
    QByteArray line;
    QVERIFY(!last.takeLine(&line));
    QCOMPARE(last.takeRest(), QByteArray());
    QVERIFY(last.overflowed());
}

void TestFtpReply::passivePort_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port");
    // The port is the fifth number times 256 plus the sixth: 200 × 256 + 103 = 51303.
    QTest::newRow("PASV with full stop") << 227 << "Entering Passive Mode (127,0,0,1,200,103)." << 51303;
    QTest::newRow("PASV without full stop") << 227 << "Entering Passive Mode (127,0,0,1,200,103)" << 51303;
    // 4 × 256 + 1 = 1025; the parentheses are not required.
    QTest::newRow("PASV without parentheses") << 227 << "Entering Passive Mode 10,0,0,9,4,1" << 1025;
    // Only the port is taken from the reply; 0 × 256 + 21 = 21 comes back although another host is
    // named.
    QTest::newRow("PASV naming another host") << 227 << "Entering Passive Mode (192,0,2,7,0,21)." << 21;
    // 256 does not fit a byte, so 0 marks that no port was found.
    QTest::newRow("PASV number too big") << 227 << "Entering Passive Mode (127,0,0,1,256,1)." << 0;
    QTest::newRow("PASV without address") << 227 << "Entering Passive Mode" << 0;
    // EPSV gives the port itself between its delimiters; any character may serve as delimiter, but
    // all four must match.
    QTest::newRow("EPSV") << 229 << "Entering Extended Passive Mode (|||6446|)" << 6446;
    QTest::newRow("EPSV other delimiter") << 229 << "Extended Passive (!!!6446!)." << 6446;
    // 70000 is above 65535, the largest port.
    QTest::newRow("EPSV port too big") << 229 << "Entering Extended Passive Mode (|||70000|)" << 0;
    QTest::newRow("EPSV mixed delimiters") << 229 << "Entering Extended Passive Mode (||!6446|)" << 0;
    // Numbers are read only from 227 and 229 replies.
    QTest::newRow("other code") << 200 << "(127,0,0,1,200,103)" << 0;
}

void TestFtpReply::passivePort()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    // The reply passed in is built from code and text in place.
    QTEST(int(passiveDataPort({code, text})), "port");
}

void TestFtpReply::announcedSize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("size");
    // The count in parentheses before "bytes", above 32 bits here, comes back as a qint64.
    QTest::newRow("named") << "Opening BINARY mode data connection for big.bin (4294979641 bytes)."
                           << qint64(4294979641);
    QTest::newRow("not named") << "Data connection already open. Transfer starting." << qint64(0);
    // A count that does not fit 64 bits gives 0, the same as no count at all.
    QTest::newRow("beyond 64 bits") << "Opening (99999999999999999999 bytes)." << qint64(0);
}

void TestFtpReply::announcedSize()
{
    QFETCH(QString, text);
    // The :: reaches the free function, which the slot of the same name would otherwise hide.
    QTEST(::announcedSize({150, text}), "size");
}

QTEST_GUILESS_MAIN(TestFtpReply)
#include "tst_ftpreply.moc"
