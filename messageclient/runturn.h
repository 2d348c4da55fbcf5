#pragma once

#include <QLockFile>
#include <QString>

#include <chrono>

// Runs on one installation path take turns with its messages folder: one
// run's download, reading, counting and deleting never meets another's.
// The turn is a lock file in that folder; the lock of a run that died is
// taken over.
class RunTurn
{
public:
    // runLimit: no run lives longer, so an older lock is stale whoever
    // holds it (0: only a dead holder makes a lock stale).
    RunTurn(const QString &messagesDir, std::chrono::milliseconds runLimit);
    RunTurn(const RunTurn &) = delete;
    RunTurn &operator=(const RunTurn &) = delete;

    // Waits for the turn, which lasts until this object goes. False when the
    // folder takes no lock file (it is missing, say): then no run can keep
    // anything there either.
    bool take();

private:
    QString m_path;
    QLockFile m_lock;
};
