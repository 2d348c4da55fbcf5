#pragma once

class QString;

// Whether a download job may write into localDir + relativeFolder (an empty
// relativeFolder: localDir itself). localDir, which ends with "/", must be
// named: an empty name would mean the root folder. No folder below localDir
// on the way may be a symbolic link, which could lead outside localDir.
bool isLinkFreeFolder(const QString &localDir, const QString &relativeFolder);
