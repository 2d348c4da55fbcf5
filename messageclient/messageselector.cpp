#include "messageselector.h"
#include "messagemarkup.h"
#include "regularfile.h"
#include "wholefile.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <iterator>

namespace {

const QString counterPrefix = QStringLiteral("temp");
// A count is a handful of digits; a larger counter file holds no count.
constexpr qint64 maxCounterSize = 1024;

// Reads the text between the first "[" and the next "]" and hands back what
// follows in rest. Without a complete pair the field is empty, which counts
// as 0, and nothing follows it.
QString takeField(const QString &text, QString *rest)
{
    const int open = text.indexOf(QLatin1Char('['));
    const int close = open < 0 ? -1 : text.indexOf(QLatin1Char(']'), open + 1);
    if (close < 0) {
        rest->clear();
        return QString();
    }
    *rest = text.mid(close + 1);
    return text.mid(open + 1, close - open - 1);
}

// Hands back in rest the text after the first occurrence of key.
bool findKey(const QString &block, const QString &key, QString *rest)
{
    const int at = block.indexOf(key);
    if (at < 0)
        return false;
    *rest = block.mid(at + key.size());
    return true;
}

int versionNumber(QString version)
{
    return version.remove(QLatin1Char('.')).toInt();
}

bool isDatedType(const QString &type)
{
    return type == QLatin1String("info") || type == QLatin1String("quarnelo")
        || type.startsWith(QLatin1String("info_"));
}

// A counter name part from the command line or the message file must not
// lead out of the messages folder, nor cut the file name short (a NUL ends
// it in the file system).
bool isSafeNamePart(const QString &part)
{
    return !part.contains(QLatin1Char('/')) && !part.contains(QLatin1Char('\\')) && !part.contains(QChar(0))
        && part != QLatin1String(".") && part != QLatin1String("..");
}

} // namespace

MessageSelector::MessageSelector(const QString &messagesDir, const QDate &today)
    : m_messagesDir(messagesDir)
    , m_today(today)
{
}

void MessageSelector::removeStaleCounters(const QString &receivedText) const
{
    // Names are compared here, case-sensitively: Qt 5's name filters ignore
    // case, and "temp*" would also take "Template.txt". Only the form this
    // program writes is a counter.
    const QString counterStart = counterPrefix + QLatin1Char('[');
    const QStringList entries = QDir(m_messagesDir).entryList();
    QStringList simplifiedBlocks;
    for (const QString &entry : entries) {
        if (!entry.startsWith(counterStart))
            continue;
        // temp[info_abc][20080101] stays while the text holds [INFO_ABC][20080101]
        if (receivedText.contains(entry.mid(counterPrefix.size()).toUpper()))
            continue;
        if (simplifiedBlocks.isEmpty()) {
            for (const QString &block : blocks(receivedText))
                simplifiedBlocks << block.simplified();
        }
        if (!selectionReadsHeader(simplifiedBlocks, entry))
            QFile::remove(m_messagesDir + entry);
    }
}

bool MessageSelector::selectionReadsHeader(const QStringList &simplifiedBlocks, const QString &counterName)
{
    // The type ends at one of the "][" in the name; a type may hold "][" too.
    const QString separator = QStringLiteral("][");
    const int typeStart = counterPrefix.size() + 1;
    for (int end = counterName.indexOf(separator, typeStart); end >= 0;
         end = counterName.indexOf(separator, end + 1)) {
        const QString type = counterName.mid(typeStart, end - typeStart);
        if (!isDatedType(type))
            continue;
        const QString typeKey = QLatin1Char('[') + type.toUpper() + QLatin1Char(']');
        for (const QString &block : simplifiedBlocks) {
            QString afterKey;
            QString afterDay;
            if (findKey(block, typeKey, &afterKey)
                && MessageSelector::counterName(type, takeField(afterKey, &afterDay)) == counterName)
                return true;
        }
    }
    return false;
}

QStringList MessageSelector::blocks(const QString &text)
{
    QString joined = text;
    joined.remove(QLatin1Char('\t')).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    return joined.split(QStringLiteral("[END]"), Qt::SkipEmptyParts);
}

SelectedMessage MessageSelector::select(const QString &receivedText, const MessageSettings &settings) const
{
    const QStringList messageBlocks = blocks(receivedText);
    const QString type = settings.type.toLower();
    Notice notice;
    if (type == QLatin1String("standard"))
        notice.text = updateNotice(messageBlocks, settings.version);
    else if (isDatedType(type))
        notice = datedNotice(messageBlocks, type);

    SelectedMessage result;
    result.type = settings.type;
    auto fits = [&](const QString &text) {
        return MessageMarkup::withinBounds(fillPlaceholders(text, result.type, settings));
    };
    if (fits(notice.text)) {
        result.text = notice.text;
        // A counter that cannot be written keeps the notice showing on every run.
        if (!notice.counterPath.isEmpty())
            writeCount(notice.counterPath, notice.count + 1);
    }

    if (result.text.trimmed().isEmpty() && !settings.noUpdateMessage.trimmed().isEmpty()) {
        result.type = QStringLiteral("standard");
        result.text = fits(settings.noUpdateMessage) ? settings.noUpdateMessage : QString();
    }
    result.nothingToShow = result.text.trimmed().isEmpty();
    result.text = fillPlaceholders(result.text, result.type, settings);
    return result;
}

