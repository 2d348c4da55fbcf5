#pragma once

#include <QList>
#include <QVector>

class QPushButton;

namespace Orvo {

// x positions of the first `visibleButtons` buttons of a message box `boxWidth`
// wide, all `buttonWidth` wide, centred on the box: a row of three stands 8
// apart, a pair 12 apart. Empty for no button or more than three. Every
// quotient is an integer division of its own, as the box has always placed them.
QVector<int> buttonRowX(int visibleButtons, int boxWidth, int buttonWidth);

// Places the first buttons of the list, as many as are not hidden, in that
// row: each takes button 0's y, width and height, in its parent's coordinates.
void placeButtonRow(const QList<QPushButton *> &buttons, int boxWidth);

} // namespace Orvo
