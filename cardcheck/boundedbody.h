#pragma once

#include <QByteArray>

#include <memory>

struct z_stream_s;

// A reply body taken in piece by piece as it arrives, decoded from its content
// coding and held to a size limit. Decoding here, in steps, rather than in the
// toolkit, which inflates whatever one read brings in one go: a few kilobytes
// of gzip can stand for hundreds of megabytes.
class BoundedBody
{
public:
    enum class Taken { Yes, OverLimit, Corrupt };

    explicit BoundedBody(qint64 maxBytes);
    ~BoundedBody();
    BoundedBody(const BoundedBody&) = delete;
    BoundedBody& operator=(const BoundedBody&) = delete;

    // The Content-Encoding header, before the first piece: "gzip", "x-gzip"
    // and "deflate" (zlib) are inflated, any other coding is taken as it is.
    void setContentEncoding(const QByteArray& coding);

    // OverLimit as soon as the decoded body would pass maxBytes; what is held
    // then stays at most maxBytes. Corrupt for compressed data that does not
    // inflate. After either, take nothing more.
    Taken take(const QByteArray& piece);

    QByteArray& bytes() { return m_bytes; }

private:
    Taken inflatePiece(const QByteArray& piece);

    const qint64 m_maxBytes;
    QByteArray m_bytes;
    std::unique_ptr<z_stream_s> m_inflater; // null: taken as it is
    bool m_streamEnded = false;
};
