#pragma once

#include <QtGlobal>

// Peak resident memory for tests that bound it, in bytes (Linux).

// Starts this process's peak afresh from its present size.
void resetPeakMemory();
// This process's peak since the last resetPeakMemory() (or its start).
qint64 peakMemory();
// The present size of this process.
qint64 residentMemory();
// The peak of the largest child process ended and waited for so far.
qint64 peakMemoryOfChildren();
