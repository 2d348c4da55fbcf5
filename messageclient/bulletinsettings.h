#pragma once

#include <QString>

// Built-in values of a bulletin build (the configured or the test values).
struct BulletinSettings
{
    QString webHost;
    quint16 ftpPort = 21;
    QString ftpUser;
    QString ftpPassword;
};
