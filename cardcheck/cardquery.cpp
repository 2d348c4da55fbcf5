#include "cardquery.h"

#include <QString>
#include <QUrl>

QUrl cardQueryUrl(const QString& serviceHost, const QString& number)
{
    // Host and number go in unencoded; TolerantMode lets QUrl accept and correct stray characters
    // such as spaces instead of rejecting them.
    const QString text = QStringLiteral("http://") + serviceHost
        + QStringLiteral("/covercard/servlet/ch.ofac.ca.covercard.CaValidationHorizontale"
                         "?type=XML&langue=1&carte=")
        + number + QStringLiteral("&ReturnType=STPLUS");
    return QUrl(text, QUrl::TolerantMode);
}
