#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Files the tests lay out and read back.

// Writes bytes to path, replacing it; false unless all of them were written.
bool writeFile(const QString& path, const QByteArray& bytes);
// The content of path, or "<missing>" when it cannot be read, so that a
// comparison shows which.
QByteArray readFile(const QString& path);
// Every entry below dir, relative to it, sorted; directories end with "/".
QStringList treeOf(const QString& dir);
// Bytes that differ from position to position, so a shifted copy shows.
QByteArray pattern(int size, int seed = 0);
