#include "buttonrow.h"

namespace Orvo {

QVector<int> buttonRowX(int visibleButtons, int boxWidth, int buttonWidth)
{
    const int middle = boxWidth / 2;
    switch (visibleButtons) {
    case 1:
        return {middle - buttonWidth / 2};
    case 2:
        return {middle - buttonWidth - 4, middle + 8};
    case 3: {
        const int first = middle - (3 * buttonWidth) / 2 - 8;
        return {first, first + buttonWidth + 8, first + 2 * buttonWidth + 16};
    }
    default:
        return {};
    }
}

} // namespace Orvo
