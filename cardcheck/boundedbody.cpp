/*
 * Collects a reply body piece by piece into one byte array under a byte limit. When
 * setContentEncoding has set up a zlib stream before the first piece, take hands each piece to
 * inflatePiece, which inflates it in 64 KiB steps and checks the limit after every step; otherwise
 * pieces are appended as they are.
 */
#include "boundedbody.h"

#include <zlib.h>

namespace {

// How much one inflate step may produce.
const int inflateStep = 64 * 1024;

} // namespace

BoundedBody::BoundedBody(qint64 maxBytes)
    : m_maxBytes(maxBytes)
{
}

BoundedBody::~BoundedBody()
{
    if (m_inflater)
        inflateEnd(m_inflater.get());
}

void BoundedBody::setContentEncoding(const QByteArray& coding)
{
    const QByteArray name = coding.trimmed().toLower();
    // A second call keeps the stream already set up, and any other coding leaves the body
    // undecoded.
    if (m_inflater || (name != "gzip" && name != "x-gzip" && name != "deflate"))
        return;
    // If inflateInit2 fails, the pointer is reset and later pieces are taken undecoded.
    m_inflater = std::make_unique<z_stream_s>();
    // 32 added: a gzip or a zlib header, whichever the data has.
    if (inflateInit2(m_inflater.get(), MAX_WBITS + 32) != Z_OK)
        m_inflater.reset();
}

BoundedBody::Taken BoundedBody::take(const QByteArray& piece)
{
    if (m_inflater)
        return inflatePiece(piece);
    // Example: limit 100, 60 bytes held, a 50-byte piece gives 110, so OverLimit and nothing is
    // appended.
    if (m_bytes.size() + qint64(piece.size()) > m_maxBytes)
        return Taken::OverLimit;
    m_bytes += piece;
    return Taken::Yes;
}

BoundedBody::Taken BoundedBody::inflatePiece(const QByteArray& piece)
{
    z_stream_s& stream = *m_inflater;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.constData()));
    stream.avail_in = uInt(piece.size());
    // Bytes after the end of the compressed stream are not part of the body.
    while (stream.avail_in > 0 && !m_streamEnded) {
        const int held = m_bytes.size();
        m_bytes.resize(held + inflateStep);
        stream.next_out = reinterpret_cast<Bytef*>(m_bytes.data() + held);
        stream.avail_out = uInt(inflateStep);
        const int result = inflate(&stream, Z_NO_FLUSH);
        // Trims to what inflate wrote: held 1000 with 65000 left unused gives 1000 + 65536 - 65000
        // = 1536.
        m_bytes.resize(held + inflateStep - int(stream.avail_out));
        // Checked before the inflate result, so an oversized body is cut to the limit even when
        // its stream has just ended.
        if (m_bytes.size() > m_maxBytes) {
            m_bytes.resize(int(m_maxBytes));
            return Taken::OverLimit;
        }
        if (result == Z_STREAM_END)
            m_streamEnded = true;
        else if (result != Z_OK)
            return Taken::Corrupt;
    }
    return Taken::Yes;
}
