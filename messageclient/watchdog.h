#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Ends the process with status 0 once its time is up, whatever the GUI thread
// is doing. A message can keep that thread in layout for minutes or block it
// reading an "image", so the watchdog waits on a thread of its own rather than
// on a timer of the event loop.
class Watchdog
{
public:
    Watchdog(std::chrono::milliseconds timeout, const QString &messageFile);
    ~Watchdog(); // disarms: the program ended in time
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

private:
    void run();

    const QByteArray m_messageFile; // encoded up front: firing calls nothing of Qt
    const std::chrono::steady_clock::time_point m_deadline;
    std::mutex m_mutex;
    std::condition_variable m_disarmedChanged;
    bool m_disarmed = false;
    std::thread m_thread; // last: starts once everything above is set
};
