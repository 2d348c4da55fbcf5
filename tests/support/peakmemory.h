#pragma once

#include <QtGlobal>

// Peak resident memory for tests that bound it, in bytes (Linux).

// Starts this process's peak afresh from its present size; false where the
// system cannot.
bool resetPeakMemory();
// This process's peak since the last resetPeakMemory() (or its start).
qint64 peakMemory();
// The present size of this process.
qint64 residentMemory();
// The peak of the largest child process ended and waited for so far.
qint64 peakMemoryOfChildren();

// AddressSanitizer holds freed memory back and adds its own beside the
// program's: under it a peak says nothing about the program, and tests leave
// their memory bounds out.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool peakMemoryTellsProgramSize = false;
#elif defined(__has_feature)
constexpr bool peakMemoryTellsProgramSize = !__has_feature(address_sanitizer);
#else
constexpr bool peakMemoryTellsProgramSize = true;
#endif
