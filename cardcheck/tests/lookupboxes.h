#pragma once

#include "orvomessage.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>

// The boxes of a lookup, found among the application's windows: the wait box
// by its text, the error boxes as every other box shown.
namespace LookupBoxes {

const QString waitText = QStringLiteral("Die Daten werden tranferiert.<br><br>Bitte warten ...");

inline Orvo::Message* waitBox()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<Orvo::Message*>(window); box && box->text() == waitText)
            return box;
    }
    return nullptr;
}

inline QList<Orvo::Message*> visibleErrorBoxes()
{
    QList<Orvo::Message*> boxes;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<Orvo::Message*>(window); box && box->isVisible() && box->text() != waitText)
            boxes << box;
    }
    return boxes;
}

// Whether a close timer of that lifetime runs on the box.
inline bool closesAfter(const Orvo::Message* box, int lifetime)
{
    const QList<QTimer*> timers = box->findChildren<QTimer*>();
    return std::any_of(timers.cbegin(), timers.cend(), [lifetime](const QTimer* timer) {
        return timer->isActive() && timer->isSingleShot() && timer->interval() == lifetime;
    });
}

// Every box of the lookup goes (they belong to the desktop widget).
inline void deleteBoxes()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<Orvo::Message*>(window))
            delete window;
    }
}

} // namespace LookupBoxes
