#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Ends the process with status 0 once its time is up, whatever the GUI thread
// is doing. A message can keep that thread in layout for minutes, and a
// display that never answers keeps the application object from being made,
// so the watchdog waits on a thread of its own rather than on a timer of the
// event loop, and is armed before anything of the toolkit.
class Watchdog
{
public:
    explicit Watchdog(std::chrono::milliseconds timeout);
    ~Watchdog(); // disarms: the program ended in time
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

    // The file to remove when the time is up: the message file while this
    // run has its turn with it; empty for none.
    void removeOnExpiry(const QString &file);

private:
    void run();

    const std::chrono::steady_clock::time_point m_deadline;
    std::mutex m_mutex;
    std::condition_variable m_disarmedChanged;
    bool m_disarmed = false;
    std::string m_removeOnExpiry; // encoded up front: firing calls nothing of Qt
    std::thread m_thread; // last: starts once everything above is set
};
