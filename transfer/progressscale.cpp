/*
 * Raises the shift until the total fits in int; for example, a total of 2^32 gives a shift of 2
 * and 2^30 steps.
 */
#include "progressscale.h"

#include <limits>

namespace {

int unitShift(qint64 total)
{
    int shift = 0;
    while ((total >> shift) > std::numeric_limits<int>::max())
        ++shift;
    return shift;
}

} // namespace

int progressSteps(qint64 total)
{
    return int(total >> unitShift(total));
}

int progressValue(qint64 done, qint64 total)
{
    const qint64 value = done >> unitShift(total);
    // A done count above total is capped at the int maximum.
    return value > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(value);
}
