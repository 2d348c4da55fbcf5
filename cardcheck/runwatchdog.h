#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Ends the process with status 0 once its time is up, whatever the GUI thread
// is doing: a display that accepts and never answers keeps it inside the
// application's constructor, before any event loop runs. So the watchdog waits
// on a thread of its own, armed before anything of the toolkit is made.
class RunWatchdog
{
public:
    explicit RunWatchdog(std::chrono::milliseconds timeout);
    ~RunWatchdog(); // disarms: the run ended in time
    RunWatchdog(const RunWatchdog&) = delete;
    RunWatchdog& operator=(const RunWatchdog&) = delete;

private:
    void run();

    const std::chrono::steady_clock::time_point m_deadline;
    std::mutex m_mutex;
    std::condition_variable m_disarmedChanged;
    bool m_disarmed = false;
    std::thread m_thread; // last: starts once everything above is set
};
