#pragma once

#include <QString>

// Unpacks a completed download that starts with the compressed-file marker
// into the file named without ".cpr" (or in place), streamed block by block.
// The data must unpack whole to exactly the stored length; the download is
// removed only after the unpacked file has been written completely. Returns the path
// that holds the data afterwards: the unpacked file, or the unchanged path
// when the file is plain or does not unpack. failed, when given, tells a
// marked file that did not unpack from a plain one.
QString unpackCompressedFile(const QString &path, bool *failed = nullptr);

// Memory stays at two blocks of this size, whatever the file expands to.
constexpr int unpackBlockSize = 1 << 20;
