#include "ftplistparser.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVector>

#include <cstdlib>

namespace {

struct Token
{
    QStringRef text;
    int end; // index just behind the token in the line
};

QVector<Token> tokenize(const QString &line)
{
    QVector<Token> tokens;
    int i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == QLatin1Char(' '))
            ++i;
        const int start = i;
        while (i < line.size() && line[i] != QLatin1Char(' '))
            ++i;
        if (i > start)
            tokens.append({line.midRef(start, i - start), i});
    }
    return tokens;
}

int monthNumber(const QStringRef &text)
{
    static const QStringList months = {
        QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"), QStringLiteral("apr"),
        QStringLiteral("may"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("aug"),
        QStringLiteral("sep"), QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    if (text.size() != 3)
        return 0;
    return months.indexOf(text.toString().toLower()) + 1;
}

bool isNumber(const QStringRef &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// A size of digits only. One too large for 63 bits still names an entry the
// server holds: it is reported, with the size -1, so that its user can tell
// it was not fetched.
qint64 listedSize(const QStringRef &digits)
{
    bool ok = false;
    const qint64 size = digits.toLongLong(&ok);
    return ok ? size : -1;
}

// A listing names no time zone. Held as UTC, the time keeps exactly the
// fields the server printed: as local time, one in the hour skipped at the
// change to summer time would not exist and its entry would be lost.
QDateTime listedTime(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::UTC);
}

// Year-less dates are recent or slightly in the future, so of the candidate
// years around today's the one nearest to today is meant.
QDate nearestDate(int month, int day, const QDate &today)
{
    QDate best;
    for (int year = today.year() - 1; year <= today.year() + 1; ++year) {
        const QDate candidate(year, month, day);
        if (candidate.isValid()
            && (!best.isValid() || std::llabs(candidate.daysTo(today)) < std::llabs(best.daysTo(today))))
            best = candidate;
    }
    return best;
}

// "rwxr-xr-x" (s, S, t, T included) to UrlInfo's permission bits.
int unixPermissions(const QStringRef &mode)
{
    static const int bits[9] = {UrlInfo::ReadOwner, UrlInfo::WriteOwner, UrlInfo::ExeOwner,
                                UrlInfo::ReadGroup, UrlInfo::WriteGroup, UrlInfo::ExeGroup,
                                UrlInfo::ReadOther, UrlInfo::WriteOther, UrlInfo::ExeOther};
    int permissions = 0;
    for (int i = 0; i < 9; ++i) {
        const QChar c = mode.at(i);
        // s and t stand for an execute bit plus a special bit; S and T for the special bit alone.
        if (c != QLatin1Char('-') && c != QLatin1Char('S') && c != QLatin1Char('T'))
            permissions |= bits[i];
    }
    return permissions;
}

// -rw-r--r--   1 owner group  1234 Mar  4  2023 name
// lrwxrwxrwx   1 0     0        17 Dec 17 04:45 latest.txt -> target
UrlInfo parseUnixLine(const QString &line, const QDate &today)
{
    static const QRegularExpression modePattern(QStringLiteral("^[-dl][-rwxsStT]{9}[.+@]?$"));
    static const QRegularExpression timePattern(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));

    const QVector<Token> tokens = tokenize(line);
    if (tokens.size() < 8 || !modePattern.match(tokens[0].text).hasMatch() || !isNumber(tokens[1].text))
        return {};

    // The date is the first "month day year-or-time" after the owner, with
    // the size before it; owner and group columns vary between servers.
    for (int m = 4; m + 2 < tokens.size(); ++m) {
        const int month = monthNumber(tokens[m].text);
        const QStringRef dayText = tokens[m + 1].text;
        const QStringRef yearOrTime = tokens[m + 2].text;
        if (month == 0 || !isNumber(tokens[m - 1].text) || !isNumber(dayText) || dayText.size() > 2)
            continue;

        QDateTime modified;
        const QRegularExpressionMatch time = timePattern.match(yearOrTime);
        if (time.hasMatch()) {
            const QTime timeOfDay(time.captured(1).toInt(), time.captured(2).toInt());
            if (timeOfDay.isValid())
                modified = listedTime(nearestDate(month, dayText.toInt(), today), timeOfDay);
        } else if (isNumber(yearOrTime) && yearOrTime.size() == 4) {
            modified = listedTime(QDate(yearOrTime.toInt(), month, dayText.toInt()), QTime(0, 0));
        }
        if (!modified.isValid())
            continue;

        const qint64 size = listedSize(tokens[m - 1].text);
        // The name is everything after the blank that follows the date, so
        // that a name may hold blanks, a leading one included.
        QString name = line.mid(tokens[m + 2].end + 1);
        if (name.isEmpty())
            return {};

        UrlInfo info;
        const QChar type = tokens[0].text.at(0);
        if (type == QLatin1Char('l')) {
            // Only a symlink line carries " -> target"; elsewhere it is part of the name.
            const int arrow = name.indexOf(QLatin1String(" -> "));
            const QString target = arrow < 0 ? QString() : name.mid(arrow + 4);
            if (arrow == 0)
                return {};
            if (arrow > 0)
                name.truncate(arrow);
            info.setSymLink(target);
        } else {
            info.setDir(type == QLatin1Char('d'));
        }
        info.setName(name);
        info.setSize(size);
        info.setLastModified(modified);
        info.setPermissions(unixPermissions(tokens[0].text.mid(1, 9)));
        info.setOwner(tokens[2].text.toString());
        if (m - 2 > 2)
            info.setGroup(tokens[m - 2].text.toString());
        info.setValid(true);
        return info;
    }
    return {};
}

// 03-04-23  10:15AM       <DIR>          archiv
// 03-04-2023  22:15                 1234 notes 2023.txt
UrlInfo parseDosLine(const QString &line)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{2})-(\\d{2})-(\\d{2}|\\d{4}) +(\\d{1,2}):(\\d{2}) ?([AaPp][Mm])? +(<DIR>|\\d+) +(.+)$"));
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return {};

    int year = match.captured(3).toInt();
    if (match.capturedLength(3) == 2)
        year += year < 70 ? 2000 : 1900;
    int hour = match.captured(4).toInt();
    const QString half = match.captured(6).toUpper();
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12)
            return {};
        hour = hour % 12 + (half == QLatin1String("PM") ? 12 : 0);
    }
    const QDate date(year, match.captured(1).toInt(), match.captured(2).toInt());
    const QTime time(hour, match.captured(5).toInt());
    if (!date.isValid() || !time.isValid())
        return {};
    const QDateTime modified = listedTime(date, time);

    UrlInfo info;
    const bool dir = match.captured(7) == QLatin1String("<DIR>");
    info.setDir(dir);
    info.setSize(dir ? 0 : listedSize(match.capturedRef(7)));
    info.setName(match.captured(8));
    info.setLastModified(modified);
    info.setValid(true);
    return info;
}

} // namespace

UrlInfo parseListLine(const QString &line, const QDate &today)
{
    // No file name holds a NUL; cut there, the line would name another file.
    if (line.isEmpty() || line.contains(QChar(0)))
        return {};
    return line[0].isDigit() ? parseDosLine(line) : parseUnixLine(line, today);
}
