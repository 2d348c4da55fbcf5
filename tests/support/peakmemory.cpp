#include "peakmemory.h"

#include <QFile>
#include <QList>

#include <sys/resource.h>

namespace {

// A field of /proc/self/status such as "VmHWM:    123456 kB".
qint64 statusField(const QByteArray& name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

} // namespace

bool resetPeakMemory()
{
    // "5" resets the peak resident size to the present one (Linux 4.0 on).
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

qint64 peakMemory()
{
    return statusField("VmHWM");
}

qint64 residentMemory()
{
    return statusField("VmRSS");
}

qint64 peakMemoryOfChildren()
{
    rusage usage{};
    if (getrusage(RUSAGE_CHILDREN, &usage) != 0)
        return -1;
    return qint64(usage.ru_maxrss) * 1024; // kilobytes on Linux
}
