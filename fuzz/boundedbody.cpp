// A card service's reply body as it arrives, in pieces, plain or compressed,
// through the bounded body that holds it to its limit.
#include "fuzzcheck.h"

#include <boundedbody.h>

#include <zlib.h>

namespace {

// Small enough that short inputs reach it.
const qint64 limit = 200000;

// The input compressed as a server would send it (gzip member).
QByteArray gzipped(const QByteArray &bytes)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(bytes.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    FUZZ_CHECK(deflate(&stream, Z_FINISH) == Z_STREAM_END);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

BoundedBody::Taken takeInPieces(BoundedBody &body, const QByteArray &bytes, int pieceSize)
{
    for (int at = 0; at < bytes.size(); at += pieceSize) {
        const BoundedBody::Taken taken = body.take(bytes.mid(at, pieceSize));
        FUZZ_CHECK(body.bytes().size() <= limit);
        if (taken != BoundedBody::Taken::Yes)
            return taken;
    }
    return BoundedBody::Taken::Yes;
}

// What the body holds after the whole reply: exactly the decoded bytes up to
// the limit, and over the limit only when they are more.
void checkHeld(BoundedBody &body, BoundedBody::Taken taken, const QByteArray &decoded)
{
    if (decoded.size() > limit) {
        FUZZ_CHECK(taken == BoundedBody::Taken::OverLimit);
        FUZZ_CHECK(decoded.startsWith(body.bytes()));
    } else {
        FUZZ_CHECK(taken == BoundedBody::Taken::Yes);
        FUZZ_CHECK(body.bytes() == decoded);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the size of the pieces the rest arrives in, and
    // how often the rest repeats, so that short inputs pass the limit too.
    static const int pieceSizes[8] = {1, 3, 100, 1460, 4093, 8192, 65536, 1 << 20};
    static const int repeats[4] = {1, 1, 64, 1024};
    struct {
        QByteArray data;
        int pieceSize;
    } stream{fuzzBytes(data + 1, size - 1).repeated(repeats[(data[0] >> 3) & 3]), pieceSizes[data[0] & 7]};
    if (stream.pieceSize < 100 && stream.data.size() > 100000)
        stream.pieceSize = 100; // tiny pieces of a long stream spend the time on copying alone

    BoundedBody plain(limit);
    checkHeld(plain, takeInPieces(plain, stream.data, stream.pieceSize), stream.data);

    BoundedBody packed(limit);
    packed.setContentEncoding("gzip");
    checkHeld(packed, takeInPieces(packed, gzipped(stream.data), stream.pieceSize), stream.data);

    // The input itself as compressed data: whatever it holds, the limit holds.
    BoundedBody hostile(limit);
    hostile.setContentEncoding("deflate");
    const BoundedBody::Taken taken = takeInPieces(hostile, stream.data, stream.pieceSize);
    FUZZ_CHECK(taken != BoundedBody::Taken::OverLimit || hostile.bytes().size() == limit);
    return 0;
}
