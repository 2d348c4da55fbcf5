#include "watchdog.h"

#include <QFile>

#include <unistd.h>

Watchdog::Watchdog(std::chrono::milliseconds timeout)
    : m_deadline(std::chrono::steady_clock::now() + timeout)
    , m_thread(&Watchdog::run, this)
{
}

Watchdog::~Watchdog()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_disarmed = true;
    }
    m_disarmedChanged.notify_one();
    m_thread.join();
}

void Watchdog::removeOnExpiry(const QString &file)
{
    const std::string encoded = QFile::encodeName(file).toStdString();
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_removeOnExpiry = encoded;
}

void Watchdog::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_disarmedChanged.wait_until(lock, m_deadline, [this] { return m_disarmed; }))
        return;
    // The GUI thread is still running, maybe inside the message's layout: no
    // widget, no Qt object and no exit handler may run from here. Only the
    // message file is removed, as every run ends without it; one that
    // another run holds is left to that run.
    if (!m_removeOnExpiry.empty())
        ::unlink(m_removeOnExpiry.c_str());
    ::_exit(0);
}
