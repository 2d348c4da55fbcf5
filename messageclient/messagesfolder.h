#pragma once

#include <QString>

// Entries of the messages folder that a run must not find there.
namespace MessagesFolder {

// Removes the entry at path unless it is a regular file: a symbolic link as
// the link, a folder with what it holds, never following a link. A FIFO or
// a folder in the place of a file this program writes or reads would block
// it or make it fail on every run.
void removeUnlessRegular(const QString &path);

// Before a download: an entry named like the message file that is not a
// regular file, and the save files "<message file>.XXXXXX" that a run ended
// by its watchdog left behind (on a file system without anonymous temporary
// files). Only that exact name form is taken.
void removeStaleEntries(const QString &messagesDir, const QString &messageFileName);

} // namespace MessagesFolder
