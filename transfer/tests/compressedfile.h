#pragma once

#include <QByteArray>
#include <QDataStream>

// plain as the server keeps a compressed file: the marker, then qCompress's block.
inline QByteArray compressedFile(const QByteArray &plain)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << "_FILE_COMPRESSED_";
    return bytes + qCompress(plain);
}
