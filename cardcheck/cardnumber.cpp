#include "cardnumber.h"

#include <algorithm>

namespace {

const QString cardPrefix = QStringLiteral("80756");
const int cardLength = 20;

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

CardNumberCheck checkCardNumber(const QString& argument)
{
    CardNumberCheck check;
    check.number = argument.trimmed();
    // Card readers put their own characters in front of the number.
    const int prefixAt = check.number.indexOf(cardPrefix);
    if (prefixAt > 0)
        check.number.remove(0, prefixAt);
    check.number.truncate(cardLength);

    // Characters first, then the prefix, then the length.
    if (!std::all_of(check.number.cbegin(), check.number.cend(), isAsciiDigit))
        check.error = QStringLiteral("Die Nummer enthält ungültige Zeichen. Es dürfen nur Zahlen sein.");
    else if (!check.number.startsWith(cardPrefix))
        check.error = QStringLiteral("Die Nummer beginnt nicht mit 80756.");
    else if (check.number.size() != cardLength)
        check.error = QStringLiteral("Die Nummer enthält nicht 20 Zeichen.");
    return check;
}
