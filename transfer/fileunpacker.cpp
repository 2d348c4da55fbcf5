#include "fileunpacker.h"
#include "wholefile.h"

#include <QFile>
#include <QtEndian>

#include <zlib.h>

namespace {

// QDataStream's form of the C string "_FILE_COMPRESSED_": length with the
// terminating zero, big-endian, then the characters and the zero.
const QByteArray &compressedMarker()
{
    static const QByteArray marker = QByteArray::fromRawData("\x00\x00\x00\x12_FILE_COMPRESSED_\x00", 22);
    return marker;
}

const QLatin1String compressedSuffix(".cpr");

// Inflates the zlib stream that makes up the rest of packed into target, block
// by block. True when the stream is whole and gives exactly expected bytes,
// all written. qCompress writes empty data as the bare length 0, without a
// stream.
bool inflateInto(QFile &packed, WholeFile &target, quint64 expected)
{
    z_stream stream = {};
    if (inflateInit(&stream) != Z_OK)
        return false;
    QByteArray in(unpackBlockSize, Qt::Uninitialized);
    QByteArray out(unpackBlockSize, Qt::Uninitialized);
    quint64 produced = 0;
    bool sawInput = false;
    bool atEnd = false;
    bool ok = true;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        if (stream.avail_in == 0 && !atEnd) {
            const qint64 read = packed.read(in.data(), unpackBlockSize);
            if (read < 0) {
                ok = false;
                break;
            }
            atEnd = read == 0;
            sawInput = sawInput || read > 0;
            stream.next_in = reinterpret_cast<Bytef *>(in.data());
            stream.avail_in = uInt(read);
        }
        if (!sawInput)
            break;
        // At the end of the file inflate still gives what it holds, and
        // reports a stream cut short as no progress (Z_BUF_ERROR).
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = uInt(unpackBlockSize);
        result = inflate(&stream, Z_NO_FLUSH);
        const qint64 count = unpackBlockSize - qint64(stream.avail_out);
        produced += quint64(count);
        // Past the stored length it can only fail: stop before writing more.
        if ((result != Z_OK && result != Z_STREAM_END) || produced > expected
            || target.write(out.constData(), count) != count) {
            ok = false;
            break;
        }
    }
    inflateEnd(&stream);
    return ok && (sawInput ? result == Z_STREAM_END && produced == expected : expected == 0);
}

} // namespace

QString unpackCompressedFile(const QString &path, bool *failed)
{
    if (failed)
        *failed = false;
    QFile packed(path);
    if (!packed.open(QIODevice::ReadOnly))
        return path;
    if (packed.read(compressedMarker().size()) != compressedMarker())
        return path;
    const QByteArray length = packed.read(4);
    if (length.size() != 4) {
        if (failed)
            *failed = true;
        return path;
    }

    const QString target = path.endsWith(compressedSuffix) ? path.left(path.size() - compressedSuffix.size()) : path;
    // Not committed, the unpacked file is dropped and the download stays.
    WholeFile unpacked(target);
    if (!unpacked.open(QIODevice::WriteOnly)
        || !inflateInto(packed, unpacked, qFromBigEndian<quint32>(length.constData())) || !commitWhole(unpacked)) {
        if (failed)
            *failed = true;
        return path;
    }
    packed.close();
    if (target != path)
        QFile::remove(path);
    return target;
}
