/*
 * Sizes the message window from the font's wrapped-text measurement plus a line allowance, and
 * places it by the message type against the primary screen's size.
 */
#include "messageplacement.h"

#include <QFontMetrics>

namespace MessagePlacement {

namespace {
constexpr int measuringHeight = 20000;
constexpr int sideMargin = 10;
constexpr int bottomMargin = 120;
constexpr int topMargin = 10;
} // namespace

int lineAllowance(const QString &message)
{
    // Integer division: 3 "<br>" and 1 "</p>" give 3/2 + 1 + 2 = 4 lines; the counts are
    // case-sensitive.
    return message.count(QStringLiteral("<br>")) / 2 + message.count(QStringLiteral("</p>")) + 2;
}

int windowHeight(const QFontMetrics &metrics, const QString &message)
{
    const QRect measured = metrics.boundingRect(0, 0, windowWidth, measuringHeight,
                                                Qt::AlignLeft | Qt::TextWordWrap, message);
    return measured.height() + lineAllowance(message) * metrics.lineSpacing();
}

QPoint position(const QString &type, const QSize &screen, const QSize &window)
{
    const QString lowerType = type.toLower();
    const int rightEdge = screen.width() - window.width() - sideMargin;
    // Each half is rounded down on its own, as the placement has always done.
    const int centred = screen.height() / 2 - window.height() / 2;
    // Type is matched lowercased; on a 1920x1080 screen a 300x200 "standard" window goes to (1610,
    // 760).
    if (lowerType == QLatin1String("standard"))
        return {rightEdge, screen.height() - window.height() - bottomMargin};
    if (lowerType.startsWith(QLatin1String("info_")))
        return {sideMargin, centred};
    if (lowerType == QLatin1String("quarnelo"))
        return {rightEdge, centred};
    return {rightEdge, topMargin};
}

} // namespace MessagePlacement
