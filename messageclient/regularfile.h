#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Files that others can put in place of the one expected: the message file,
// a show counter, an image a message names.
enum class FollowLinks { No, Yes };

// The whole content of path when it opens as a regular file of at most
// maxBytes. Anything else gives nothing and is never waited on: a missing
// file, a folder, a device node, a FIFO, a larger file, and a symbolic link
// unless links are followed. Reads at most maxBytes + 1 bytes, so a file
// that grows while it is read is refused too.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes, FollowLinks links);
