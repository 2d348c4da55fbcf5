#pragma once

#include "fuzzcheck.h"

#include <ftplinebuffer.h>

#include <QList>

// How a stream from a server arrives: the first byte of an input picks the
// size of the pieces that the rest comes in, and how often that rest repeats,
// so that short inputs reach the line length bound too.
struct FuzzStream
{
    QByteArray data;
    int pieceSize = 1;
};

inline FuzzStream fuzzStream(const uint8_t *data, size_t size)
{
    if (size == 0)
        return {};
    static const int pieceSizes[8] = {1, 2, 3, 7, 16, 100, 1460, 65536};
    static const int repeats[4] = {1, 1, 4, 80};
    const uint8_t head = data[0];
    const int repeat = repeats[(head >> 3) & 3];
    // A long stream in tiny pieces would spend the time on copying alone.
    const int pieceSize = repeat > 4 ? qMax(100, pieceSizes[head & 7]) : pieceSizes[head & 7];
    return {fuzzBytes(data + 1, size - 1).repeated(repeat), pieceSize};
}

// What a line buffer made of a stream.
struct FuzzLines
{
    QList<QByteArray> lines;
    bool overflowed = false;
};

// Appends the stream in pieces and takes the complete lines after each piece,
// as the control and data channels do; take(line) returns false to stop
// reading, as the control channel does on a malformed reply. With withRest a
// last line without line end counts too, as at the end of a listing.
template <typename Take>
FuzzLines fuzzReadLines(const QByteArray &data, int pieceSize, bool withRest, Take take)
{
    FtpLineBuffer buffer;
    FuzzLines result;
    QByteArray line;
    bool reading = true;
    for (int at = 0; reading && at < data.size(); at += pieceSize) {
        buffer.append(data.mid(at, pieceSize));
        while (reading && buffer.takeLine(&line)) {
            FUZZ_CHECK(!line.contains('\n'));
            FUZZ_CHECK(line.size() <= FtpLineBuffer::MaxLineLength);
            result.lines.append(line);
            reading = take(line);
        }
    }
    result.overflowed = buffer.overflowed();
    if (reading && withRest && !result.overflowed) {
        const QByteArray rest = buffer.takeRest();
        FUZZ_CHECK(!rest.contains('\n'));
        FUZZ_CHECK(rest.size() <= FtpLineBuffer::MaxLineLength);
        if (!rest.isEmpty()) {
            result.lines.append(rest);
            take(rest);
        }
    }
    return result;
}
