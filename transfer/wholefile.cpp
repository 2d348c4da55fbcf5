#include "wholefile.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

// A name beside path that nothing holds, not even a dangling link.
QString freeNameBeside(const QString &path)
{
    for (int i = 0; i < 100; ++i) {
        const QString name = QStringLiteral("%1.replacing-link-%2").arg(path).arg(i);
        const QFileInfo info(name);
        if (!info.exists() && !info.isSymLink())
            return name;
    }
    return QString();
}

} // namespace

WholeFile::WholeFile(const QString &name, QObject *parent)
    : QSaveFile(name, parent)
{
}

QString WholeFile::fileName() const
{
    return m_link.isEmpty() ? QSaveFile::fileName() : m_link;
}

bool WholeFile::open(OpenMode mode)
{
    const QString target = fileName();
    if (QFileInfo(target).isSymLink()) {
        // Written under a free name beside the link, which the commit then
        // renames over the link.
        const QString stand = freeNameBeside(target);
        if (stand.isEmpty())
            return false;
        m_link = target;
        setFileName(stand);
    }
    return QSaveFile::open(mode);
}

bool commitWhole(WholeFile &file)
{
    if (!file.flush())
        file.cancelWriting();
    const QString written = file.QSaveFile::fileName();
    if (!file.commit())
        return false;
    if (file.m_link.isEmpty())
        return true;
    if (std::rename(QFile::encodeName(written).constData(), QFile::encodeName(file.m_link).constData()) != 0) {
        QFile::remove(written);
        return false;
    }
    return true;
}
