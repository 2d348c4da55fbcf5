/*
 * Rejects listing names that are empty, "." or "..", or that hold separators or control
 * characters.
 */
#include "entryname.h"

#include <QString>

bool isSafeEntryName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar ch : name) {
        // Both slash kinds count as separators, whatever the local platform.
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch.category() == QChar::Other_Control)
            return false;
    }
    return true;
}
