#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

class QFontMetrics;

// Size and place of the message window, worked out without a window.
namespace MessagePlacement {

constexpr int windowWidth = 300;

// Lines added to the measured height: the label shows "<br>" and "</p>" as
// rich text, which the plain-text measurement does not see.
int lineAllowance(const QString &message);

// Height of the window for the message, measured with the window's font.
int windowHeight(const QFontMetrics &metrics, const QString &message);

// Top-left corner of the window on a screen of the given size, chosen by type.
QPoint position(const QString &type, const QSize &screen, const QSize &window);

} // namespace MessagePlacement
