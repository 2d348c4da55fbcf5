#pragma once

class QSaveFile;

// Puts a written QSaveFile in place only when every byte reached the disk.
// Qt 5.15's commit() does not look at a write that failed while its bytes were
// still in the file's buffer (a full disk): it would replace the target with a
// file that lacks its end. On failure the target stays as it was.
bool commitWhole(QSaveFile &file);
