#include "replyrules.h"

// Positions and lengths go to QString::mid unchecked on purpose: its handling
// of -1 and of lengths past the end gives the values that the caller expects
// for a missing marker.
namespace ReplyRules {

namespace {

const QChar quote = QLatin1Char('"');

QString capitalisedAsGiven(const QString& word)
{
    return word.left(1) + word.mid(1).toLower();
}

} // namespace

QString piece(const QString& text, const QString& start, const QString& end)
{
    const int from = text.indexOf(start);
    const int to = text.indexOf(end);
    return text.mid(from, to - from);
}

QString markerCut(const QString& text, const QString& start, const QString& end)
{
    const int from = text.indexOf(start) + start.size();
    const int to = text.indexOf(end);
    return text.mid(from, to - from);
}

QString attributeCut(const QString& text, const QString& marker)
{
    const QString rest = text.mid(text.indexOf(marker) + marker.size());
    return rest.left(rest.indexOf(quote));
}

QString stripZeros(const QString& value)
{
    // Counted first and cut once: removing zeros one at a time from the front
    // moves the rest of the value each time.
    const QChar zero = QLatin1Char('0');
    int end = value.size();
    while (end > 0 && value.at(end - 1) == zero)
        --end;
    int begin = 0;
    while (begin < end && value.at(begin) == zero)
        ++begin;
    return value.mid(begin, end - begin);
}

QString agencyName(const QString& agencyText)
{
    const QString marker = QStringLiteral("nom=");
    const int from = agencyText.indexOf(marker) + marker.size();
    const int to = agencyText.indexOf(QLatin1Char('>'), from);
    QString name = agencyText.mid(from, to - from);
    name.remove(quote);
    return name.trimmed();
}

QString nameCase(const QString& name)
{
    const int hyphen = name.indexOf(QLatin1Char('-'));
    if (hyphen < 0)
        return capitalisedAsGiven(name);
    // Only the first hyphen starts a new part.
    return capitalisedAsGiven(name.left(hyphen)) + QLatin1Char('-')
        + capitalisedAsGiven(name.mid(hyphen + 1));
}

QString dottedDate(const QString& date)
{
    if (!date.contains(QLatin1Char('-')))
        return date;
    return date.right(2) + QLatin1Char('.') + date.mid(5, 2) + QLatin1Char('.') + date.left(4);
}

QString dottedAhv(const QString& ahv)
{
    const QString prefix = QStringLiteral("756");
    if (!ahv.startsWith(prefix) || ahv.size() != 13)
        return QString();
    if (ahv.contains(QLatin1Char('.')))
        return ahv;
    const QChar dot = QLatin1Char('.');
    return ahv.left(3) + dot + ahv.mid(3, 4) + dot + ahv.mid(7, 4) + dot + ahv.right(2);
}

QString sexText(const QString& code)
{
    return code == QLatin1String("1") ? QStringLiteral("männlich") : QStringLiteral("weiblich");
}

} // namespace ReplyRules
