#pragma once

#include <QString>

#include <chrono>

// Built-in values of a bulletin build (the configured or the test values).
struct BulletinSettings
{
    QString webHost;
    quint16 ftpPort = 21;
    QString ftpUser;
    QString ftpPassword;
    // The watchdog's time: no run lives longer (0: not known).
    std::chrono::milliseconds runLimit{0};
};
