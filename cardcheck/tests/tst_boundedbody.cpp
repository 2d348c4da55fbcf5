/*
 * Feeds BoundedBody pieces of a body under several Content-Encoding values, then checks what the
 * last take returned and the bytes held. compressed builds gzip or zlib data with zlib, and
 * piecesOf splits bytes into chunks of a fixed size. The loop stops at the first result other than
 * Yes.
 */
#include "boundedbody.h"

#include <QtTest>

#include <zlib.h>

namespace {

// 100000 bytes of decoded body.
const qint64 limit = 100000;

// The bytes compressed as a server would send them: windowBits 31 gives a
// gzip member, 15 a zlib stream.
QByteArray compressed(const QByteArray& bytes, int windowBits)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound is an upper bound, so a single Z_FINISH call finishes the stream; the array is
    // then cut to total_out.
    QByteArray out(int(deflateBound(&stream, uLong(bytes.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

QList<QByteArray> piecesOf(const QByteArray& bytes, int size)
{
    QList<QByteArray> pieces;
    // The last piece may be shorter: 100001 bytes in 999-byte pieces give 100 full pieces and one
    // of 101.
    for (int at = 0; at < bytes.size(); at += size)
        pieces << bytes.mid(at, size);
    return pieces;
}

} // namespace

class TestBoundedBody : public QObject
{
    Q_OBJECT

private slots:
    void take_data()
    {
        QTest::addColumn<QByteArray>("coding");
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QString>("lastTaken");
        QTest::addColumn<QByteArray>("held");

        const QByteArray atLimit(int(limit), 'x');
        const QByteArray overLimit(int(limit) + 1, 'x');
        const QByteArray text = "<covercard statut=\"0\"/>";
        QTest::newRow("plain, exactly the limit in pieces")
            << QByteArray() << piecesOf(atLimit, 999) << QStringLiteral("yes") << atLimit;
        // 100 pieces hold 99900 bytes, and the 101-byte last piece would make 100001, so that
        // whole piece is refused and 99900 stay held.
        QTest::newRow("plain, one byte over")
            << QByteArray() << piecesOf(overLimit, 999) << QStringLiteral("over limit") << atLimit.left(99900);
        QTest::newRow("gzip in 3-byte pieces")
            << QByteArray("gzip") << piecesOf(compressed(text, 31), 3) << QStringLiteral("yes") << text;
        // Blanks and case in the coding name do not matter for this row.
        QTest::newRow("x-gzip, upper case") << QByteArray(" X-GZIP ") << QList<QByteArray>{compressed(text, 31)}
                                            << QStringLiteral("yes") << text;
        QTest::newRow("deflate as zlib stream") << QByteArray("deflate") << QList<QByteArray>{compressed(text, 15)}
                                                << QStringLiteral("yes") << text;
        // A decoded body of exactly the limit is still accepted.
        QTest::newRow("gzip inflating to exactly the limit")
            << QByteArray("gzip") << QList<QByteArray>{compressed(atLimit, 31)} << QStringLiteral("yes") << atLimit;
        // A few hundred bytes standing for 64 MiB: held to the limit.
        QTest::newRow("gzip bomb in one piece")
            << QByteArray("gzip") << QList<QByteArray>{compressed(QByteArray(64 * 1024 * 1024, ' '), 31)}
            << QStringLiteral("over limit") << QByteArray(int(limit), ' ');
        // Only the first gzip member is decoded; what follows it is dropped.
        QTest::newRow("bytes after the gzip member are not body")
            << QByteArray("gzip") << QList<QByteArray>{compressed(text, 31) + "trailing"} << QStringLiteral("yes")
            << text;
        // Data that fails to decode leaves nothing held.
        QTest::newRow("not gzip at all") << QByteArray("gzip") << QList<QByteArray>{text} << QStringLiteral("corrupt")
                                         << QByteArray();
        // An unknown coding passes the bytes through undecoded.
        QTest::newRow("another coding is taken as it is")
            << QByteArray("br") << QList<QByteArray>{text} << QStringLiteral("yes") << text;
    }

    void take()
    {
        QFETCH(QByteArray, coding);
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QString, lastTaken);
        QFETCH(QByteArray, held);

        BoundedBody body(limit);
        body.setContentEncoding(coding);
        BoundedBody::Taken taken = BoundedBody::Taken::Yes;
        for (const QByteArray& piece : pieces) {
            taken = body.take(piece);
            if (taken != BoundedBody::Taken::Yes)
                break;
        }
        // Indexed by int(taken), so the order here has to match the order of BoundedBody::Taken's
        // enumerators.
        const QString names[] = {QStringLiteral("yes"), QStringLiteral("over limit"), QStringLiteral("corrupt")};
        QCOMPARE(names[int(taken)], lastTaken);
        QCOMPARE(body.bytes().size(), held.size());
        QCOMPARE(body.bytes(), held);
    }
};

QTEST_GUILESS_MAIN(TestBoundedBody)
#include "tst_boundedbody.moc"
