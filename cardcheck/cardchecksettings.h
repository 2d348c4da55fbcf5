#pragma once

#include <QString>

// Built-in values of cardcheck. cardchecksettings.cpp is compiled into each
// program against its own generated cardcheckconfig.h, so the lookup tool and
// its end-to-end build share every other source.
namespace CardcheckSettings {

QString serviceHost();     // host[:port] of the card validation service
QString proxyHost();       // the local HTTP proxy
quint16 proxyPort();
QString blockedStatus();   // the service's status value for a blocked card

} // namespace CardcheckSettings
