// The card number from the command line through the number checks and into
// the query.
#include "fuzzcheck.h"

#include <cardnumber.h>
#include <cardquery.h>

#include <QUrl>
#include <QUrlQuery>

namespace {

const QString wrongCharacters = QStringLiteral("Die Nummer enthält ungültige Zeichen. Es dürfen nur Zahlen sein.");
const QString wrongPrefix = QStringLiteral("Die Nummer beginnt nicht mit 80756.");
const QString wrongLength = QStringLiteral("Die Nummer enthält nicht 20 Zeichen.");

bool allAsciiDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An argument ends at its first NUL byte and is read in the local
    // encoding, as QCoreApplication::arguments() reads it.
    const QByteArray bytes = fuzzBytes(data, size);
    const QString argument = QString::fromLocal8Bit(bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0')));
    const CardNumberCheck check = checkCardNumber(argument);

    // The number is the trimmed argument from its first 80756 on, at most 20 characters.
    const QString trimmed = argument.trimmed();
    const int prefixAt = trimmed.indexOf(QLatin1String("80756"));
    FUZZ_CHECK(check.number == trimmed.mid(qMax(0, prefixAt), 20));

    // Characters first, then the prefix, then the length.
    if (!allAsciiDigits(check.number))
        FUZZ_CHECK(check.error == wrongCharacters);
    else if (!check.number.startsWith(QLatin1String("80756")))
        FUZZ_CHECK(check.error == wrongPrefix);
    else if (check.number.size() != 20)
        FUZZ_CHECK(check.error == wrongLength);
    else
        FUZZ_CHECK(check.isValid());

    if (check.isValid()) {
        // Only the 20 digits go into the query, as its carte value.
        const QUrl url = cardQueryUrl(QStringLiteral("cardservice.example.com"), check.number);
        FUZZ_CHECK(url.isValid());
        FUZZ_CHECK(QUrlQuery(url).queryItemValue(QStringLiteral("carte")) == check.number);
    }
    return 0;
}
