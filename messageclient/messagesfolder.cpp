#include "messagesfolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace MessagesFolder {

void removeUnlessRegular(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status = {};
    if (::lstat(name.constData(), &status) != 0 || S_ISREG(status.st_mode))
        return;
    // removeRecursively() removes links inside as links; lstat() made sure
    // the folder itself is no link.
    if (S_ISDIR(status.st_mode))
        QDir(path).removeRecursively();
    else
        ::unlink(name.constData());
}

void removeStaleEntries(const QString &messagesDir, const QString &messageFileName)
{
    removeUnlessRegular(messagesDir + messageFileName);
    // QSaveFile's temporary name: six random letters after a full stop.
    const QRegularExpression saveFile(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(messageFileName) + QStringLiteral("\\.[A-Za-z]{6}")));
    const QStringList entries = QDir(messagesDir).entryList(QDir::AllEntries | QDir::System | QDir::Hidden);
    for (const QString &entry : entries) {
        if (saveFile.match(entry).hasMatch())
            QFile::remove(messagesDir + entry);
    }
}

} // namespace MessagesFolder
