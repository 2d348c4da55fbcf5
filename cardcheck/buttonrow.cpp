/*
 * Computes x positions for a centred row of one to three equal-width buttons, then moves the
 * buttons of a list to them, keeping button 0's y and size.
 */
#include "buttonrow.h"

#include <QPushButton>

#include <algorithm>

namespace Orvo {

QVector<int> buttonRowX(int visibleButtons, int boxWidth, int buttonWidth)
{
    const int middle = boxWidth / 2;
    switch (visibleButtons) {
    case 1:
        return {middle - buttonWidth / 2};
    case 2:
        // Example: box 300, buttons 80 wide: middle 150 gives 66 and 158, a gap of 12.
        return {middle - buttonWidth - 4, middle + 8};
    case 3: {
        // Example: box 300, buttons 80 wide: first = 150 - 120 - 8 = 22, then 110 and 198, 8
        // apart.
        const int first = middle - (3 * buttonWidth) / 2 - 8;
        return {first, first + buttonWidth + 8, first + 2 * buttonWidth + 16};
    }
    default:
        return {};
    }
}

void placeButtonRow(const QList<QPushButton *> &buttons, int boxWidth)
{
    const auto shown = std::count_if(buttons.cbegin(), buttons.cend(),
                                     [](const QPushButton *each) { return !each->isHidden(); });
    if (shown == 0)
        return;
    // Every placed button takes button 0's row and size.
    const QRect first = buttons.first()->geometry();
    const QVector<int> xs = buttonRowX(static_cast<int>(shown), boxWidth, first.width());
    // The visible count decides how many buttons from the front of the list move, whichever of
    // them are hidden.
    for (int i = 0; i < xs.size(); ++i)
        buttons.at(i)->setGeometry(xs.at(i), first.y(), first.width(), first.height());
}

} // namespace Orvo
