#include "fileunpacker.h"

#include <QFile>
#include <QSaveFile>

namespace {

// QDataStream's form of the C string "_FILE_COMPRESSED_": length with the
// terminating zero, big-endian, then the characters and the zero.
const QByteArray &compressedMarker()
{
    static const QByteArray marker = QByteArray::fromRawData("\x00\x00\x00\x12_FILE_COMPRESSED_\x00", 22);
    return marker;
}

const QLatin1String compressedSuffix(".cpr");

} // namespace

QString unpackCompressedFile(const QString &path)
{
    QFile packed(path);
    if (!packed.open(QIODevice::ReadOnly))
        return path;
    if (packed.read(compressedMarker().size()) != compressedMarker())
        return path;
    const QByteArray block = packed.readAll();
    packed.close();

    // qUncompress gives no data for a block that does not unpack; qCompress
    // writes empty data as a bare length of 0.
    const QByteArray data = qUncompress(block);
    if (data.isEmpty() && block != QByteArray(4, '\0'))
        return path;

    const QString target = path.endsWith(compressedSuffix) ? path.left(path.size() - compressedSuffix.size()) : path;
    QSaveFile unpacked(target);
    if (!unpacked.open(QIODevice::WriteOnly) || unpacked.write(data) != data.size() || !unpacked.commit())
        return path;
    if (target != path)
        QFile::remove(path);
    return target;
}
