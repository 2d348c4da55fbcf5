#include "runwatchdog.h"

#include <unistd.h>

RunWatchdog::RunWatchdog(std::chrono::milliseconds timeout)
    : m_deadline(std::chrono::steady_clock::now() + timeout)
    , m_thread(&RunWatchdog::run, this)
{
}

RunWatchdog::~RunWatchdog()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_disarmed = true;
    }
    m_disarmedChanged.notify_one();
    m_thread.join();
}

void RunWatchdog::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_disarmedChanged.wait_until(lock, m_deadline, [this] { return m_disarmed; }))
        return;
    // The GUI thread is still running: no Qt object and no exit handler may
    // run from here. Standard output is flushed line by line, so every line
    // written so far has reached the reader.
    ::_exit(0);
}
