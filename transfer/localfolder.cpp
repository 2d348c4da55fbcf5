/*
 * Builds the path one component of relativeFolder at a time below localDir and refuses as soon as
 * any partial path is a symbolic link.
 */
#include "localfolder.h"

#include <QFileInfo>
#include <QString>

bool isLinkFreeFolder(const QString &localDir, const QString &relativeFolder)
{
    if (localDir.isEmpty())
        return false;
    QString path = localDir;
    for (const QString &part : relativeFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += part;
        if (QFileInfo(path).isSymLink())
            return false;
        path += QLatin1Char('/');
    }
    return true;
}
