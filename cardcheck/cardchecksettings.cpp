/*
 * Each function returns one value fixed at compile time in the generated cardcheckconfig.h, the
 * strings as QString literals.
 */
#include "cardchecksettings.h"

#include "cardcheckconfig.h"

namespace CardcheckSettings {

QString serviceHost()
{
    return QStringLiteral(CARDCHECK_SERVICE_HOST);
}

QString proxyHost()
{
    return QStringLiteral(CARDCHECK_PROXY_HOST);
}

quint16 proxyPort()
{
    return CARDCHECK_PROXY_PORT;
}

QString blockedStatus()
{
    return QStringLiteral(CARDCHECK_BLOCKED_STATUS);
}

} // namespace CardcheckSettings
