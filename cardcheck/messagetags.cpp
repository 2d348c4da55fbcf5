#include "messagetags.h"

#include <QRegularExpression>

namespace Orvo {

namespace {

const QString defaultTitle = QStringLiteral("Meldung");
const QString titleOpening = QStringLiteral("<title:");

QMessageBox::Icon iconOf(const QString &lower)
{
    // Later rules win: question over critical over warning over information,
    // whatever the order of the tags in the text.
    auto holds = [&lower](const char *tag) { return lower.contains(QLatin1String(tag)); };
    if (holds("<question>"))
        return QMessageBox::Question;
    if (holds("<critic>") || holds("<critical>"))
        return QMessageBox::Critical;
    if (holds("<warn>") || holds("<warning>"))
        return QMessageBox::Warning;
    if (holds("<info>") || holds("<infomation>"))
        return QMessageBox::Information;
    return QMessageBox::NoIcon;
}

std::optional<int> intervalOf(const QString &text)
{
    // \d takes every Unicode decimal digit, as the tag has always done; digits
    // that toInt() cannot read, or too many of them, give 0.
    static const QRegularExpression intervalTag(QStringLiteral("<(\\d+)>"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = intervalTag.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

// Position of the first "<title:" that some ">" follows with at least one
// character between them; -1 when there is none.
int titleTagAt(const QString &text, Qt::CaseSensitivity cs)
{
    const int opening = text.indexOf(titleOpening, 0, cs);
    if (opening < 0 || text.indexOf(QLatin1Char('>'), opening + titleOpening.size() + 1) < 0)
        return -1;
    return opening;
}

QString titleOf(const QString &text)
{
    // A tag written in lower case counts first; one in capitals counts when the
    // text has no other. The title ends at the first ">" and keeps the case of
    // the text.
    int opening = titleTagAt(text, Qt::CaseSensitive);
    if (opening < 0)
        opening = titleTagAt(text, Qt::CaseInsensitive);
    if (opening < 0)
        return defaultTitle;
    const int titleStart = opening + titleOpening.size();
    const int titleEnd = text.indexOf(QLatin1Char('>'), titleStart);
    return text.mid(titleStart, titleEnd - titleStart);
}

} // namespace

MessageTags readMessageTags(const QString &text)
{
    const QString lower = text.toLower();
    MessageTags tags;
    tags.icon = iconOf(lower);
    tags.showInterval = intervalOf(text);
    tags.windowTitle = titleOf(text);
    tags.question = lower.contains(QLatin1String("<question>"));
    tags.modal = tags.question || lower.contains(QLatin1String("<modal>"));
    return tags;
}

bool isQuestionText(const QString &text)
{
    return text.toLower().contains(QLatin1String("<question>"));
}

bool closesOnFocusLoss(const QString &text)
{
    const QString lower = text.toLower();
    return lower.contains(QLatin1String("<info>")) || lower.contains(QLatin1String("<information>"));
}

} // namespace Orvo
