/*
 * Helpers that lay out files for tests and read them back: a whole-file write and read through
 * QFile, a sorted recursive listing, and a seeded byte pattern.
 */
#include "testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList treeOf(const QString& dir)
{
    QStringList entries;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(dir);
    while (it.hasNext()) {
        it.next();
        entries << base.relativeFilePath(it.filePath()) + (it.fileInfo().isDir() ? QStringLiteral("/") : QString());
    }
    entries.sort();
    return entries;
}

QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // i * 7 alone repeats every 256 bytes, and i / 251 moves later blocks on, so byte 256 is 1792
    // + 1 (1 modulo 256) where byte 0 is 0, with seed 0.
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + i / 251 + seed);
    return bytes;
}
