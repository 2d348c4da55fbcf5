#pragma once

#include <QtGlobal>

// Progress bars count in int. Byte counts beyond that are shown in units of
// 2^n bytes, chosen per total, so the bar reaches its maximum exactly when the
// count reaches the total.
int progressSteps(qint64 total);
int progressValue(qint64 done, qint64 total);
