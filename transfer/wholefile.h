#pragma once

#include <QSaveFile>

// A file written beside its target and put in place whole by commitWhole().
// QSaveFile follows a symbolic link that stands at the target's name and
// replaces the file the link points to, wherever that is; this one replaces
// the link itself, as a rename over it does, and leaves its target untouched.
class WholeFile : public QSaveFile
{
    Q_OBJECT

public:
    explicit WholeFile(const QString &name, QObject *parent = nullptr);

    // The name the file takes when committed.
    QString fileName() const override;
    bool open(OpenMode mode) override;

private:
    friend bool commitWhole(WholeFile &file);

    QString m_link; // the link to replace; empty when the target is none
};

// Puts a written file in place only when every byte reached the disk.
// Qt 5.15's commit() does not look at a write that failed while its bytes were
// still in the file's buffer (a full disk): it would replace the target with a
// file that lacks its end. On failure the target stays as it was.
bool commitWhole(WholeFile &file);