QString MessageSelector::updateNotice(const QStringList &blocks, const QString &installedVersion) const
{
    const int installed = versionNumber(installedVersion);
    for (const QString &block : blocks) {
        QString afterKey;
        if (!findKey(block.simplified(), QStringLiteral("[mac]"), &afterKey))
            continue;
        QString message;
        const QString offered = takeField(afterKey, &message);
        // The first newer block wins, even when a later one offers more.
        if (versionNumber(offered) > installed)
            return message;
    }
    return QString();
}

MessageSelector::Notice MessageSelector::datedNotice(const QStringList &blocks, const QString &type) const
{
    const QString typeKey = QLatin1Char('[') + type.toUpper() + QLatin1Char(']');
    const int today = m_today.toString(QStringLiteral("yyyyMMdd")).toInt();
    for (const QString &block : blocks) {
        QString afterKey;
        if (!findKey(block.simplified(), typeKey, &afterKey))
            continue;
        QString afterDay;
        const QString firstDay = takeField(afterKey, &afterDay);
        if (firstDay.toInt() > today)
            continue;
        Notice notice;
        const int limit = takeField(afterDay, &notice.text).toInt();
        notice.counterPath = counterPath(type, firstDay);
        notice.count = readCount(notice.counterPath);
        if (notice.count >= limit)
            continue;
        return notice;
    }
    return Notice();
}

QString MessageSelector::counterName(const QString &type, const QString &firstDay)
{
    return counterPrefix + QLatin1Char('[') + type + QStringLiteral("][") + firstDay + QLatin1Char(']');
}

QString MessageSelector::counterPath(const QString &type, const QString &firstDay) const
{
    if (!isSafeNamePart(type) || !isSafeNamePart(firstDay))
        return QString();
    return m_messagesDir + counterName(type, firstDay);
}

int MessageSelector::readCount(const QString &counterPath)
{
    if (counterPath.isEmpty())
        return 0;
    // Read as what it is: a link, a FIFO or a device in its place counts 0.
    const std::optional<QByteArray> content = readRegularFile(counterPath, maxCounterSize, FollowLinks::No);
    if (!content)
        return 0;
    return QTextStream(*content).readAll().toInt();
}

void MessageSelector::writeCount(const QString &counterPath, int count)
{
    if (counterPath.isEmpty())
        return;
    // Replaced whole or not at all: a write that fails keeps the old count.
    WholeFile file(counterPath);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QTextStream(&file) << QString::number(count);
    commitWhole(file);
}

QString MessageSelector::fillPlaceholders(const QString &message, const QString &type,
                                         const MessageSettings &settings)
{
    const QString placeholders[] = {
        QStringLiteral("<mirn_path>"),         QStringLiteral("<mirn_version>"),
        QStringLiteral("<mirn_server>"),       QStringLiteral("<mirn_user_ean>"),
        QStringLiteral("<mirn_user_zsr>"),     QStringLiteral("<mirn_user_name>"),
        QStringLiteral("<mirn_user_vorname>"), QStringLiteral("<mirn_user_postf>"),
        QStringLiteral("<mirn_user_strasse>"), QStringLiteral("<mirn_user_plz>"),
        QStringLiteral("<mirn_user_ort>"),
    };
    const int userFieldsFrom = 3;
    const int used = type.toLower().startsWith(QLatin1String("info_")) ? int(std::size(placeholders)) : userFieldsFrom;
    auto value = [&settings](int placeholder) {
        switch (placeholder) {
        case 0:
            return settings.path;
        case 1:
            return settings.version;
        case 2:
            return settings.server;
        default:
            return settings.userData.value(placeholder - userFieldsFrom); // missing fields: empty
        }
    };

    // Every placeholder begins with "<" and holds no other "<" or ">", so no
    // two of them overlap in the message. The values go in behind the scan:
    // placeholder text in a value is never expanded again.
    QString filled;
    int copiedUpTo = 0;
    for (int at = message.indexOf(QLatin1Char('<')); at >= 0; at = message.indexOf(QLatin1Char('<'), at + 1)) {
        for (int placeholder = 0; placeholder < used; ++placeholder) {
            const QString &name = placeholders[placeholder];
            if (message.midRef(at, name.size()) != name)
                continue;
            filled += message.midRef(copiedUpTo, at - copiedUpTo);
            filled += value(placeholder);
            copiedUpTo = at + name.size();
            at = copiedUpTo - 1;
            break;
        }
    }
    filled += message.midRef(copiedUpTo);
    return filled;
}
